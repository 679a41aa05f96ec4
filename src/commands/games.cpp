/*
 * Runs the random draws, the keyboard games and the printed starting boards. A handler that uses
 * its arguments reads and checks them before printing its title, so a refused statement shows no
 * half-drawn game. Those that draw call reseed_random once, then reduce draw_random with a modulus
 * that must not be zero. The games that wait for the player go through read_answer, which flushes
 * the prompt first. No state outlives a command: grids, texts and secret numbers are locals.
 */
#include "commands/games.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/args.h"
#include "base/numbers.h"
#include "base/platform.h"
#include "values/expression.h"

namespace {


// Reads one answer line; the prompt must be visible before the wait.
bool read_answer(std::string& answer) {
    flush_output();
    return read_line(answer);
}

// The size of a die or a grid: "true", or any value below 2, gives `fallback`.
// False after the missing-parenthesis message.
bool size_argument(Statement& statement, int fallback, int& size) {
    char* args = statement.arguments();
    if (args == nullptr) return false;
    // Trimmed first so that a "true" with blanks around it still matches the exact comparison
    // below.
    trim(args);
    size = fallback;
    if (std::strcmp(args, "true") != 0) {
        size = numeric_argument(statement.state, args);
        // Zero, negative values and 1 all end here: with a fallback of 6, an argument of 1 gives
        // 6. Callers can therefore divide by the size, provided their fallback is itself at least
        // 2.
        if (size < 2) size = fallback;
    }
    return true;
}

}  // namespace

void handle_nombre_random(Statement& statement) {
    auto [args, max_text] = statement.pieces<2>();
    if (args == nullptr) return;
    int min = numeric_argument(statement.state, args);
    int max = numeric_argument(statement.state, max_text);
    // The modulus below needs a span other than zero, and bounds of 5 and 4 would give 4 - 5 + 1 =
    // 0. The rule must therefore be applied before the span is used.
    if (statement.breaks_rule({static_cast<double>(min), static_cast<double>(max)})) return;
    // The span of two far-apart bounds exceeds int, so the whole draw is done in 64 bits.
    std::int64_t span = static_cast<std::int64_t>(max) - min + 1;
    reseed_random();
    // With bounds -2 and 3 the span is 6; a draw of 17 leaves 5, and -2 + 5 gives 3, the upper
    // bound. The result lies between two int bounds, so the cast back to int loses nothing.
    std::int64_t random_num = min + draw_random() % span;
    std::printf("Nombre aléatoire: %d\n", static_cast<int>(random_num));
}

void handle_random_txt(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::vector<char*> pieces = comma_list(args);
    // An empty list leaves here, so the loop stores at least one text or returns, and count cannot
    // be zero in the modulus below.
    if (statement.empty_list(pieces)) return;
    char texts[RANDOM_TEXT_SLOTS][RANDOM_TEXT_SIZE];
    int count = 0;
    for (char* piece : pieces) {
        // Stops before the next text is measured or stored: with twelve texts, the last two are
        // ignored whatever their length, and the draw picks an index from 0 to 9.
        if (count == RANDOM_TEXT_SLOTS) break;
        strip_quotes_trimmed(piece);
        // One refused text ends the whole command without a draw, even when earlier texts were
        // already copied.
        if (!statement.fits(0, piece)) return;
        copy_field(texts[count], RANDOM_TEXT_SIZE, piece);
        ++count;
    }
    reseed_random();
    int random_index = draw_random() % count;
    std::printf("Texte aléatoire: %s\n", texts[random_index]);
}

// The expected answer loses its quotes and outer blanks, then must equal the typed line byte for
// byte, so "paris" does not match "Paris".
void handle_quizz(Statement& statement) {
    auto [args, answer] = statement.pieces<2>();
    if (args == nullptr) return;
    char* question = strip_quotes_trimmed(args);
    strip_quotes_trimmed(answer);
    std::printf("🎯 QUIZ KIVO 🎯\n");
    std::printf("Question: %s\n", question);
    std::printf("Votre réponse: ");
    // The typed line is compared whole: a long line is one answer, never a prefix
    // that matches while its tail spills into the next read.
    std::string user_answer;
    // When no line can be read, the command ends with neither verdict and the expected answer is
    // not shown.
    if (!read_answer(user_answer)) return;
    if (user_answer == answer) {
        std::printf("🎉 Correct! Bonne réponse!\n");
    } else {
        std::printf("❌ Incorrect! La bonne réponse était: %s\n", answer);
    }
}

