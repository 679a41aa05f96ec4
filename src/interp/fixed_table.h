#pragma once
// A table of at most N records filled in order: its limit, its "full" rule and its
// lookup live here, so that no command keeps a count of its own beside an array.
#include <cstddef>

template <typename T, std::size_t N>
class FixedTable {
public:
    static constexpr std::size_t capacity = N;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ >= N; }

    T& operator[](std::size_t index) { return items_[index]; }
    const T& operator[](std::size_t index) const { return items_[index]; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

    // The next free record, cleared, or nullptr when the table is full.
    T* append() {
        if (full()) return nullptr;
        items_[count_] = T{};
        return &items_[count_++];
    }

    // Index of the first record satisfying `match`, or -1.
    template <typename Match>
    int find(Match match) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (match(items_[i])) return static_cast<int>(i);
        }
        return -1;
    }

private:
    // Records are cleared when appended, not before: a state's tables are about a
    // megabyte, and clearing them all made up a third of an empty script's run.
    T items_[N];
    std::size_t count_ = 0;
};
