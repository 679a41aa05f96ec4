#pragma once
// The habits a beginner brings from another language or from French: a line written
// as print("Bonjour"), if age > 10:, ki.si(...) or Ki.console(...), meaning a Kivo
// command. Each answer gives the fix first, then the why; any code it proposes is a
// whole Kivo line that, pasted in place of the slip, passes the checker and runs
// (tests/unit/slips_test.cpp holds every answer to that).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A line that no command takes (no "ki." in it): what the learner most likely meant,
// or "" when the line looks like no habit known here. `statement` is trimmed.
std::string habit_advice(std::string_view statement);

// ki.X where X is a French or English word for a command ("ki.si", "ki.afficher",
// "ki.Console"): the advice naming the command meant, or "".
// `names` are the commands of the table.
std::string command_word_advice(std::string_view written, std::string_view statement,
                                const std::vector<std::string>& names);

// The arguments of ki.console written as pieces without their '+' ('Bonjour' prenom),
// with one ')' too many ('fin')), or between typographic quotes (’Bonjour’, « Bonjour »):
// the advice, or "" when the arguments are none of those. `arguments` is trimmed.
// Bare words none of which `is_set` knows (Salut tout le monde) are a text whose
// apostrophes were forgotten: joining them with '+' would fail again.
std::string console_slip(std::string_view arguments,
                         const std::function<bool(std::string_view)>& is_set = nullptr);

// A block opened while another one, opened at `open_line`, is not closed: the '}'
// forgotten (blocks do not hold one another).
std::string unclosed_block_advice(std::string_view open_word, unsigned long long open_line);

// "ki.alors" or "ki.autre" alone on its line, its '{' forgotten or put on the next line.
std::string bare_block_word_advice(std::string_view word);

// A '{' alone on its line: it opens nothing; `word_line` is the line of the ki.alors or
// ki.autre just above it (0 when not known).
std::string lone_brace_advice(unsigned long long word_line);

// Text as Kivo writes it: 'Bonjour' for "Bonjour", “Bonjour”, ’Bonjour’ or « Bonjour »;
// a name or a number stays itself ('5' for a number, which ki.console would take for a
// name). "" when the piece is none of those.
std::string kivo_text_piece(std::string_view piece);

// A plain name (letters, digits, '_', not starting with a digit).
bool is_plain_name(std::string_view text);

// The value of another language's assignment as ki.variable keeps it: a text between
// any marks as 'text', a name, a number; "" for a calculation or a call.
std::string kivo_value(std::string_view value);

// A line of a file that is not UTF-8: saved as UTF-16 (its mark or NUL bytes; `utf16`
// is then set, and nothing else in the file can be read), or in Latin-1 / Windows-1252
// (a byte that starts no UTF-8 character, shown as �). The advice, or "" for UTF-8.
std::string encoding_advice(std::string_view raw_line, bool& utf16);
