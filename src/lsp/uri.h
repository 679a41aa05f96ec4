#pragma once
// file: URIs, as editors name documents, and the paths they stand for.
#include <string>
#include <string_view>

namespace lsp {

// The path of a file: URI, percent escapes decoded; empty for any other scheme, for
// a host other than localhost, and for an escape that decodes to a NUL byte.
std::string path_from_uri(std::string_view uri);

// The file: URI of an absolute path, every byte outside the unreserved set and '/'
// escaped, as VS Code writes them.
std::string uri_from_path(std::string_view path);

}  // namespace lsp
