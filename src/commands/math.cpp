#include "commands/math.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/args.h"
#include "base/numbers.h"
#include "values/expression.h"

namespace {

constexpr int MEDIAN_MAX_VALUES = 50;

// 2π to five decimals: the circumference shown to pupils is computed with this factor.
constexpr double CIRCLE_FACTOR = 6.28318;

}  // namespace

// The list commands print their title first, so the evaluator's messages follow it.
void handle_math_median(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::printf("📊 CALCUL DE MÉDIANE KIVO 📊\n");
    std::vector<char*> pieces = comma_list(args);
    if (pieces.empty()) {
        kivo_error("Aucun nombre fourni pour le calcul de médiane");
        return;
    }

    double numbers[MEDIAN_MAX_VALUES];
    int count = 0;
    // Pieces past the limit are not evaluated at all, so they print nothing.
    for (char* piece : pieces) {
        if (count == MEDIAN_MAX_VALUES) break;
        numbers[count++] = static_cast<double>(numeric_argument(statement.state, piece));
    }

    for (int pass = 0; pass < count - 1; ++pass) {
        for (int k = 0; k < count - 1 - pass; ++k) {
            if (numbers[k] > numbers[k + 1]) {
                double swap = numbers[k];
                numbers[k] = numbers[k + 1];
                numbers[k + 1] = swap;
            }
        }
    }
    double median = count % 2 == 1 ? numbers[count / 2]
                                   : (numbers[count / 2] + numbers[count / 2 - 1]) * 0.5;

    std::printf("Nombres triés: ");
    for (int k = 0; k < count; ++k) std::printf("%.2f ", numbers[k]);
    std::printf("\n");
    std::printf("Médiane calculée: %.2f\n", median);
}

void handle_math_moyenne(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::printf("📊 CALCUL DE MOYENNE KIVO 📊\n");
    std::vector<char*> pieces = comma_list(args);
    if (pieces.empty()) {
        kivo_error("Aucun nombre fourni pour le calcul de moyenne");
        return;
    }

    double sum = 0;
    int count = 0;
    for (char* piece : pieces) {
        sum += static_cast<double>(numeric_argument(statement.state, piece));
        ++count;
    }
    std::printf("Nombres: %d valeurs\n", count);
    std::printf("Somme: %.2f\n", sum);
    std::printf("Moyenne calculée: %.2f / %d = %.2f\n", sum, count, sum / count);
}

// The single-number commands evaluate first and print their title afterwards;
// the whole argument text, commas included, is one expression.
void handle_math_cube(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int number = numeric_argument(statement.state, args);
    int result = wrapping_multiply(wrapping_multiply(number, number), number);
    std::printf("🔢 CALCUL AU CUBE KIVO 🔢\n");
    std::printf("%d³ = %d\n", number, result);
}

void handle_math_carre(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int number = numeric_argument(statement.state, args);
    int result = wrapping_multiply(number, number);
    std::printf("🔢 CALCUL AU CARRÉ KIVO 🔢\n");
    std::printf("%d² = %d\n", number, result);
}

void handle_math_racine(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int number = numeric_argument(statement.state, args);
    if (number < 0) {
        kivo_error("Impossible de calculer la racine d'un nombre négatif");
        return;
    }
    double result = std::sqrt(static_cast<double>(number));
    std::printf("🔢 CALCUL DE RACINE KIVO 🔢\n");
    std::printf("√%d ≈ %.2f\n", number, result);
}

void handle_math_degres(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    int rayon = numeric_argument(statement.state, args);
    double circonference = static_cast<double>(rayon) * CIRCLE_FACTOR;
    std::printf("🔄 CALCUL DE DEGRÉS KIVO 🔄\n");
    std::printf("Cercle de rayon %d:\n", rayon);
    std::printf("Circonférence: %.2f\n", circonference);
    std::printf("360° = %.2f unités\n", circonference);
}

// a / b = c / d, solved for d.
void handle_thales(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::printf("📐 THÉORÈME DE THALÈS KIVO 📐\n");
    char* pieces[3];
    if (!statement.split(args, pieces, "trois arguments: a, b, c")) return;
    char* rest = pieces[1];
    char* c_text = pieces[2];
    // All three are evaluated before a zero a is refused, so their messages all show.
    double a = static_cast<double>(numeric_argument(statement.state, args));
    double b = static_cast<double>(numeric_argument(statement.state, rest));
    double c = static_cast<double>(numeric_argument(statement.state, c_text));
    if (a == 0) {
        kivo_error("Division par zéro: a ne peut pas être 0");
        return;
    }
    // b = 0 is accepted: the check ratio a / b then prints as an infinity.
    double result = (b * c) / a;
    std::printf("Si a/b = c/d, alors d = (b×c)/a\n");
    std::printf("Avec a=%.2f, b=%.2f, c=%.2f\n", a, b, c);
    std::printf("d = %.2f\n", result);
    std::printf("Vérification: %.2f/%.2f = %.2f/%.2f = %.4f\n", a, b, c, result, a / b);
}

void handle_pytha(Statement& statement) {
    char* args = statement.arguments();
    if (args == nullptr) return;
    std::printf("📐 THÉORÈME DE PYTHAGORE KIVO 📐\n");
    char* pieces[2];
    if (!statement.split(args, pieces, "deux arguments: a et b")) return;
    char* b_text = pieces[1];
    double a = static_cast<double>(numeric_argument(statement.state, args));
    double b = static_cast<double>(numeric_argument(statement.state, b_text));
    if (a < 0 || b < 0) {
        kivo_error("Les côtés d'un triangle ne peuvent pas être négatifs");
        return;
    }
    double a_squared = a * a;
    double b_squared = b * b;
    double sum = a_squared + b_squared;
    double c = std::sqrt(sum);
    std::printf("a² + b² = c²\n");
    std::printf("Avec a=%.2f et b=%.2f\n", a, b);
    std::printf("c = √(%.2f² + %.2f²) = √(%.2f + %.2f) = √%.2f = %.2f\n", a, b, a_squared, b_squared, sum, c);
    std::printf("✅ Hypoténuse calculée: %.2f\n", c);
}
