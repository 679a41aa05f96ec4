/*
 * Keeps the table of functions written in Kivo and runs them. A definition, from a ki.fonction
 * line or from a module, is stored as text; a call copies that text, cuts it at the semicolons and
 * hands the pieces back to the interpreter, which may lead to further calls. The nesting is
 * tracked in the state by call_depth and calls_aborted, so that one call too deep ends the whole
 * chain.
 */
#include "functions/functions.h"

#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "interp/dispatcher.h"

bool append_kivo_function(State& state, const char* name, const char* code, const char* filename, const Place& defined) {
    KivoFunction* slot = state.functions.append();
    if (slot == nullptr) return false;
    copy_field(slot->name, sizeof slot->name, name);
    copy_field(slot->code, sizeof slot->code, code);
    copy_field(slot->filename, sizeof slot->filename, filename);
    copy_field(slot->defined_in, sizeof slot->defined_in, defined.file);
    slot->defined_line = defined.line;
    return true;
}

void handle_fonction(Statement& statement) {
    auto [name, code] = statement.pieces<2>();
    if (name == nullptr) return;
    trim(name);
    trim(code);
    if (std::strncmp(name, "kiv", 3) != 0) {
        kivo_error(FUNCTION_WITHOUT_KIV);
        return;
    }
    strip_quotes_trimmed(code);
    // A cut name could make two different definitions collide.
    if (!statement.fits(0, name)) return;
    // The result of append_kivo_function is ignored below, so a full table must be caught here, or
    // success would be announced for a function that was not kept.
    if (statement.state.functions.full()) {
        kivo_error("Trop de fonctions définies");
        return;
    }
    // Defined where this statement is: a script line, or the body of another function.
    const Origin* origin = statement.state.origin;
    append_kivo_function(statement.state, name, code, "current", origin != nullptr ? origin->place : Place{});
    std::printf("✅ Fonction '%s' créée avec succès!\n", name);
    std::printf("📝 Code: %s\n", code);
}

int find_kivo_function(const State& state, const char* name) {
    return state.functions.find([name](const KivoFunction& f) { return std::strcmp(f.name, name) == 0; });
}

void execute_kivo_function(State& state, const char* function_name, const char* /*args: accepted, not used*/) {
    int index = find_kivo_function(state, function_name);
    if (index < 0) {
        kivo_error("Fonction Kivo non trouvée");
        return;
    }
    // The name is read again after the body has run, and the body may define functions itself, so
    // adding to the table must leave existing entries where they are.
    const KivoFunction& function = state.functions[static_cast<std::size_t>(index)];
    if (state.calls_aborted) return;
    if (state.call_depth >= MAX_CALL_DEPTH) {
        kivo_error(too_many_calls_message(MAX_CALL_DEPTH).c_str());
        // The flag stops the loop of every call still open, so the callers do not go on to their
        // next statements.
        state.calls_aborted = true;
        return;
    }
    std::printf("🔄 Exécution de la fonction '%s'...\n", function.name);
    std::printf("📂 Source: %s\n", function.filename);

    // Each call walks its own copy, so nested statements never move this position.
    char body[FUNCTION_CODE_SIZE];
    copy_field(body, sizeof body, function.code);
    ++state.call_depth;
    // Its statements say where the function is defined and which statement called it.
    Origin origin{{function.defined_in, function.defined_line}, function.name, state.origin};
    char* cursor = body;
    while (!state.calls_aborted) {
        char* semicolon = std::strchr(cursor, ';');
        if (semicolon != nullptr) *semicolon = '\0';
        // Empty pieces are skipped: "a;;b" runs a, then b.
        if (*cursor != '\0') {
            trim(cursor);
            if (cursor[0] != '\0' && cursor[0] != '#') interpret_line_at(state, cursor, origin);
        }
        if (semicolon == nullptr) break;
        cursor = semicolon + 1;
    }
    --state.call_depth;
    if (state.calls_aborted) {
        // Only the outermost call clears the flag, once the chain has unwound, so that a later
        // line can call functions again.
        if (state.call_depth == 0) state.calls_aborted = false;
        return;
    }
    std::printf("✅ Fonction '%s' exécutée avec succès!\n", function.name);
}
