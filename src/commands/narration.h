#pragma once
// Narrated commands as data: a row names its texts, its paced steps, what it draws
// and the bands of outcome; one function tells any of them.
#include <cstddef>
#include <cstdint>
#include <span>

struct Lookup;
struct Statement;

struct Narration {
    const char* text;
    std::uint64_t pause;  // microseconds, after the line
};

void print_line(const char* text);

// The run's line for a word its table does not hold: the mark, then the lookup's words.
void print_missing(const Lookup& lookup, const char* word);
void narrate(std::span<const Narration> steps);  // up to the first step without text

// The lines of a fixed list, up to the first nullptr.
void print_lines(std::span<const char* const> lines);

// A line that shows a number between two fixed texts; no line when `before` is nullptr.
struct Reading {
    const char* before = nullptr;
    const char* after = "";
    bool hundredths = false;  // the value is shown divided by 100, with two decimals
};
void print_reading(const Reading& reading, int value);

// draw_random() % modulus + offset, after the caller has reseeded; nothing is
// drawn when the modulus is 0.
struct Draw {
    int modulus = 0;
    int offset = 0;
};
int draw_value(const Draw& draw);

// The outcome of a value from `from` up to the next band's `from`. Bands are listed
// upwards; the first band without lines ends the list.
struct Band {
    int from;
    const char* lines[2];
    Reading heading = {};  // printed before the lines, with the value
};
const Band* band_for(std::span<const Band> bands, int value);  // nullptr below the first band
void print_band(std::span<const Band> bands, int value);

// A narrated simulation: title, the user's text after its label, paced steps, one
// draw, then the outcome and the closing lines.
struct Narrative {
    const char* title;
    const char* label = nullptr;  // before the argument text; nullptr: the line is not read
    Narration steps[4] = {};
    Draw draw = {};
    bool draws_first = false;  // reseed and draw before the steps instead of after
    const char* heading = nullptr;  // after the steps and the draw
    Reading reading = {};           // the drawn value
    bool reading_last = false;      // shown after the bands instead of before
    Band bands[5] = {};
    const char* closing[6] = {};  // printed whatever was drawn
};

// The handler of every row whose data is a Narrative.
void run_narrative(Statement& statement);

// The title, the label with `text` (no line without a label) and the paced steps:
// how every narrated command opens.
void tell_opening(const Narrative& narrative, const char* text);

// Everything after the steps, for a value the caller found itself.
void tell_outcome(const Narrative& narrative, int value);
