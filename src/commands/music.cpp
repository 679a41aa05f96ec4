/*
 * Answers music theory requests from constant tables: it converts a tempo between two time
 * signatures, describes a named scale, and guesses which scale a list of notes belongs to. The
 * conversion multiplies the tempo by the quotient of two table ratios, the description prints one
 * catalogue row, and the guess scores the notes against each test row and keeps the best. The
 * catalogue and the test rows are separate tables, so a scale added to one is not known to the
 * other. Lookup objects hold the wording for unknown names, which the handlers print through
 * print_missing.
 */
#include "commands/music.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/args.h"
#include "commands/narration.h"
#include "values/expression.h"

namespace {

// ---------------------------------------------------------------- tempo conversion

struct TimeSignature {
    // Compared as exact text, so "6/8" and "3/4" are different entries although their ratios are
    // equal.
    const char* signature;
    // Relative to 4/4, which is 1.0. It must not be zero, because the conversion divides by the
    // source's ratio.
    double ratio;
    const char* description;
};

// Adding a row also means extending SUPPORTED_SIGNATURES, which is written out by hand.
const TimeSignature signatures[] = {
    {"4/4", 1.0, "Temps standard, 4 noires par mesure"},
    {"3/4", 0.75, "Valse, 3 noires par mesure"},
    {"2/4", 0.5, "Marche, 2 noires par mesure"},
    {"6/8", 0.75, "Compound duple, 6 croches par mesure"},
    {"5/4", 1.25, "Temps irrégulier, 5 noires par mesure"},
    {"1/2", 0.25, "Très rapide, 1 blanche par mesure"},
};
constexpr int sig_count = sizeof signatures / sizeof signatures[0];

// Uses the same exact comparison as the loop in handle_rythme_convertir, so the lookup objects and
// the conversion accept the same words.
bool is_time_signature(std::string_view word) {
    for (const TimeSignature& row : signatures) {
        if (word == row.signature) return true;
    }
    return false;
}

const char* const SUPPORTED_SIGNATURES = "Signatures supportées: 4/4, 3/4, 2/4, 6/8, 5/4, 1/2";

// Upper limits, each exclusive, tested in order; the last band has none.
struct TempoBand {
    double below;
    const char* text;
};

// Limits must rise from row to row, since tempo_band returns the first one that exceeds the tempo;
// a smaller limit placed later would not be reached.
const TempoBand tempo_bands[] = {
    {60, "🐌 Tempo très lent (Largo)"},
    {80, "🚶 Tempo lent (Adagio)"},
    {100, "🎵 Tempo modéré (Andante)"},
    {120, "⚡ Tempo vif (Allegro)"},
};
const char* const FASTEST_BAND = "🏃 Tempo rapide (Presto)";

// A tempo equal to a limit belongs to the next band: 59.9 is Largo, 60 is Adagio, and 120 passes
// all the rows and gets the fastest band. Zero and negative tempos fall into the first band.
const char* tempo_band(double bpm) {
    for (const TempoBand& band : tempo_bands) {
        if (bpm < band.below) return band.text;
    }
    return FASTEST_BAND;
}

// ---------------------------------------------------------------- scale catalogue

constexpr int SCALE_NOTES = 8;

// One catalogue row. The two note arrays run in parallel, so index k is the same degree in both,
// and the eighth note repeats the tonic.
struct Gamme {
    const char* nom;
    const char* tonique;
    const char* notes_fr[SCALE_NOTES];
    const char* notes_en[SCALE_NOTES];
    // Shown as text only: the notes are not computed from it, so the arrays and this string must
    // be kept in agreement by hand.
    const char* intervalles;
    const char* caracteristiques;
};

// Seven steps between the eight notes of a row, T being a whole tone and 1/2T a semitone.
const char* const MAJEUR = "T-T-1/2T-T-T-T-1/2T";
const char* const MINEUR = "T-1/2T-T-T-1/2T-T-T";

// Majors first, so a bare tonic finds its major scale.
const Gamme gammes[] = {
    {"Do majeur", "Do", {"Do", "Ré", "Mi", "Fa", "Sol", "La", "Si", "Do"},
     {"C", "D", "E", "F", "G", "A", "B", "C"}, MAJEUR, "Gamme naturelle, joyeuse"},
    {"Ré majeur", "Ré", {"Ré", "Mi", "Fa#", "Sol", "La", "Si", "Do#", "Ré"},
     {"D", "E", "F#", "G", "A", "B", "C#", "D"}, MAJEUR, "2 dièses"},
    {"Mi majeur", "Mi", {"Mi", "Fa#", "Sol#", "La", "Si", "Do#", "Ré#", "Mi"},
     {"E", "F#", "G#", "A", "B", "C#", "D#", "E"}, MAJEUR, "4 dièses"},
    {"Fa majeur", "Fa", {"Fa", "Sol", "La", "Sib", "Do", "Ré", "Mi", "Fa"},
     {"F", "G", "A", "Bb", "C", "D", "E", "F"}, MAJEUR, "1 bémol"},
    {"Sol majeur", "Sol", {"Sol", "La", "Si", "Do", "Ré", "Mi", "Fa#", "Sol"},
     {"G", "A", "B", "C", "D", "E", "F#", "G"}, MAJEUR, "1 dièse"},
    {"La majeur", "La", {"La", "Si", "Do#", "Ré", "Mi", "Fa#", "Sol#", "La"},
     {"A", "B", "C#", "D", "E", "F#", "G#", "A"}, MAJEUR, "3 dièses"},
    {"Si majeur", "Si", {"Si", "Do#", "Ré#", "Mi", "Fa#", "Sol#", "La#", "Si"},
     {"B", "C#", "D#", "E", "F#", "G#", "A#", "B"}, MAJEUR, "5 dièses"},
    {"La mineur", "La", {"La", "Si", "Do", "Ré", "Mi", "Fa", "Sol", "La"},
     {"A", "B", "C", "D", "E", "F", "G", "A"}, MINEUR, "Gamme mineure naturelle, mélancolique"},
    {"Do mineur", "Do", {"Do", "Ré", "Mib", "Fa", "Sol", "Lab", "Sib", "Do"},
     {"C", "D", "Eb", "F", "G", "Ab", "Bb", "C"}, MINEUR, "3 bémols"},
    {"Ré mineur", "Ré", {"Ré", "Mi", "Fa", "Sol", "La", "Sib", "Do", "Ré"},
     {"D", "E", "F", "G", "A", "Bb", "C", "D"}, MINEUR, "1 bémol"},
    {"Mi mineur", "Mi", {"Mi", "Fa#", "Sol", "La", "Si", "Do", "Ré", "Mi"},
     {"E", "F#", "G", "A", "B", "C", "D", "E"}, MINEUR, "1 dièse"},
    {"Sol mineur", "Sol", {"Sol", "La", "Sib", "Do", "Ré", "Mib", "Fa", "Sol"},
     {"G", "A", "Bb", "C", "D", "Eb", "F", "G"}, MINEUR, "2 bémols"},
};
constexpr int gamme_count = sizeof gammes / sizeof gammes[0];

// Matches the full name or the tonic, in table order. "la" returns La majeur, because that row
// comes before La mineur, which needs its full name. Only ASCII letters are folded, so the É of
// "RÉ" does not match the é of "Ré". Letter names such as "C" are not searched. The result points
// into the constant table, or is nullptr when no row matches.
const Gamme* find_scale(const char* requested) {
    for (const Gamme& gamme : gammes) {
        if (equal_ignoring_ascii_case(gamme.nom, requested) || equal_ignoring_ascii_case(gamme.tonique, requested)) {
            return &gamme;
        }
    }
    return nullptr;
}

// The not-found message lists only the first rows and counts the others.
constexpr int LISTED_SCALES = 8;

// Indexed like the note arrays of Gamme: entry k names the degree of note k.
const char* const degres[SCALE_NOTES] = {
    "I (Tonique)",   "II (Sus-tonique)", "III (Médiante)",  "IV (Sous-dominante)",
    "V (Dominante)", "VI (Sus-dominante)", "VII (Sensible)", "VIII (Octave)",
};

// The array parameter is really a pointer, so its size is not checked: the caller must pass
// SCALE_NOTES entries, none of them null.
void print_joined(const char* heading, const char* const notes[SCALE_NOTES]) {
    std::printf("%s", heading);
    for (int k = 0; k < SCALE_NOTES; ++k) {
        if (k > 0) std::printf(" - ");
        std::printf("%s", notes[k]);
    }
    std::printf("\n");
}

// ---------------------------------------------------------------- scale identification

struct GammeTest {
    const char* nom;
    // Unlike in Gamme, a row holds one notation only; the other notation has its own row under the
    // same name.
    const char* pattern_notes[SCALE_NOTES];
};

// Each scale once in French names and once in letters. A major scale comes before
// its relative minor, which holds the same notes and so can never score higher.
const GammeTest gammes_test[] = {
    {"Do majeur", {"Do", "Ré", "Mi", "Fa", "Sol", "La", "Si", "Do"}},
    {"Do majeur", {"C", "D", "E", "F", "G", "A", "B", "C"}},
    {"La mineur", {"La", "Si", "Do", "Ré", "Mi", "Fa", "Sol", "La"}},
    {"La mineur", {"A", "B", "C", "D", "E", "F", "G", "A"}},
    {"Sol majeur", {"Sol", "La", "Si", "Do", "Ré", "Mi", "Fa#", "Sol"}},
    {"Sol majeur", {"G", "A", "B", "C", "D", "E", "F#", "G"}},
    {"Ré majeur", {"Ré", "Mi", "Fa#", "Sol", "La", "Si", "Do#", "Ré"}},
    {"Ré majeur", {"D", "E", "F#", "G", "A", "B", "C#", "D"}},
};
constexpr int gamme_test_count = sizeof gammes_test / sizeof gammes_test[0];

// Notes after the twelfth are ignored, and they do not count in the match rate either.
constexpr int MAX_NOTES = 12;
constexpr int MIN_NOTES = 3;
// Share of the notes that must match. With 3 notes the limit is 1.8, so 2 must match; with 7 it is
// 4.2, so 5 must.
constexpr double IDENTIFICATION_THRESHOLD = 0.6;
constexpr int CANDIDATES_LISTED = 3;

// Each note counts at most once per row: it stops at the first pattern note it matches.
int score_row(const GammeTest& row, char* const notes[], int note_count) {
    // Counts the user's notes, not the degrees covered, so "Do, Do, Do" scores 3. Notations do not
    // mix within a row: "Do, E, G" scores 1 in the French row of Do majeur and 2 in its letter
    // row.
    int confidence = 0;
    for (int n = 0; n < note_count; ++n) {
        for (const char* pattern : row.pattern_notes) {
            if (equal_ignoring_ascii_case(notes[n], pattern)) {
                ++confidence;
                break;
            }
        }
    }
    return confidence;
}

// Of equal scores the lowest row wins.
int best_row(const int confidence[]) {
    // Starting from row 0 and replacing only on a strictly higher score gives the order of
    // gammes_test its role as tie-breaker.
    int best = 0;
    for (int row = 1; row < gamme_test_count; ++row) {
        if (confidence[row] > confidence[best]) best = row;
    }
    return best;
}

// The scale commands' text, without its quotes, shown under their heading; nullptr
// after the missing-parenthesis message. Untrimmed: a blank before the opening quote
// keeps the quotes.
char* scale_request(Statement& statement, const char* title, const char* label) {
    char* text = statement.arguments();
    if (text == nullptr) return nullptr;
    strip_quotes_raw(text);
    std::printf("%s\n", title);
    std::printf("%s: %s\n", label, text);
    return text;
}

// A percentage: 5 of 7 notes give 71.4 once printed. The count must not be zero, which the
// MIN_NOTES check ensures before any call.
float match_rate(int confidence, int note_count) {
    return static_cast<float>(confidence) / static_cast<float>(note_count) * 100.0f;
}

}  // namespace

