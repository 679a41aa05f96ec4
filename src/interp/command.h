#pragma once
// A row of the command table, and the statement a handler receives.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "rules/arguments.h"

struct State;
struct Statement;

using CommandHandler = void (*)(Statement& statement);

// How a row's arguments are written, for the tools that read a script without running
// it (kivo --verifier). The handler never looks at it: it reads its own line.
enum class Arguments : unsigned char {
    text,  // "(...)" required, read by the handler alone
    none,  // no "(...)": the handler runs on its bare name
    // Read from "(...)", which the handler requires:
    console,     // texts and variables joined by '+'
    math,        // one operation
    condition,   // one comparison
    while_loop,  // a condition, over x
    for_loop,    // variable, start, end
    number,      // one number
    numbers,     // numbers separated by commas
    input,       // variable, 'message'
    function,    // kiv.name, 'statements'
    module,      // 'file.kim'
    package,     // 'file.c'
    c_snippet,   // C code, quotes and all
    // Without "(...)":
    variable,    // name = value
    call,        // kiv.name(...), a defined function
    block_word,  // opens a block with '{'
    bare_draw,   // ki.draw without a drawing's name
};

// The first row whose name occurs anywhere in the line wins (see find_command).
struct Command {
    const char* name;
    CommandHandler handler;
    // Whatever the handler needs beyond its name (a drawing, a text...), or nullptr.
    const void* data = nullptr;
    // The name the syntax messages use when it is not the command's own.
    const char* label = nullptr;
    Arguments arguments = Arguments::text;
    // Its arguments, their rules and the run's words for them (rules/arguments.h), or
    // nullptr for a row whose handler reads its line alone.
    const Signature* signature = nullptr;

    // What the messages call the command: its label, or else its name.
    const char* said_as() const { return label != nullptr ? label : name; }
};

// One statement line, the row that matched it and the state it runs against.
// Its helpers speak under the row's name, so a handler never writes its own.
struct Statement {
    static constexpr std::size_t UNMEASURED = SIZE_MAX;

    char* line;
    const Command& command;
    State& state;
    // The line's length as the dispatcher measured it, so that no handler measures it
    // again; UNMEASURED once arguments() has cut the line, or when nobody measured it.
    std::size_t length = UNMEASURED;
    // When the line begins with the row's name: its length (names hold no '(' and no
    // blank, a test says so); 0 otherwise.
    std::size_t name_length = 0;

    // What the messages call the command: its label, or else its name.
    const char* label() const;

    // The text between the first '(' and the last ')', cut in place (not trimmed).
    // Without both, reports "Syntaxe incorrecte pour <label> - parenthèses manquantes"
    // and returns nullptr.
    char* arguments();

    // The same, with the length of the text returned: for a handler's first reading of
    // its line, before it writes into it.
    char* arguments(std::size_t& size) {
        // "ki.math(...)", the line as the dispatcher measured it: the name holds no '(',
        // so the one after it is the first, and the last byte is the last ')'.
        std::size_t name = name_length;
        if (name != 0 && length != UNMEASURED && name + 1 < length && line[name] == '(' && line[length - 1] == ')') {
            line[length - 1] = '\0';
            size = length - name - 2;
            length = UNMEASURED;
            name_length = 0;
            return line + name + 1;
        }
        return cut_arguments(size);
    }

    // arguments(), printing `title` and a newline once they are found: for the commands
    // whose heading comes before any message about their pieces.
    char* titled_arguments(const char* title);

private:
    char* cut_arguments(std::size_t& size);

public:
    // Reports "<name> nécessite <what>", the message of a missing argument.
    void arity_error(const char* what) const;

    // Cuts `text` at its first N-1 commas into `pieces` (the last keeps any further
    // commas); false after arity_error(what) when a comma is missing.
    bool split(char* text, char** pieces, std::size_t count, const char* what) const;
    template <std::size_t N>
    bool split(char* text, char* (&pieces)[N], const char* what) const {
        return split(text, pieces, N, what);
    }

    // arguments(), then split(): false after either one's message.
    template <std::size_t N>
    bool arguments(char* (&pieces)[N], const char* what) {
        char* text = arguments();
        return text != nullptr && split(text, pieces, N, what);
    }

    // The same cuts as an array, for structured bindings: every piece is nullptr
    // after the missing-parenthesis or arity message (a nullptr text has had its own).
    //     auto [name, value] = statement.pieces<2>("deux arguments: nom et valeur");
    //     if (name == nullptr) return;
    template <std::size_t N>
    std::array<char*, N> pieces(const char* what) {
        return pieces<N>(arguments(), what);
    }
    template <std::size_t N>
    std::array<char*, N> pieces(char* text, const char* what) const {
        std::array<char*, N> cut{};
        if (text == nullptr || !split(text, cut.data(), N, what)) cut.fill(nullptr);
        return cut;
    }

    // The same cuts, at the count and in the words of the row's signature.
    template <std::size_t N>
    std::array<char*, N> pieces() {
        return pieces<N>(arguments(), command.signature->arity);
    }
    template <std::size_t N>
    std::array<char*, N> pieces_in(char* text) const {
        return pieces<N>(text, command.signature->arity);
    }
    template <std::size_t N>
    bool arguments(char* (&pieces)[N]) {
        return arguments(pieces, command.signature->arity);
    }

    // True when `text`, the `index`th argument as the handler cut it, fits its field;
    // false after the parameter's own message.
    bool fits(std::size_t index, const char* text) const { return fits_parameter(command.signature->parameters[index], text); }
    static bool fits_parameter(const Parameter& parameter, const char* text);
    // The same for a text of that many bytes.
    bool fits_length(std::size_t index, std::size_t bytes) const {
        return fits_parameter(command.signature->parameters[index], bytes);
    }
    static bool fits_parameter(const Parameter& parameter, std::size_t bytes);

    // True after the row's rule message when the numbers read break its rule.
    bool breaks_rule(std::initializer_list<double> values) const;

    // True after the row's message for an empty list when `items` holds none.
    bool empty_list(const std::vector<char*>& items) const;

    // The row's data, as the type its handler stored there.
    template <typename T>
    const T& data() const {
        return *static_cast<const T*>(command.data);
    }
};
