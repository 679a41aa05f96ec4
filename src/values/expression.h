#pragma once
// Whole-number expressions (32-bit, wrapping) and the comparisons of ki.if and ki.while.
#include "interp/command.h"
#include "interp/state.h"

// One operand or one operation between two operands; modifies `expr`.
int evaluate_expression_numeric(const State& state, char* expr);

// The numeric argument of every command that takes a number ("true" counts 1).
int numeric_argument(const State& state, char* text);

// 1 or 0 for a comparison, or the value of the text when it holds no comparison operator.
int handle_condition(const State& state, char* condition);

void handle_math(Statement& statement);

// The ki.if statement: sets the condition the next blocks test.
void handle_if(Statement& statement);
