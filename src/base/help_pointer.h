#pragma once
// Where a learner finds a command's entry, in the words of each place: a terminal runs
// "kivo --aide ki.if", the kivo> prompt takes "aide ki.if", and the page has no kivo
// command but a hover card and a Référence tab. Messages are written once, with the
// terminal's words, and said for the place that shows them.
#include <string>
#include <string_view>

enum class HelpPlace { terminal, prompt, page };

// `message` with each "kivo --aide NAME" (and each bare "kivo --aide", the list) in
// the words of `place`; unchanged for the terminal.
std::string help_for_place(std::string_view message, HelpPlace place);
