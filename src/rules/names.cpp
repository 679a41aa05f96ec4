#include "rules/names.h"

#include <algorithm>
#include <cstdint>

std::size_t near_enough(std::size_t length) {
    return std::max<std::size_t>(2, length / 3);
}

namespace {

// Myers' bit-parallel distance (in Hyyrö's form for whole strings): one 64-bit column
// per byte of `b`, for a pattern `a` of at most 64 bytes. Stops once the distance
// can no longer come back within `limit`.
std::size_t bit_parallel_distance(std::string_view a, std::string_view b, std::size_t limit) {
    std::uint64_t peq[256] = {};
    for (std::size_t i = 0; i < a.size(); ++i) peq[static_cast<unsigned char>(a[i])] |= std::uint64_t{1} << i;
    const std::uint64_t last = std::uint64_t{1} << (a.size() - 1);
    std::uint64_t pv = ~std::uint64_t{0};
    std::uint64_t mv = 0;
    std::size_t score = a.size();
    for (std::size_t j = 0; j < b.size(); ++j) {
        std::uint64_t eq = peq[static_cast<unsigned char>(b[j])];
        std::uint64_t xv = eq | mv;
        std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        std::uint64_t ph = mv | ~(xh | pv);
        std::uint64_t mh = pv & xh;
        if ((ph & last) != 0) {
            ++score;
        } else if ((mh & last) != 0) {
            --score;
        }
        // Each remaining byte of b lowers the distance by one at the most.
        if (score > limit + (b.size() - j - 1)) return limit + 1;
        ph = (ph << 1) | 1;
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return std::min(score, limit + 1);
}

}  // namespace

std::size_t bounded_distance(std::string_view a, std::string_view b, std::size_t limit) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > limit) return limit + 1;
    if (a.empty()) return std::min(b.size(), limit + 1);
    if (a.size() <= 64) return bit_parallel_distance(a, b, limit);
    // One row of the table, and only the band of cells within `limit` of the diagonal:
    // any cell outside it is already more than `limit`.
    const std::size_t over = limit + 1;
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = std::min(j, over);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t from = i > limit ? i - limit : 1;
        std::size_t to = std::min(b.size(), i + limit);
        std::size_t diagonal = row[from - 1];
        row[from - 1] = from == 1 ? std::min(i, over) : over;
        std::size_t best = row[from - 1];
        for (std::size_t j = from; j <= to; ++j) {
            std::size_t above = row[j];
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost, over});
            diagonal = above;
            best = std::min(best, row[j]);
        }
        if (to < b.size()) row[to + 1] = over;
        if (best > limit) return over;
    }
    return std::min(row[b.size()], over);
}

std::vector<std::string> nearest_names(std::string_view word, const std::vector<std::string>& candidates) {
    std::vector<std::string> near;
    if (word.empty() || word.size() > NEAREST_NAME_CAP) return near;
    std::size_t best = near_enough(word.size());
    for (const std::string& name : candidates) {
        if (name.size() > NEAREST_NAME_CAP) continue;
        std::size_t distance = bounded_distance(word, name, best);
        if (distance > best) continue;
        if (distance < best) {
            best = distance;
            near.clear();
        }
        // A list may hold a name more than once (a function defined again): said once.
        if (near.size() < NEAREST_COUNT && std::find(near.begin(), near.end(), name) == near.end()) near.push_back(name);
    }
    return near;
}

std::string said_with_or(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " ou " : ", ";
        text += names[i];
    }
    return text;
}
