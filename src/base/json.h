#pragma once
// JSON for the tools that read the interpreter's output (--trace=json, --exercice --json).
#include <string>

// A JSON string: quotes, backslashes and control bytes escaped, UTF-8 as it is, and each
// byte that is not well-formed UTF-8 written \ufffd, so that the line is valid JSON.
std::string json_string(const char* text);
// The same, appended to `out` (a buffer kept from line to line allocates nothing).
void append_json_string(std::string& out, const char* text);
inline std::string json_string(const std::string& text) {
    return json_string(text.c_str());
}
