#pragma once
// Whole-number expressions (32-bit, wrapping) and the comparisons of ki.if and ki.while.

// One operand or one operation between two operands; modifies `expr`.
int evaluate_expression_numeric(char* expr);

// The numeric argument of every command that takes a number ("true" counts 1).
int numeric_argument(char* text);

// 1 or 0 for a comparison, or the value of the text when it holds no comparison operator.
int handle_condition(char* condition);

void handle_math(char* line);

// The ki.if statement: sets last_condition_result.
void handle_if(char* line);