// Defined outside the anonymous namespace because music.h declares it extern. Holds the test for a
// known word, the message for an unknown one, and the mark that print_missing puts in front.
const Lookup source_signature_lookup{
    is_time_signature, [](std::string_view word) { return "Signature source '" + std::string(word) + "' non supportée"; },
    "⚠️ "};
const Lookup target_signature_lookup{
    is_time_signature, [](std::string_view word) { return "Signature cible '" + std::string(word) + "' non supportée"; },
    "⚠️ "};
// The word is copied into a std::string first, because find_scale needs a terminated text and a
// string_view does not promise one.
const Lookup scale_lookup{[](std::string_view word) { return find_scale(std::string(word).c_str()) != nullptr; },
                          [](std::string_view word) { return "Gamme '" + std::string(word) + "' non trouvée"; }, "❌ "};

void handle_rythme_convertir(Statement& statement) {
    char* args = statement.titled_arguments("🎵 CONVERTISSEUR RYTHMIQUE KIVO 🎵");
    auto [bpm_str, sig_source, sig_cible] =
        statement.pieces_in<3>(args);
    if (bpm_str == nullptr) return;
    trim(bpm_str);
    strip_quotes_trimmed(sig_source);
    strip_quotes_trimmed(sig_cible);
    int bpm_original = numeric_argument(statement.state, bpm_str);

    std::printf("Conversion rythmique: %s → %s\n", sig_source, sig_cible);
    std::printf("BPM original (%s): %d\n", sig_source, bpm_original);

    // These zeros stand until a matching row is found. The two flags must be checked before the
    // division, which would otherwise use a zero source ratio.
    double ratio_source = 0;
    double ratio_cible = 0;
    bool found_source = false;
    bool found_cible = false;
    for (int i = 0; i < sig_count; ++i) {
        const TimeSignature& row = signatures[i];
        // Both tests run on every row, so a row can be source and target at once.
        if (std::strcmp(row.signature, sig_source) == 0) {
            ratio_source = row.ratio;
            found_source = true;
            std::printf("Signature source: %s - %s\n", sig_source, row.description);
        }
        // Not an else branch: converting 4/4 to 4/4 needs both matches from one row. Descriptions
        // come out in table order, so from 3/4 to 4/4 the target is described first.
        if (std::strcmp(row.signature, sig_cible) == 0) {
            ratio_cible = row.ratio;
            found_cible = true;
            std::printf("Signature cible: %s - %s\n", sig_cible, row.description);
        }
    }
    // The source is checked first, so when both signatures are unknown only the source is
    // reported.
    if (!found_source) {
        print_missing(source_signature_lookup, sig_source);
        std::printf("%s\n", SUPPORTED_SIGNATURES);
        return;
    }
    if (!found_cible) {
        print_missing(target_signature_lookup, sig_cible);
        std::printf("%s\n", SUPPORTED_SIGNATURES);
        return;
    }

    double factor = ratio_cible / ratio_source;
    double bpm_converti = bpm_original * factor;
    std::printf("\n📊 RÉSULTAT DE LA CONVERSION:\n");
    std::printf("BPM original (%s): %d\n", sig_source, bpm_original);
    std::printf("BPM converti (%s): %.1f\n", sig_cible, bpm_converti);
    std::printf("Facteur de conversion: %.3f\n", factor);
    std::printf("%s\n", tempo_band(bpm_converti));
    std::printf("🎼 Conversion rythmique terminée!\n");
}

