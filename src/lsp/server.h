#pragma once
// kivo --lsp: a language server (LSP 3.17, JSON-RPC 2.0) over standard input and
// output, serving the checker's findings, the --aide entries and the names of a script.
#include <functional>
#include <memory>
#include <string_view>

#include "interp/state.h"
#include "lsp/analysis.h"
#include "lsp/framing.h"

namespace lsp {

// False when this build has no JSON library: --lsp then only says so.
bool server_built_in();

// Serves standard input and output until `exit` or the end of input. Returns 0 after
// a `shutdown` request, 1 otherwise (and 2 when the server is not built in).
int run_language_server(const State& state);

// One client's session, fed message bodies by whatever reads the frames.
class Session {
public:
    // `write` receives each framed message to send; `disk` reads the files that are not
    // open documents (by default the checker's reader of regular files).
    Session(const State& state, std::function<void(std::string_view framed)> write, FileReader disk = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void receive(std::string_view body);
    // A frame whose header could not be read: answered with a parse error.
    void receive_malformed(std::string_view problem);
    // No input is waiting: the diagnostics that changes called for are sent now, so a
    // burst of changes is checked once.
    void idle();
    bool ended() const;
    // Ends the session from outside (its output failed): `ended()` is then true.
    void close();
    int status() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Hands the reader's messages to the session until `exit` or the end of input. Between
// messages, when the reader holds nothing and `input_waiting` says nothing has come
// either, the session goes idle.
void serve(Session& session, MessageReader& reader, const std::function<bool()>& input_waiting);

}  // namespace lsp
