#pragma once
// The traps a line shows on its own, which the run accepts and the learner does not
// mean; each is a warning (the run goes on as before), its advice a line that works.
#include <string_view>

#include "check/line_findings.h"

// ki.variable x == 5 (the value would be "= 5") and ki.variable mon nom = 'Tom' (a
// name with a space): `name` as the run takes it, `value` the text after the first '='.
void check_variable_slips(LineContext& line, std::string_view name, std::string_view value);
// ki.input('Ton nom ?', nom): the question first, the variable second.
void check_input_order(LineContext& line, std::string_view arguments);
// ki.delai(1s): a unit written after the number, which ki.delai ignores. True when said.
bool check_delay_unit(LineContext& line, std::string_view arguments);
// ki.if(age >= 18) where age holds a text that is not a number (« dix-huit » counts 0).
void check_text_compared(LineContext& line, std::string_view condition);
