/*
 * Speaks the Debug Adapter Protocol on standard input and output for one script, which runs in a
 * forked child. serve is the single loop: it polls the client and the child's three streams, turns
 * requests into handle calls and child data into events. launch and configurationDone, in either
 * order, lead to start; from then on control lines go down commands_ and each stop comes back on
 * events_ as a line of JSON, kept in stop_ to answer stack, variable and evaluate requests until
 * the script moves on. Built without KIVO_HAVE_JSON, only a notice and status 2 remain.
 */
#include "dap/adapter.h"

#include "base/args.h"

#ifndef KIVO_HAVE_JSON

namespace dap {

int run_debug_adapter(State&, const ScriptRunner&) {
    kivo_notice("le débogueur (--dap) n'est pas compris dans cette version (construite sans nlohmann-json)");
    return 2;
}

}  // namespace dap

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/escapes.h"
#include "base/platform.h"
#include "dap/debuggee.h"
#include "lsp/framing.h"

namespace dap {

namespace {

using json = nlohmann::json;
using std::string;

// Bytes that are not valid UTF-8 are replaced instead of making dump throw, since script output
// may hold anything. The indent of -1 keeps the result on one line, which breakpoints_line needs.
string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// One pipe's reading end, cut into lines (the stops) or passed on as it comes (output).
struct Stream {
    // -1 stands for closed; serve leaves such a stream out of its poll.
    int fd = -1;
    string pending;
};

// A failed read or an end: -1 closes the stream.
long read_some(Stream& stream, string& into) {
    char chunk[65536];
    while (true) {
        ssize_t got = ::read(stream.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(stream.fd);
            stream.fd = -1;
            return -1;
        }
        into.append(chunk, static_cast<std::size_t>(got));
        return got;
    }
}

// One session, on one thread. Since requests and child data are handled in turn, the response to a
// step is written before the stop it causes is read.
class Adapter {
public:
    Adapter(State& state, const ScriptRunner& run) : state_(state), run_(run) {}

