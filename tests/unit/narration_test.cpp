/*
 * Checks how a number drawn by a command turns into the text it tells, first on chosen values and
 * then over the whole command table. A band holds from its own start up to the start of the next
 * one, so the first test looks up the values on both sides of such edges through first_line. Other
 * tests pin down the end of a band list and the printed form of a reading. The last one walks
 * kivo_commands(), works out the lowest and highest value each narrative or stat sheet can draw,
 * and hands them to expect_bands_cover.
 */
#include <gtest/gtest.h>

#include <climits>
#include <span>
#include <string>

#include "app/command_table.h"
#include "commands/creative.h"
#include "commands/creators.h"
#include "commands/narration.h"
#include "commands/simulations.h"
#include "commands/tales.h"

namespace {

// What a value draws from a table of bands: the band's first line, "" for none.
std::string first_line(std::span<const Band> bands, int value) {
    // band_for gives null when no band holds the value; turning that into an empty string lets a
    // row fail with a readable difference instead of a null dereference.
    const Band* band = band_for(bands, value);
    return band == nullptr ? "" : band->lines[0];
}

// Each edge of each band, once from below and once from above.
TEST(NarrationBands, EachRowPicksItsBandAtTheEdges) {
    struct Case {
        const char* row;
        // A span lets tables with different numbers of bands share one array of cases.
        std::span<const Band> bands;
        int value;
        const char* expected;
    } cases[] = {
        {"bac", bac_simulation.bands, 0, "❌ Échec... Courage pour la prochaine fois!"},
        {"bac", bac_simulation.bands, 999, "❌ Échec... Courage pour la prochaine fois!"},
        {"bac", bac_simulation.bands, 1000, "✅ BAC OBTENU! Félicitations!"},
        {"bac", bac_simulation.bands, 1199, "✅ BAC OBTENU! Félicitations!"},
        {"bac", bac_simulation.bands, 1200, "🥈 Mention ASSEZ BIEN! Bon travail!"},
        {"bac", bac_simulation.bands, 1399, "🥈 Mention ASSEZ BIEN! Bon travail!"},
        {"bac", bac_simulation.bands, 1400, "🥇 Mention BIEN! Très bon résultat!"},
        {"bac", bac_simulation.bands, 1599, "🥇 Mention BIEN! Très bon résultat!"},
        {"bac", bac_simulation.bands, 1600, "🏆 Mention TRÈS BIEN! Excellent travail!"},
        {"bac", bac_simulation.bands, 2000, "🏆 Mention TRÈS BIEN! Excellent travail!"},
        {"sciences", sciences_simulation.bands, 0, "❌ Expérience ÉCHOUÉE. Révision du protocole nécessaire."},
        {"sciences", sciences_simulation.bands, 40, "❌ Expérience ÉCHOUÉE. Révision du protocole nécessaire."},
        {"sciences", sciences_simulation.bands, 41, "⚠️ Résultats PARTIELS. Nécessite plus d'analyses."},
        {"sciences", sciences_simulation.bands, 70, "⚠️ Résultats PARTIELS. Nécessite plus d'analyses."},
        {"sciences", sciences_simulation.bands, 71, "✅ Expérience RÉUSSIE! Résultats concluants!"},
        {"sciences", sciences_simulation.bands, 99, "✅ Expérience RÉUSSIE! Résultats concluants!"},
        {"clone", clone_simulation.bands, 0, "❌ Échec du clonage. Anomalies génétiques détectées."},
        {"clone", clone_simulation.bands, 60, "❌ Échec du clonage. Anomalies génétiques détectées."},
        {"clone", clone_simulation.bands, 61, "🎉 CLONAGE RÉUSSI! L'animal a été cloné avec succès!"},
        {"clone", clone_simulation.bands, 99, "🎉 CLONAGE RÉUSSI! L'animal a été cloné avec succès!"},
        {"ia", ia_simulation.bands, 60, "🔧 IA basique fonctionnelle."},
        {"ia", ia_simulation.bands, 75, "🔧 IA basique fonctionnelle."},
        {"ia", ia_simulation.bands, 76, "✨ IA avancée opérationnelle!"},
        {"ia", ia_simulation.bands, 90, "✨ IA avancée opérationnelle!"},
        {"ia", ia_simulation.bands, 91, "🌟 IA SUPER-INTELLIGENTE créée!"},
        {"ia", ia_simulation.bands, 99, "🌟 IA SUPER-INTELLIGENTE créée!"},
        {"conscient", conscient_simulation.bands, 0, "🤖 Conscience limitée. Reste au stade d'automate avancé."},
        {"conscient", conscient_simulation.bands, 50, "🤖 Conscience limitée. Reste au stade d'automate avancé."},
        {"conscient", conscient_simulation.bands, 51, "🌅 Conscience partielle émergée."},
        {"conscient", conscient_simulation.bands, 80, "🌅 Conscience partielle émergée."},
        {"conscient", conscient_simulation.bands, 81, "✨ CONSCIENCE PLEINE atteinte!"},
        {"conscient", conscient_simulation.bands, 99, "✨ CONSCIENCE PLEINE atteinte!"},
        {"iawork", iawork_simulation.bands, 0, "🤝 COOPÉRATION: Humains et robots travaillent ensemble!"},
        {"iawork", iawork_simulation.bands, 1, "⚔️ CONFLIT: Tensions entre humains et robots!"},
        {"iawork", iawork_simulation.bands, 2, "🤖 DOMINANCE: Les robots dirigent le monde!"},
        {"quantique", quantum_creation.bands, 0, "🌟 Superposition quantique détectée!"},
        {"quantique", quantum_creation.bands, 1, "🔗 Intrication quantique observée!"},
        {"quantique", quantum_creation.bands, 2, "🌊 Dualité onde-particule manifeste!"},
        {"fairy", fairy_tale.bands, 0, "👑 Le chevalier épousa la princesse!"},
        {"fairy", fairy_tale.bands, 1, "🐉 Le dragon devint l'ami du chevalier!"},
        {"fairy", fairy_tale.bands, 2, "✨ La princesse révéla être une fée!"},
        {"vampire", vampire_tale.bands, 2, "🧪 Il cherche une potion pour redevenir humain!"},
        {"sirene", sirene_tale.bands, 1, "🔱 Le roi des mers intervient!"},
        {"monster", monster_tale.bands, 2, "🔮 Le monstre garde un secret mystique!"},
        {"nombre.pet", pet_stats.bands, 220, "✨ RANG: Rare!"},
        {"nombre.pet", pet_stats.bands, 300, "✨ RANG: Rare!"},
        {"nombre.pet", pet_stats.bands, 301, "🌟 RANG: Épique!"},
        {"nombre.pet", pet_stats.bands, 400, "🌟 RANG: Épique!"},
        {"nombre.pet", pet_stats.bands, 401, "⭐ RANG: Légendaire!"},
        {"nombre.pet", pet_stats.bands, 694, "⭐ RANG: Légendaire!"},
        {"nombre.titan", titan_stats.bands, 21000, "🔥 CLASSE: Titan Légendaire!"},
        {"nombre.titan", titan_stats.bands, 25099, "🔥 CLASSE: Titan Légendaire!"},
        {"nombre.titan", titan_stats.bands, 25100, "🌌 CLASSE: Titan Universel!"},
        {"nombre.titan", titan_stats.bands, 50994, "🌌 CLASSE: Titan Universel!"},
    };
    // The row name and value are added to a failure because many cases expect the same sentence.
    for (const Case& c : cases) EXPECT_EQ(first_line(c.bands, c.value), c.expected) << c.row << " at " << c.value;
}

TEST(NarrationBands, NoBandBelowTheFirstAndNoneAfterAnEmptyOne) {
    // The array has three places but two initialisers, so the third band is zeroed and its first
    // line is null, which is what marks the end of a list.
    const Band bands[3] = {{10, {"low"}}, {20, {"high"}}};
    // 9 is just under the first start, 10, so no band holds it; 10 itself belongs to the first
    // band.
    EXPECT_EQ(band_for(bands, 9), nullptr);
    EXPECT_EQ(first_line(bands, 10), "low");
    EXPECT_EQ(first_line(bands, INT_MAX), "high");  // the empty third band ends the list
}

// print_reading writes to standard output, so the text is captured there and returned for
// comparison.
std::string printed(const Reading& reading, int value) {
    testing::internal::CaptureStdout();
    print_reading(reading, value);
    return testing::internal::GetCapturedStdout();
}

TEST(NarrationReading, ShowsTheValueBetweenItsTexts) {
    EXPECT_EQ(printed({"📈 Taux de réussite: ", "%"}, 40), "📈 Taux de réussite: 40%\n");
    EXPECT_EQ(printed({"Voyage de ", " années"}, 10), "Voyage de 10 années\n");
    // A reading with no texts prints nothing at all, not even the number or a newline.
    EXPECT_EQ(printed({}, 10), "");
    // The grade: hundredths shown with two decimals, ends included.
    EXPECT_EQ(printed(bac_simulation.reading, 0), "Note obtenue: 0.00/20\n");
    // The grade is an integer count of hundredths: 999 is split into 9 and 99, and 0 still shows
    // both decimals as 0.00.
    EXPECT_EQ(printed(bac_simulation.reading, 999), "Note obtenue: 9.99/20\n");
    EXPECT_EQ(printed(bac_simulation.reading, 1599), "Note obtenue: 15.99/20\n");
    EXPECT_EQ(printed(bac_simulation.reading, 2000), "Note obtenue: 20.00/20\n");
}

// Bands out of order, or values of the draw left without a band, would silently
// never tell some outcomes.
void expect_bands_cover(const char* row, std::span<const Band> bands, int lowest, int highest) {
    // Counts the bands in use: it stops at the first one without a line, or at the end of the span
    // when every place is filled.
    std::size_t count = 0;
    while (count < bands.size() && bands[count].lines[0] != nullptr) ++count;
    // Returning here also keeps bands[0] and bands[count - 1] below within the bands in use.
    if (count == 0) return;  // no outcome to choose
    // The first band may start below the lowest draw, but not above it: with a start of 10 and a
    // draw of 9, band_for would return null.
    EXPECT_LE(bands[0].from, lowest) << row << ": the lowest value has no band";
    // Strictly greater, so two bands with the same start are refused as well as bands out of
    // order.
    for (std::size_t k = 1; k < count; ++k) EXPECT_GT(bands[k].from, bands[k - 1].from) << row << " band " << k;
    // The last band must start no higher than the highest draw: with draws from 0 to 99, a start
    // of 99 can still be reached and a start of 100 cannot.
    EXPECT_LE(bands[count - 1].from, highest) << row << ": the top band can never be reached";
}

// Reads the real command table, so a narrative or stat sheet added to it later is checked without
// a new case here.
TEST(NarrationRows, EveryTableRowsBandsGoUpwardsAndCoverItsDraws) {
    bool checked = false;
    for (const Command& row : kivo_commands()) {
        // The handler tells what row.data points to, so each cast is made only after comparing the
        // handler with the function that uses that type.
        if (row.handler == run_narrative) {
            const auto& narrative = *static_cast<const Narrative*>(row.data);
            if (narrative.bands[0].lines[0] != nullptr) {
                // Outcomes need a draw to choose between them; with a modulus of 0 the highest
                // value computed below would fall under the lowest.
                EXPECT_GT(narrative.draw.modulus, 0) << row.name << ": bands without a draw";
            }
            // A draw runs from offset to offset + modulus - 1: an offset of 60 with a modulus of
            // 40 gives 60 to 99.
            expect_bands_cover(row.name, narrative.bands, narrative.draw.offset,
                               narrative.draw.offset + narrative.draw.modulus - 1);
            checked = true;
        } else if (row.handler == run_stat_sheet) {
            // The band follows the exact total of the six draws.
            const auto& sheet = *static_cast<const StatSheet*>(row.data);
            int lowest = 0;
            int highest = 0;
            // The lowest total has every stat at its offset and the highest has every stat at its
            // top value, so the two sums bound all possible totals.
            for (const Stat& stat : sheet.stats) {
                lowest += stat.draw.offset;
                highest += stat.draw.offset + stat.draw.modulus - 1;
            }
            expect_bands_cover(row.name, sheet.bands, lowest, highest);
        }
    }
    // Guards against a loop that matched no narrative and so passed without testing anything.
    EXPECT_TRUE(checked);
}

}  // namespace
