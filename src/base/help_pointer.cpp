/*
 * Rewrites the help pointers in a message in one left-to-right pass: the text before a pointer is
 * copied, the pointer and any command name after it are replaced, and the search resumes behind
 * them.
 */
#include "base/help_pointer.h"

#include <cctype>

namespace {

bool is_name_char(char c) {
    // The cast is needed because isalnum is undefined for a negative char, which a UTF-8 byte can
    // be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_';
}

}  // namespace

std::string help_for_place(std::string_view message, HelpPlace place) {
    if (place == HelpPlace::terminal) return std::string(message);
    const std::string_view pointer = "kivo --aide";
    std::string said;
    std::size_t from = 0;
    for (std::size_t at = message.find(pointer); at != std::string_view::npos; at = message.find(pointer, from)) {
        said += message.substr(from, at - from);
        std::size_t end = at + pointer.size();
        if (end < message.size() && std::isalpha(static_cast<unsigned char>(message[end])) != 0) {
            // --aidez is no pointer.
            said += pointer;
            from = end;
            continue;
        }
        std::string_view name;
        // Only one space and then "ki" introduces a name; other words after the pointer stay
        // ordinary text.
        if (end + 1 < message.size() && message[end] == ' ' && message.compare(end + 1, 2, "ki") == 0) {
            std::size_t stop = end + 1;
            while (stop < message.size() && is_name_char(message[stop])) ++stop;
            // A name does not end with the dot of a sentence.
            while (stop > end + 1 && message[stop - 1] == '.') --stop;
            // For "kivo --aide ki.if." the name is "ki.if", and the final dot is copied with the
            // text that follows.
            name = message.substr(end + 1, stop - end - 1);
            end = stop;
        }
        if (place == HelpPlace::prompt) {
            said += name.empty() ? std::string("aide") : "aide " + std::string(name);
        } else {
            said += name.empty() ? std::string("l'onglet Référence")
                                 : "la fiche " + std::string(name) + " (onglet Référence, ou survol du nom)";
        }
        from = end;
    }
    said += message.substr(from);
    return said;
}