    int serve() {
        lsp::MessageReader reader([](char* buffer, std::size_t size) -> std::size_t {
            while (true) {
                ssize_t got = ::read(STDIN_FILENO, buffer, size);
                if (got >= 0) return static_cast<std::size_t>(got);
                if (errno != EINTR) return 0;
            }
        });
        string body, problem;
        bool input_open = true;
        while (!ended_) {
            // Messages already in the reader's buffer no longer show on the descriptor, so poll
            // could sleep while a full request waits. They are taken first.
            if (input_open && reader.buffered()) {
                input_open = take(reader, body, problem);
                continue;
            }
            std::vector<pollfd> ready;
            if (input_open) ready.push_back({STDIN_FILENO, POLLIN, 0});
            for (Stream* stream : {&events_, &output_, &errors_}) {
                if (stream->fd >= 0) ready.push_back({stream->fd, POLLIN, 0});
            }
            if (ready.empty()) break;
            if (::poll(ready.data(), ready.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (const pollfd& one : ready) {
                if (one.revents == 0) continue;
                if (one.fd == STDIN_FILENO) input_open = take(reader, body, problem);
                else child_said(one.fd);
            }
            // The child counts as over once its three pipes have closed, so its last output is
            // sent before the exited event.
            if (child_ > 0 && events_.fd < 0 && output_.fd < 0 && errors_.fd < 0) child_ended();
            if (!input_open && child_ <= 0) break;
        }
        // Needed when the loop ends with the child alive, for instance after a failed write to the
        // client; after disconnect it finds no child and does nothing.
        stop_child();
        return disconnected_ ? 0 : 1;
    }

private:
    State& state_;
    const ScriptRunner& run_;
    bool ended_ = false;
    bool disconnected_ = false;
    int sequence_ = 0;
    // The launch, kept until configurationDone says the breakpoints are all there.
    std::optional<json> launch_;
    json launch_request_;
    bool configured_ = false;
    // Keyed by normalised path; each value is the full list for that file.
    std::map<string, std::vector<unsigned long long>> breakpoints_;
    pid_t child_ = -1;
    Stream events_, output_, errors_;
    // Write ends of the pipes to the debuggee's commands and, below, to the script's standard
    // input; -1 when closed.
    int commands_ = -1;
    int keyboard_ = -1;
    // The last stop, answered from: its frames and variables.
    std::optional<json> stop_;

    // False only at the end of input; a status that is neither end nor message is passed over and
    // reading goes on.
    bool take(lsp::MessageReader& reader, string& body, string& problem) {
        lsp::ReadStatus status = reader.next(body, problem);
        if (status == lsp::ReadStatus::end) return false;
        if (status == lsp::ReadStatus::message) receive(body);
        return true;
    }

    // Numbers the message, starting at 1. A failed write is taken to mean that the client is gone,
    // so it ends the loop.
    void send(json message) {
        message["seq"] = ++sequence_;
        string framed = lsp::frame(dump(message));
        if (!write_all(STDOUT_FILENO, framed)) ended_ = true;
    }
    void event(const char* name, json body = json::object()) {
        send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
    }
    void respond(const json& request, json body = json::object()) {
        send({{"type", "response"}, {"request_seq", request.value("seq", 0)}, {"success", true},
              {"command", request.value("command", "")}, {"body", std::move(body)}});
    }
    void refuse(const json& request, const string& message) {
        send({{"type", "response"}, {"request_seq", request.value("seq", 0)}, {"success", false},
              {"command", request.value("command", "")}, {"message", message},
              {"body", {{"error", {{"id", 1}, {"format", message}}}}}});
    }
    // Does nothing without a running script. A failed write closes the pipe, and later commands
    // are then dropped silently.
    void command(const string& line) {
        if (commands_ >= 0 && !write_all(commands_, line + "\n")) {
            ::close(commands_);
            commands_ = -1;
        }
    }

    void receive(const string& body) {
        json message = json::parse(body, nullptr, false);
        // Anything but a request object is dropped without an answer, as there is no request to
        // respond to.
        if (message.is_discarded() || !message.is_object() || message.value("type", "") != "request") return;
        json arguments = message.value("arguments", json::object());
        // Arguments may be null or of another type; value() would throw on them, and an empty
        // object lets the defaults apply.
        if (!arguments.is_object()) arguments = json::object();
        try {
            handle(message, message.value("command", ""), arguments);
        } catch (const json::exception& error) {
            refuse(message, string("arguments illisibles : ") + error.what());
        }
    }

    void handle(const json& request, const string& name, const json& arguments) {
        if (name == "initialize") {
            respond(request, {{"supportsConfigurationDoneRequest", true},
                              {"supportsEvaluateForHovers", true},
                              {"supportsTerminateRequest", true},
                              {"supportTerminateDebuggee", true}});
            event("initialized");
        } else if (name == "launch") {
            launch(request, arguments);
        } else if (name == "setBreakpoints") {
            set_breakpoints(request, arguments);
        } else if (name == "setExceptionBreakpoints") {
            respond(request, {{"breakpoints", json::array()}});
        } else if (name == "configurationDone") {
            configured_ = true;
            respond(request);
            if (launch_) start();
        } else if (name == "threads") {
            respond(request, {{"threads", {{{"id", 1}, {"name", "script"}}}}});
        } else if (name == "stackTrace") {
            stack_trace(request);
        } else if (name == "scopes") {
            json scope = {{"name", "Variables"}, {"variablesReference", 1}, {"expensive", false}};
            respond(request, {{"scopes", json::array({scope})}});
        } else if (name == "variables") {
            variables(request, arguments);
        } else if (name == "evaluate") {
            evaluate(request, arguments);
        } else if (name == "continue" || name == "next" || name == "stepIn" || name == "stepOut") {
            if (!stop_) return refuse(request, "le programme ne s'est pas arrêté");
            // Frames and variables are outdated as soon as the script moves, so the stop is
            // forgotten before the command goes out.
            stop_.reset();
            command(name);
            respond(request, name == "continue" ? json{{"allThreadsContinued", true}} : json::object());
        } else if (name == "pause") {
            command("pause");
            respond(request);
        } else if (name == "disconnect" || name == "terminate") {
            // Answered first, as stop_child may wait up to two seconds. terminate leaves the
            // session open, disconnect ends it with status 0.
            respond(request);
            stop_child();
            if (name == "disconnect") {
                disconnected_ = true;
                ended_ = true;
            }
        } else {
            refuse(request, "requête inconnue : " + name);
        }
    }

    void launch(const json& request, const json& arguments) {
        // launch_ is never cleared, so a session accepts one launch, even after its program has
        // ended.
        if (child_ > 0 || launch_) return refuse(request, "un programme est déjà lancé");
        if (!arguments.contains("program") || !arguments["program"].is_string()) {
            return refuse(request, "« program » manque : le script .ki à déboguer");
        }
        // The words are checked before launch_ is set, so a refused launch leaves nothing behind.
        // A word that is not a string becomes an empty option and is refused.
        for (const json& word : arguments.value("args", json::array())) {
            string option = word.is_string() ? word.get<string>() : "";
            if (option != "--rapide" && option != "--sans-couleur") {
                return refuse(request, "argument refusé : « " + option + " » (seuls --rapide et --sans-couleur)");
            }
        }
        launch_ = arguments;
        launch_request_ = request;
        if (configured_) start();
    }

    // One line holding the lists of all files, such as breakpoints {"/a/b.ki":[3,7]}. Sending the
    // whole map each time means that no message depends on an earlier one.
    string breakpoints_line() const {
        json all = json::object();
        for (const auto& [path, lines] : breakpoints_) all[path] = lines;
        return "breakpoints " + dump(all);
    }

    void set_breakpoints(const json& request, const json& arguments) {
        string path = arguments.value("source", json::object()).value("path", "");
        std::vector<unsigned long long> lines;
        json verified = json::array();
        for (const json& one : arguments.value("breakpoints", json::array())) {
            unsigned long long line = one.value("line", 0ULL);
            lines.push_back(line);
            verified.push_back({{"verified", line > 0}, {"line", line}});
        }
        breakpoints_[std::filesystem::path(path).lexically_normal().string()] = lines;
        command(breakpoints_line());
        respond(request, {{"breakpoints", verified}});
    }

    void start() {
        json arguments = *launch_;
        string program = arguments["program"].get<string>();
        string folder = arguments.value("cwd", "");
        // Without cwd the script's own folder serves; a bare file name has none, and the directory
        // stays as it is.
        if (folder.empty()) folder = std::filesystem::path(program).parent_path().string();
        bool stop_on_entry = arguments.value("stopOnEntry", false);
        bool fast = false, plain = false;
        for (const json& word : arguments.value("args", json::array())) {
            fast = fast || word == "--rapide";
            plain = plain || word == "--sans-couleur";
        }
        int events[2], commands[2], output[2], errors[2], keyboard[2];
        if (::pipe(events) != 0 || ::pipe(commands) != 0 || ::pipe(output) != 0 || ::pipe(errors) != 0 ||
            ::pipe(keyboard) != 0) {
            return refuse(launch_request_, "impossible de créer les tubes du programme");
        }
        // Text still in a stdio buffer would be copied by fork and could be written twice.
        std::fflush(nullptr);
        pid_t pid = ::fork();
        if (pid < 0) return refuse(launch_request_, "impossible de lancer le programme");
        if (pid == 0) {
            // The child: the script's keyboard, output and errors on its own pipes.
            ::dup2(keyboard[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            // The duplicates are in place, so the originals go. Keeping keyboard[1] open here
            // would stop the script from ever seeing the end of its input.
            for (int fd : {keyboard[0], keyboard[1], output[0], output[1], errors[0], errors[1], events[0], commands[1]}) {
                ::close(fd);
            }
            std::signal(SIGPIPE, SIG_DFL);
            // Each line reaches the console as it is printed, not when a buffer fills.
            std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
                std::fprintf(stderr, "kivo : dossier de travail introuvable : %s\n", folder.c_str());
                std::exit(1);
            }
            if (plain) set_escapes_enabled(false);
            if (fast) skip_pauses(true);
            Debuggee debuggee(events[1], commands[0], std::filesystem::current_path().string(), stop_on_entry);
            // The breakpoints set before the start.
            debuggee.apply(breakpoints_line());
            int status = run_(state_, program.c_str(), debuggee);
            // The child must end here: returning would let it carry on in the adapter's own loop.
            std::exit(status);
        }
        child_ = pid;
        // The parent drops its copies of the child's ends. An output[1] left open here would keep
        // the read from ever reporting an end, and serve would not reach child_ended.
        for (int fd : {keyboard[0], output[1], errors[1], events[1], commands[0]}) ::close(fd);
        events_.fd = events[0];
        output_.fd = output[0];
        errors_.fd = errors[0];
        commands_ = commands[1];
        keyboard_ = keyboard[1];
        for (int fd : {commands_, keyboard_}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        respond(launch_request_);
        event("process", {{"name", program}, {"startMethod", "launch"}, {"isLocalProcess", true}, {"systemProcessId", pid}});
    }

    void child_said(int fd) {
        Stream& stream = fd == events_.fd ? events_ : fd == output_.fd ? output_ : errors_;
        string text;
        if (read_some(stream, text) < 0 && text.empty()) return;
        if (&stream != &events_) {
            event("output", {{"category", &stream == &output_ ? "stdout" : "stderr"}, {"output", text}});
            return;
        }
        stream.pending += text;
        std::size_t newline;
        // A read may cut a line anywhere, so a stop is parsed only once its newline is in; until
        // then the beginning waits in pending. One read may also bring several lines.
        while ((newline = stream.pending.find('\n')) != string::npos) {
            json stop = json::parse(stream.pending.substr(0, newline), nullptr, false);
            stream.pending.erase(0, newline + 1);
            if (stop.is_discarded()) continue;
            stop_ = stop;
            event("stopped", {{"reason", stop.value("reason", "step")}, {"threadId", 1}, {"allThreadsStopped", true}});
        }
    }

    // serve calls it with the defaults, and it waits for the child itself; stop_child has already
    // collected the status and passes reaped, as a second wait would find no child.
    void child_ended(int status = 0, bool reaped = false) {
        while (!reaped && ::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        stop_.reset();
        for (int* fd : {&commands_, &keyboard_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        // A script that exits gives its own status; one ended by a signal gives 128 plus the
        // signal's number, so SIGKILL, 9, reads 137.
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        event("exited", {{"exitCode", code}});
        event("terminated");
    }

    // Stopped, the script ends as the stepper's q ends it (its status, 0 most often);
    // running, as SIGTERM ends it (143); one that does not end within 2 s is killed.
    void stop_child() {
        if (child_ <= 0) return;
        if (stop_) command("quit");
        else ::kill(child_, SIGTERM);
        int status = 0;
        for (int waited = 0; ::waitpid(child_, &status, WNOHANG) == 0; waited += 20) {
            if (waited >= 2000) {
                ::kill(child_, SIGKILL);
                while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            // What it prints meanwhile still reaches the console.
            pollfd out{output_.fd, POLLIN, 0};
            if (output_.fd >= 0 && ::poll(&out, 1, 20) > 0) child_said(output_.fd);
            else if (output_.fd < 0) ::poll(nullptr, 0, 20);
        }
        // Output and errors are read to their end so that the last text printed still reaches the
        // client; stops no longer matter, and their pipe is just closed.
        for (Stream* stream : {&events_, &output_, &errors_}) {
            while (stream->fd >= 0 && stream != &events_) child_said(stream->fd);
            if (stream->fd >= 0) ::close(stream->fd);
            stream->fd = -1;
        }
        child_ended(status, true);
    }

    void stack_trace(const json& request) {
        if (!stop_) return refuse(request, "le programme ne s'est pas arrêté");
        json frames = json::array();
        int id = 0;
        // Frames keep the order of the stop and are numbered from 1. A stop without frames gives
        // an empty list, since iterating null visits nothing.
        for (const json& frame : (*stop_)["frames"]) {
            string file = frame.value("file", "");
            frames.push_back({{"id", ++id},
                              {"name", frame.value("name", "")},
                              {"source", {{"name", std::filesystem::path(file).filename().string()}, {"path", file}}},
                              {"line", frame.value("line", 0)},
                              {"column", 1}});
        }
        respond(request, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
    }

    // Quotes make blanks at the edges, or an empty value, visible.
    static string shown(const json& variable) {
        return "'" + variable.value("value", "") + "'";
    }

    void variables(const json& request, const json& arguments) {
        json out = json::array();
        // Reference 1 is the one handed out by scopes. While the script runs, or for another
        // reference, the answer is an empty list, not a refusal.
        if (stop_ && arguments.value("variablesReference", 0) == 1) {
            for (const json& variable : (*stop_)["variables"]) {
                out.push_back({{"name", variable.value("name", "")},
                               {"value", shown(variable) + "  (" + variable.value("reading", "") + ")"},
                               {"type", variable.value("reading", "")},
                               {"variablesReference", 0}});
            }
        }
        respond(request, {{"variables", out}});
    }

    // Stopped: the value of a variable. Running: a line for the script's ki.input, typed
    // in the debug console (apart from the protocol, on the script's own input).
    void evaluate(const json& request, const json& arguments) {
        string expression = arguments.value("expression", "");
        if (!stop_) {
            // Only the repl context types into the script; a hover sends evaluate too and must not
            // feed ki.input.
            if (child_ > 0 && keyboard_ >= 0 && arguments.value("context", "") == "repl") {
                write_all(keyboard_, expression + "\n");
                return respond(request, {{"result", "⌨ " + expression}, {"variablesReference", 0}});
            }
            return refuse(request, "le programme ne s'est pas arrêté");
        }
        string name = expression;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        for (const json& variable : (*stop_)["variables"]) {
            if (variable.value("name", "") == name) {
                return respond(request, {{"result", shown(variable) + "  (" + variable.value("reading", "") + ")"},
                                         {"variablesReference", 0}});
            }
        }
        refuse(request, "« " + name + " » n'est pas une variable du programme (pas encore créée ?)");
    }
};

}  // namespace

int run_debug_adapter(State& state, const ScriptRunner& run) {
    // Writing to a closed pipe would otherwise kill the adapter; with the signal ignored, the
    // write fails instead, and send and command act on that.
    std::signal(SIGPIPE, SIG_IGN);
    Adapter adapter(state, run);
    return adapter.serve();
}

}  // namespace dap

#endif