void handle_renvoie_gamme(Statement& statement) {
    char* requested = scale_request(statement, "🎼 GAMME MUSICALE KIVO 🎼", "Gamme demandée");
    if (requested == nullptr) return;

    // The quotes are already gone from the requested text, as the comparison needs; the row found
    // supplies everything printed below.
    const Gamme* found = find_scale(requested);
    if (found == nullptr) {
        print_missing(scale_lookup, requested);
        std::printf("💡 Gammes disponibles:\n");
        // Reads the first LISTED_SCALES rows without checking the table's length, so the catalogue
        // must not shrink below eight. With its twelve rows, the line after the loop announces 4
        // others.
        for (int row = 0; row < LISTED_SCALES; ++row) std::printf("   - %s\n", gammes[row].nom);
        std::printf("   ... et %d autres\n", gamme_count - LISTED_SCALES);
        return;
    }

    std::printf("\n📊 GAMME TROUVÉE:\n");
    std::printf("Nom: %s\n", found->nom);
    std::printf("Tonique: %s\n", found->tonique);
    std::printf("Caractéristiques: %s\n", found->caracteristiques);
    std::printf("Structure d'intervalles: %s\n", found->intervalles);
    std::printf("\n🎼 NOTES DE LA GAMME:\n");
    print_joined("Notation française: ", found->notes_fr);
    print_joined("Notation internationale: ", found->notes_en);
    std::printf("\n🎹 DEGRÉS DE LA GAMME:\n");
    for (int k = 0; k < SCALE_NOTES; ++k) {
        std::printf("%s: %s (%s)\n", degres[k], found->notes_fr[k], found->notes_en[k]);
    }
    std::printf("\n✅ Gamme analysée avec succès!\n");
}

