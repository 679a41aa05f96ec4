/*
 * Plays scripted narratives from constant data: a title, timed steps, then an outcome chosen by a
 * random number. run_narrative takes the script from the statement, draws the value before or
 * after the opening as the script asks, and passes it to tell_outcome. The smaller printing
 * functions treat a null text as the end of a list or as an absent part, so a script leaves out
 * what it does not need.
 */
#include "commands/narration.h"

#include <cstdio>
#include <string>

#include "base/platform.h"
#include "interp/command.h"

void print_line(const char* text) {
    std::printf("%s\n", text);
}

void print_missing(const Lookup& lookup, const char* word) {
    std::printf("%s%s\n", lookup.mark, lookup.missing(word).c_str());
}

// Each text is shown before its pause. The first null text ends the script, so steps placed after
// a gap are not told.
void narrate(std::span<const Narration> steps) {
    for (const Narration& step : steps) {
        if (step.text == nullptr) break;
        print_line(step.text);
        pause_microseconds(step.pause);
    }
}

void print_lines(std::span<const char* const> lines) {
    for (const char* line : lines) {
        if (line == nullptr) break;
        print_line(line);
    }
}

// A null before means that there is no reading. With hundredths set, 1250 is shown as 12.50;
// otherwise the int is printed as it is.
void print_reading(const Reading& reading, int value) {
    if (reading.before == nullptr) return;
    if (reading.hundredths) {
        // Single precision, as the grade has always been computed.
        const float shown = static_cast<float>(value) / 100.0f;
        std::printf("%s%.2f%s\n", reading.before, static_cast<double>(shown), reading.after);
    } else {
        std::printf("%s%d%s\n", reading.before, value, reading.after);
    }
}

// Modulus 0 means no draw, and returning early also avoids a division by zero. With modulus 6 and
// offset 1, a random 10 gives 10 % 6 + 1 = 5.
int draw_value(const Draw& draw) {
    if (draw.modulus == 0) return 0;
    return draw_random() % draw.modulus + draw.offset;
}

// Bands must be sorted by rising from. With bands from 0, 10 and 15, a value of 12 gets the
// second; a value below the first band gets nullptr. A band without a first line ends the table.
const Band* band_for(std::span<const Band> bands, int value) {
    const Band* found = nullptr;
    for (const Band& band : bands) {
        if (band.lines[0] == nullptr || band.from > value) break;
        found = &band;
    }
    return found;
}

void print_band(std::span<const Band> bands, int value) {
    const Band* band = band_for(bands, value);
    if (band == nullptr) return;
    print_reading(band->heading, value);
    print_lines(band->lines);
}

void tell_outcome(const Narrative& narrative, int value) {
    if (narrative.heading != nullptr) print_line(narrative.heading);
    if (!narrative.reading_last) print_reading(narrative.reading, value);
    print_band(narrative.bands, value);
    if (narrative.reading_last) print_reading(narrative.reading, value);
    print_lines(narrative.closing);
}

namespace {

// Reseeds once per narrative, and not at all when there is nothing to draw; draw_value itself
// leaves the seed alone.
int reseed_and_draw(const Draw& draw) {
    if (draw.modulus == 0) return 0;
    reseed_random();
    return draw_value(draw);
}

}  // namespace

// The text may be null only if the label is, since it is printed only after a label.
void tell_opening(const Narrative& narrative, const char* text) {
    print_line(narrative.title);
    if (narrative.label != nullptr) std::printf("%s%s\n", narrative.label, text);
    narrate(narrative.steps);
}

// The label decides whether an argument is required: without one, argument stays null and
// tell_opening does not use it. A missing argument stops the narrative before its title.
void run_narrative(Statement& statement) {
    const Narrative& narrative = statement.data<Narrative>();
    const char* argument = nullptr;
    if (narrative.label != nullptr) {
        argument = statement.arguments();
        if (argument == nullptr) return;
    }
    // Drawing prints nothing, so drawing before the title is drawing before the steps.
    int value = 0;
    if (narrative.draws_first) value = reseed_and_draw(narrative.draw);
    tell_opening(narrative, argument);
    if (!narrative.draws_first) value = reseed_and_draw(narrative.draw);
    tell_outcome(narrative, value);
}