void handle_dice(Statement& statement) {
    int faces = 0;
    if (!size_argument(statement, 6, faces)) return;
    std::printf("🎲 JEU DE DÉS KIVO 🎲\n");
    std::printf("Lancement du dé à %d faces...\n", faces);
    reseed_random();
    // The remainder runs from 0 to faces - 1, hence the + 1: with 6 faces, a draw of 17 leaves 5
    // and shows 6. As faces is at least 2, the highest and lowest results are always distinct and
    // the two messages below cannot compete.
    int result = draw_random() % faces + 1;
    std::printf("🎯 Résultat: %d\n", result);
    if (result == faces) {
        std::printf("🌟 Félicitations! Vous avez obtenu le maximum!\n");
    } else if (result == 1) {
        std::printf("😅 Oops! Le minimum...\n");
    } else {
        std::printf("✨ Bon lancer!\n");
    }
}

void handle_rock_leaf(Statement&) {
    // Entry 0 is the blank name for an invalid choice, which keeps choices[player] within the
    // table for every value left after the range check.
    static const char* const choices[] = {"", "Pierre 🪨", "Feuille 📄", "Ciseau ✂️"};
    std::printf("🪨📄✂️ PIERRE-FEUILLE-CISEAU KIVO ✂️📄🪨\n");
    std::printf("Choisissez: 1=Pierre, 2=Feuille, 3=Ciseau\n");
    std::printf("Votre choix: ");
    std::string choice;
    if (!read_answer(choice)) return;
    int player = saturating_decimal(choice.c_str());
    // A number outside the table plays like a non-number: no name, and a loss.
    if (player < 0 || player > 3) player = 0;
    reseed_random();
    int kivo_choice = draw_random() % 3 + 1;
    std::printf("Vous: %s\n", choices[player]);
    std::printf("Kivo: %s\n", choices[kivo_choice]);
    // kivo_choice runs from 1 to 3, so a player value of 0 matches neither the tie nor a winning
    // pair and falls through to the last branch.
    if (kivo_choice == player) {
        std::printf("🤝 Égalité!\n");
    } else if ((player == 1 && kivo_choice == 3) || (player == 2 && kivo_choice == 1) ||
               (player == 3 && kivo_choice == 2)) {
        std::printf("🎉 Vous gagnez!\n");
    } else {
        std::printf("🤖 Kivo gagne!\n");
    }
}

void handle_devine_number(Statement& statement) {
    constexpr int tries = 7;
    constexpr int largest = 100;
    // The arguments are not used; the call only makes a statement without them stop before the
    // game starts.
    if (statement.arguments() == nullptr) return;
    std::printf("🔢 DEVINE LE NOMBRE KIVO 🔢\n");
    reseed_random();
    // The number stays fixed for all the tries. A draw of 250 leaves 50 and gives 51; a guess of
    // 40 is then answered "Plus grand" and 60 "Plus petit".
    int number = draw_random() % largest + 1;
    std::printf("J'ai choisi un nombre entre 1 et %d!\n", largest);
    std::printf("Vous avez %d essais. Bonne chance!\n", tries);
    for (int i = 1; i <= tries; ++i) {
        std::printf("Essai %d/%d: ", i, tries);
        std::string guess_str;
        // At the end of input the try is spent and the next prompt follows on the same line.
        if (!read_answer(guess_str)) continue;
        int guess = saturating_decimal(guess_str.c_str());
        if (guess == number) {
            std::printf("🎉 Bravo! Vous avez trouvé le nombre %d!\n", number);
            return;
        }
        if (guess < number) {
            std::printf("📈 Plus grand!\n");
        } else {
            std::printf("📉 Plus petit!\n");
        }
    }
    // Reached only when no try matched, since a correct guess returns from inside the loop.
    std::printf("💀 Perdu! Le nombre était %d\n", number);
}