// Splits the text into notes, scores them against each row of gammes_test, then names the best
// scale or lists the closest ones. "Do, Mi, Sol, Fa#" scores 3 for Do majeur but 4 for Sol majeur,
// so the latter is reported with 4/4 notes and 100.0%.
void handle_obtenir_gamme(Statement& statement) {
    char* text = scale_request(statement, "🎼 IDENTIFICATION DE GAMME KIVO 🎼", "Notes analysées");
    if (text == nullptr) return;

    // Cutting the list would split a note in two and score a name nobody wrote.
    if (!statement.fits(0, text)) return;

    // Commas and blanks both separate; a run of them is one separator. Cut in place:
    // the text is not shown again.
    char* notes[MAX_NOTES];
    int note_count = 0;
    char* cursor = text;
    while (note_count < MAX_NOTES) {
        // Skips the whole run of separators, so "Do, Mi,,Sol" gives three notes and no empty one.
        // Leading separators vanish the same way, and trailing ones lead to the break below.
        cursor += std::strspn(cursor, ", ");
        if (*cursor == '\0') break;
        char* token = cursor;
        cursor += std::strcspn(cursor, ", ");
        // Ends the note and steps past its separator. At the end of the text the cursor stays on
        // the terminator, so the next pass stops there instead of reading beyond it.
        if (*cursor != '\0') *cursor++ = '\0';
        trim(token);
        // Points into the statement's text, without a copy; that text must stay in place until the
        // scores are computed.
        notes[note_count++] = token;
    }

    if (note_count < MIN_NOTES) {
        std::printf("❌ Pas assez de notes pour identifier une gamme (minimum %d)\n", MIN_NOTES);
        return;
    }
    std::printf("Notes détectées (%d): ", note_count);
    for (int n = 0; n < note_count; ++n) {
        if (n > 0) std::printf(", ");
        std::printf("%s", notes[n]);
    }
    std::printf("\n");

    int confidence[gamme_test_count];
    for (int row = 0; row < gamme_test_count; ++row) {
        confidence[row] = score_row(gammes_test[row], notes, note_count);
    }
    int best_match = best_row(confidence);

    std::printf("\n🎯 RÉSULTAT DE L'IDENTIFICATION:\n");
    // The int score is compared with a double product, so the limit is not rounded down: for 4
    // notes it is 2.4 and a score of 2 is not enough.
    if (confidence[best_match] >= note_count * IDENTIFICATION_THRESHOLD) {
        const char* nom = gammes_test[best_match].nom;
        std::printf("Gamme identifiée: %s\n", nom);
        std::printf("Confiance: %d/%d notes correspondent (%.1f%%)\n", confidence[best_match], note_count,
                    match_rate(confidence[best_match], note_count));
        // The type is read from the name itself, so a major row of gammes_test must contain
        // "majeur" in lower case; any other name is reported as minor.
        if (std::strstr(nom, "majeur") != nullptr) {
            std::printf("Type: Gamme majeure (sonorité joyeuse)\n");
        } else {
            std::printf("Type: Gamme mineure (sonorité mélancolique)\n");
        }
    } else {
        std::printf("❓ Gamme non identifiée avec certitude\n");
        std::printf("Meilleures correspondances:\n");
        for (int pass = 1; pass <= CANDIDATES_LISTED; ++pass) {
            int max_idx = best_row(confidence);
            // A row without a matching note is no candidate: fewer than three lines may appear, or
            // none when no note is known.
            if (confidence[max_idx] > 0) {
                std::printf("   %d. %s (%.1f%% correspondance)\n", pass, gammes_test[max_idx].nom,
                            match_rate(confidence[max_idx], note_count));
            }
            // Listed rows drop out, so the next pass finds the runner-up.
            confidence[max_idx] = -1;
        }
    }
    std::printf("\n✅ Analyse musicale terminée!\n");
}
