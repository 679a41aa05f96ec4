#pragma once
// Observers of the run, called by the dispatcher before and after every line it
// handles: the trace, the stepper, the explanations and the page all listen here.
// With none installed the dispatcher pays one test of a null pointer per line.
#include <array>
#include <cstddef>

struct Command;
struct State;

enum class LineKind : unsigned char {
    statement,     // a row of the table runs
    unknown,       // no row matches: "Commande Kivo non reconnue"
    too_long,      // refused for its length
    opens_block,   // ki.alors / ki.autre with '{' (after: blocks.skipping says if it runs)
    closes_block,  // a line with '}'
    passed_over,   // inside a block that is not run
};

struct LineEvent {
    // The trimmed line as the dispatcher reads it. In after(), a statement's line may
    // have been cut in place by its handler: keep a copy from before() if needed.
    const char* line;
    LineKind kind;
    // The row that runs, for LineKind::statement; nullptr otherwise.
    const Command* command;
};

class StatementHooks {
public:
    virtual void before(State& state, const LineEvent& event) = 0;
    virtual void after(State& state, const LineEvent& event) = 0;

protected:
    ~StatementHooks() = default;
};

// Several observers at once (a trace and the explanations), called in the order added.
class HookChain final : public StatementHooks {
public:
    // False when the chain is full.
    bool add(StatementHooks* hooks) {
        if (count_ == hooks_.size()) return false;
        hooks_[count_++] = hooks;
        return true;
    }
    std::size_t size() const { return count_; }
    void before(State& state, const LineEvent& event) override {
        for (std::size_t i = 0; i < count_; ++i) hooks_[i]->before(state, event);
    }
    // Reverse order, as nested scopes unwind.
    void after(State& state, const LineEvent& event) override {
        for (std::size_t i = count_; i-- > 0;) hooks_[i]->after(state, event);
    }

private:
    std::array<StatementHooks*, 4> hooks_{};
    std::size_t count_ = 0;
};
