/*
 * Translates between file: URIs and plain paths, byte by byte. Decoding strips the scheme, host,
 * query and fragment before it touches the escapes; encoding escapes '%' itself, so an absolute
 * path without NUL bytes comes back unchanged from a round trip.
 */
#include "lsp/uri.h"

namespace lsp {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Negative, so that callers can tell a non-digit from the digit 0.
    return -1;
}

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

std::string path_from_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.substr(0, scheme.size()) != scheme) return {};
    uri.remove_prefix(scheme.size());
    std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    uri.remove_prefix(slash);
    // A query or fragment is no part of a file's name.
    std::size_t end = uri.find_first_of("?#");
    // Cut before decoding, so an escaped %3F or %23 remains part of the name.
    if (end != std::string_view::npos) uri = uri.substr(0, end);
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // An incomplete or non-hex escape is not an error: its '%' is copied as it stands.
        if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
            char byte = static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
            if (byte == '\0') return {};
            path.push_back(byte);
            i += 2;
        } else {
            path.push_back(uri[i]);
        }
    }
    return path;
}

std::string uri_from_path(std::string_view path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : path) {
        // Unsigned, because a negative char shifted right would index outside `digits`. A space,
        // 0x20, becomes "%20".
        unsigned char byte = static_cast<unsigned char>(c);
        if (unreserved(byte) || c == '/') {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(digits[byte >> 4]);
            uri.push_back(digits[byte & 0xF]);
        }
    }
    return uri;
}

}  // namespace lsp
