// Every line the dispatcher handles reaches the hooks with its kind and its place.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/args.h"
#include "interp/hooks.h"
#include "interp/script.h"
#include "test_state.h"

namespace {

// The words here are the ones the expected lists spell out, so renaming one means editing those
// lists too.
const char* kind_name(LineKind kind) {
    switch (kind) {
    case LineKind::statement: return "run";
    case LineKind::unknown: return "unknown";
    case LineKind::too_long: return "too_long";
    case LineKind::opens_block: return "open";
    case LineKind::closes_block: return "close";
    case LineKind::passed_over: return "passed";
    }
    // Reached only by a value outside the cases above, which then shows up in a failed comparison.
    return "?";
}

// Writes "file:line kind [function<-caller line] text" for each before(), and checks
// that the matching after() sees the same origin.
class Recorder final : public StatementHooks {
public:
    std::vector<std::string> seen;
    // Calls to before() still waiting for their after(); it must be back at 0 once a script has
    // run.
    int open = 0;
    void before(State& state, const LineEvent& event) override {
        ++open;
        const Origin* origin = state.origin;
        std::string text = origin != nullptr ? std::string(origin->place.file) + ":" + std::to_string(origin->place.line) : "?";
        text += std::string(" ") + kind_name(event.kind);
        if (origin != nullptr && origin->function != nullptr) {
            // The caller is read without a null check: an origin that has a function is taken to
            // have a caller as well.
            text += std::string(" ") + origin->function + "<-" + std::to_string(origin->caller->place.line);
        }
        seen.push_back(text + " " + event.line);
        // Pushed even when null, so that each after() pops the entry of its own before().
        origins_.push_back(origin);
    }
    void after(State& state, const LineEvent&) override {
        --open;
        // Compares addresses, not contents. A mismatch adds an entry to seen, which makes the
        // final comparison with the expected list fail.
        if (origins_.empty() || state.origin != origins_.back()) seen.push_back("origin changed");
        if (!origins_.empty()) origins_.pop_back();
    }

private:
    // Nested: a call's body runs between the call's before() and after().
    std::vector<const Origin*> origins_;
};

std::string write_file(const char* name, const char* text) {
    std::string path = testing::TempDir() + name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // caller opens the path.
    std::ofstream(path) << text;
    return path;
}

TEST(Hooks, EveryLineWithItsPlaceAndCaller) {
    std::string module = write_file("hooks_m.kim", "# module\nki.fonction(kiv.deux, 'ki.console(x)')\n");
    std::string script = "ki.variable x = 7\n"
                         "ki.if(x < 3)\n"
                         "ki.alors {\n"
                         "ki.console('non')\n"
                         "}\n"
                         "# commentaire\n"
                         "ki.lire.module('" + module + "')\n"
                         "kiv.deux()\n"
                         "ki.fonction(kiv.un, 'kiv.deux(); nimporte')\n"
                         "kiv.un()\n";
    std::string path = write_file("hooks_s.ki", script.c_str());
    auto state = fresh_state();
    Recorder recorder;
    state->hooks = &recorder;
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStdout();
    run_script(*state, file, "s.ki");
    testing::internal::GetCapturedStdout();
    std::fclose(file);
    const std::string m = module + ":2 run kiv.deux<-";
    std::vector<std::string> expected = {
        "s.ki:1 run ki.variable x = 7",
        "s.ki:2 run ki.if(x < 3)",
        "s.ki:3 open ki.alors {",
        "s.ki:4 passed ki.console('non')",
        "s.ki:5 close }",
        "s.ki:7 run ki.lire.module('" + module + "')",
        "s.ki:8 run kiv.deux()",
        m + "8 ki.console(x)",
        "s.ki:9 run ki.fonction(kiv.un, 'kiv.deux(); nimporte')",
        "s.ki:10 run kiv.un()",
        "s.ki:9 run kiv.un<-10 kiv.deux()",
        m + "9 ki.console(x)",
        "s.ki:9 unknown kiv.un<-10 nimporte",
    };
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(recorder.open, 0);
    EXPECT_EQ(state->origin, nullptr);
}

TEST(Hooks, ChainCallsEachInOrderAndUnwindsInReverse) {
    struct Logger final : StatementHooks {
        std::string* log;
        char name;
        void before(State&, const LineEvent&) override { *log += name; }
        // Turns the name into its capital, 'b' to 'B', so one string shows both calls and their
        // order.
        void after(State&, const LineEvent&) override { *log += static_cast<char>(name - 'a' + 'A'); }
    };
    std::string log;
    Logger a{}, b{};
    a.log = b.log = &log;
    a.name = 'a';
    b.name = 'b';
    HookChain chain;
    ASSERT_TRUE(chain.add(&a));
    ASSERT_TRUE(chain.add(&b));
    auto state = fresh_state();
    state->hooks = &chain;
    run_line(*state, "ki.variable x = 1");
    EXPECT_EQ(log, "abBA");
}

TEST(Hooks, ErrorsAreCounted) {
    auto state = fresh_state();
    // The counter takes no state, so errors from earlier tests may already be in it; only the
    // difference is compared.
    unsigned long long before = errors_reported();
    run_line(*state, "ki.console(inconnue)");
    EXPECT_EQ(errors_reported(), before + 1);
    run_line(*state, "ki.console('ok')");
    EXPECT_EQ(errors_reported(), before + 1);
}

}  // namespace