void handle_puissance4(Statement&) {
    constexpr int rows = 6;
    constexpr int columns = 7;
    char grid[rows][columns];
    // sizeof covers all 42 cells because grid is a true array here; on a pointer it would give the
    // pointer's size.
    std::memset(grid, '.', sizeof grid);
    std::printf("🔴🟡 PUISSANCE 4 KIVO 🟡🔴\n");
    std::printf("Créez votre propre jeu de Puissance 4!\n");
    std::printf("Grille %dx%d initialisée:\n", columns, rows);
    std::printf("|");
    for (int c = 1; c <= columns; ++c) std::printf("%d|", c);
    std::printf("\n");
    for (int r = 0; r < rows; ++r) {
        std::printf("|");
        // Each cell takes one character and a bar, the same width as a one-digit column number,
        // which keeps the rows aligned with the header. Ten columns or more would break this.
        for (int c = 0; c < columns; ++c) std::printf("%c|", grid[r][c]);
        std::printf("\n");
    }
    std::printf("🎮 Votre jeu de Puissance 4 est prêt!\n");
    std::printf("Ajoutez votre logique de jeu avec les autres fonctions Kivo!\n");
}

void handle_pendu(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    const char* word = strip_quotes_trimmed(args);
    if (!statement.fits(0, word)) {
        return;
    }
    std::printf("🎪 JEU DU PENDU KIVO 🎪\n");
    std::printf("Mot à deviner: ");
    // One mark per byte: a two-byte letter such as é shows two.
    for (std::size_t k = 0, length = std::strlen(word); k < length; ++k) std::printf("_ ");
    std::printf("\n");
    std::printf("💀 Essais restants: 6\n");
    std::printf("🎯 Devinez le mot: %s\n", word);
    std::printf("🎮 Votre jeu du pendu est prêt!\n");
}

void handle_worldgame(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::printf("🧩 JEU DE MOTS RÉFLÉCHIS KIVO 🧩\n");
    std::printf("Créez votre propre jeu de mots!\n");
    // Printed as arguments() returned it: unlike handle_pendu, no quotes are stripped here.
    std::printf("Mots disponibles: %s\n", args);
    std::printf("🎮 Votre jeu de mots est prêt!\n");
}

void handle_snake(Statement&) {
    constexpr int rows = 10;
    constexpr int columns = 20;
    std::printf("🐍 SNAKE KIVO 🐍\n");
    std::printf("Créez votre propre jeu Snake!\n");
    std::printf("Grille %dx%d:\n", columns, rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            char cell = ' ';
            // The border is tested first and wins over the pieces. The head (5,10), the body to
            // its left (5,9) and the food (3,15) must stay within rows 1 to 8 and columns 1 to 18,
            // or a wall would replace them.
            if (r == 0 || r == rows - 1 || c == 0 || c == columns - 1) {
                cell = '#';
            } else if (r == 5 && c == 10) {
                cell = 'O';
            } else if (r == 5 && c == 9) {
                cell = 'o';
            } else if (r == 3 && c == 15) {
                cell = '*';
            }
            std::putchar(cell);
        }
        std::printf("\n");
    }
    std::printf("🎮 Votre jeu Snake est prêt!\n");
    std::printf("O = Tête, o = Corps, * = Nourriture, # = Mur\n");
}

void handle_tictac(Statement&) {
    static const char* const board[] = {
        "❌⭕ TIC TAC TOE KIVO ⭕❌", "Grille 3x3:", " 1 | 2 | 3 ", "-----------", " 4 | 5 | 6 ", "-----------",
        " 7 | 8 | 9 ", "🎮 Votre jeu Tic Tac Toe est prêt!", "Utilisez les numéros 1-9 pour jouer!",
    };
    for (const char* line : board) std::printf("%s\n", line);
}

void handle_memory(Statement& statement) {
    int size = 0;
    if (!size_argument(statement, 4, size)) return;
    // The rule sees the size after the fallback, so the default of 4 is checked like a typed
    // value. This must come before the loops, whose output grows with the square of the size.
    if (statement.breaks_rule({static_cast<double>(size)})) {
        return;
    }
    std::printf("🧠 JEU DE MEMORY KIVO 🧠\n");
    std::printf("Grille %dx%d:\n", size, size);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) std::printf("? ");
        std::printf("\n");
    }
    std::printf("🎮 Votre jeu Memory est prêt!\n");
    std::printf("Trouvez les paires cachées!\n");
}
