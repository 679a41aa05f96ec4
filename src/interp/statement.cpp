/*
 * What a command handler uses to cut its line into arguments and check them. The checks report
 * their own error, so a caller has nothing to add when one fails. The answers differ in sense:
 * split and fits_parameter return true on success, breaks_rule and empty_list return true on
 * failure.
 */
#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "interp/command.h"

const char* Statement::label() const {
    return command.said_as();
}

char* Statement::arguments() {
    std::size_t size = 0;
    return arguments(size);
}

char* Statement::cut_arguments(std::size_t& size) {
    // Measured before the handler wrote into the line, which this call does.
    std::size_t measured = length != UNMEASURED ? length : std::strlen(line);
    // Both lengths describe the uncut line; once it is cut, a later call has to measure again.
    length = UNMEASURED;
    name_length = 0;
    return argument_text(line, measured, label(), size);
}

char* Statement::titled_arguments(const char* title) {
    char* text = arguments();
    if (text != nullptr) std::printf("%s\n", title);
    return text;
}

void Statement::arity_error(const char* what) const {
    char message[300];
    std::snprintf(message, sizeof message, "%s nécessite %s", command.name, what);
    kivo_error(message);
}

bool Statement::split(char* text, char** pieces, std::size_t count, const char* what) const {
    pieces[0] = text;
    for (std::size_t i = 1; i < count; ++i) {
        // Only count - 1 cuts are made, so the last piece is never searched for a comma.
        pieces[i] = split_first_comma(pieces[i - 1]);
        if (pieces[i] == nullptr) {
            arity_error(what);
            return false;
        }
    }
    return true;
}

bool Statement::fits_parameter(const Parameter& parameter, const char* text) {
    return fits_parameter(parameter, std::strlen(text));
}

bool Statement::fits_parameter(const Parameter& parameter, std::size_t bytes) {
    // The size includes the terminator: a field of 50 takes 49 bytes and refuses 50. Size 0 means
    // no limit.
    if (parameter.size == 0 || bytes < parameter.size) return true;
    kivo_error(parameter.too_long);
    return false;
}

bool Statement::breaks_rule(std::initializer_list<double> values) const {
    const Signature& signature = *command.signature;
    if (keeps_number_rule(signature, std::span<const double>(values.begin(), values.size()))) return false;
    kivo_error(signature.rule_message);
    return true;
}

bool Statement::empty_list(const std::vector<char*>& items) const {
    if (!items.empty()) return false;
    kivo_error(command.signature->empty_message);
    return true;
}
