// libFuzzer target of the language server's message reader (make fuzz-lsp), also
// replayed over tests/lsp/corpus by lsp_fuzz_replay in the tests.
//
// The input is what a client writes on the server's standard input: frames, headers
// and JSON bodies, whole or broken. It goes through the same reader and session as
// `kivo --lsp`, with the session going idle (so checking and publishing) whenever the
// reader holds no more input, and no file read from the disk (a folder may be listed for
// a path's completion). Every message the server writes must be a well-framed JSON-RPC
// 2.0 object: anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "lsp/framing.h"
#include "lsp/server.h"

namespace {

void check_written(std::string_view framed) {
    constexpr std::string_view prefix = "Content-Length: ";
    std::size_t end = framed.find("\r\n\r\n");
    if (framed.substr(0, prefix.size()) != prefix || end == std::string_view::npos) std::abort();
    std::string_view body = framed.substr(end + 4);
    if (std::to_string(body.size()) != framed.substr(prefix.size(), end - prefix.size())) std::abort();
    nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The server only reads the state: one serves every input.
    static const std::unique_ptr<State> state = [] {
        auto made = std::make_unique<State>();
        install_kivo_commands(*made);
        return made;
    }();
    lsp::Session session(*state, check_written, [](const std::string&) { return std::optional<std::string>(); });
    std::size_t at = 0;
    // Handed over in small reads, so frames are cut everywhere.
    lsp::MessageReader reader([&](char* buffer, std::size_t room) {
        std::size_t count = std::min({room, std::size_t{61}, size - at});
        std::memcpy(buffer, data + at, count);
        at += count;
        return count;
    });
    lsp::serve(session, reader, [] { return false; });
    return 0;
}
