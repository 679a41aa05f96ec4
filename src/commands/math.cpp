#include "commands/math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/args.h"
#include "base/numbers.h"
#include "values/expression.h"

struct Power {
    const char* title;
    int exponent;
    const char* superscript;
};

namespace {

constexpr int MEDIAN_MAX_VALUES = 50;

// 2π to five decimals: the circumference shown to pupils is computed with this factor.
constexpr double CIRCLE_FACTOR = 6.28318;

// The list commands print their title first, so the evaluator's messages follow it.
// Evaluates at most `limit` numbers of the list, in order; pieces past it are not
// evaluated at all, so they print nothing. Empty after a message.
std::vector<double> number_list(Statement& statement, const char* title, std::size_t limit) {
    std::vector<double> numbers;
    char* args = statement.titled_arguments(title);
    if (args == nullptr) return numbers;
    std::vector<char*> pieces = comma_list(args);
    if (statement.empty_list(pieces)) return numbers;
    for (char* piece : pieces) {
        if (numbers.size() == limit) break;
        numbers.push_back(static_cast<double>(numeric_argument(statement.state, piece)));
    }
    return numbers;
}

// The single-number commands evaluate first and print their title afterwards;
// the whole argument text, commas included, is one expression.
bool single_number(Statement& statement, int& number) {
    char* args = statement.arguments();
    if (args == nullptr) return false;
    number = numeric_argument(statement.state, args);
    return true;
}

}  // namespace

void handle_math_median(Statement& statement) {
    std::vector<double> numbers =
        number_list(statement, "📊 CALCUL DE MÉDIANE KIVO 📊", MEDIAN_MAX_VALUES);
    if (numbers.empty()) return;
    std::sort(numbers.begin(), numbers.end());
    std::size_t count = numbers.size();
    double median = count % 2 == 1 ? numbers[count / 2] : (numbers[count / 2] + numbers[count / 2 - 1]) * 0.5;
    std::printf("Nombres triés: ");
    for (double number : numbers) std::printf("%.2f ", number);
    std::printf("\n");
    std::printf("Médiane calculée: %.2f\n", median);
}

void handle_math_moyenne(Statement& statement) {
    std::vector<double> numbers =
        number_list(statement, "📊 CALCUL DE MOYENNE KIVO 📊", SIZE_MAX);
    if (numbers.empty()) return;
    double sum = 0;
    for (double number : numbers) sum += number;
    int count = static_cast<int>(numbers.size());
    std::printf("Nombres: %d valeurs\n", count);
    std::printf("Somme: %.2f\n", sum);
    std::printf("Moyenne calculée: %.2f / %d = %.2f\n", sum, count, sum / count);
}

const Power square_power{"🔢 CALCUL AU CARRÉ KIVO 🔢", 2, "²"};
const Power cube_power{"🔢 CALCUL AU CUBE KIVO 🔢", 3, "³"};

void handle_math_power(Statement& statement) {
    const Power& power = statement.data<Power>();
    int number = 0;
    if (!single_number(statement, number)) return;
    int result = number;
    for (int k = 1; k < power.exponent; ++k) result = wrapping_multiply(result, number);
    std::printf("%s\n", power.title);
    std::printf("%d%s = %d\n", number, power.superscript, result);
}

void handle_math_racine(Statement& statement) {
    int number = 0;
    if (!single_number(statement, number)) return;
    if (statement.breaks_rule({static_cast<double>(number)})) return;
    double result = std::sqrt(static_cast<double>(number));
    std::printf("🔢 CALCUL DE RACINE KIVO 🔢\n");
    std::printf("√%d ≈ %.2f\n", number, result);
}

void handle_math_degres(Statement& statement) {
    int rayon = 0;
    if (!single_number(statement, rayon)) return;
    double circonference = static_cast<double>(rayon) * CIRCLE_FACTOR;
    std::printf("🔄 CALCUL DE DEGRÉS KIVO 🔄\n");
    std::printf("Cercle de rayon %d:\n", rayon);
    std::printf("Circonférence: %.2f\n", circonference);
    std::printf("360° = %.2f unités\n", circonference);
}

// a / b = c / d, solved for d.
void handle_thales(Statement& statement) {
    char* args = statement.titled_arguments("📐 THÉORÈME DE THALÈS KIVO 📐");
    auto [a_text, b_text, c_text] = statement.pieces_in<3>(args);
    if (a_text == nullptr) return;
    // All three are evaluated before a zero a is refused, so their messages all show.
    double a = static_cast<double>(numeric_argument(statement.state, a_text));
    double b = static_cast<double>(numeric_argument(statement.state, b_text));
    double c = static_cast<double>(numeric_argument(statement.state, c_text));
    if (statement.breaks_rule({a, b, c})) return;
    // b = 0 is accepted: the check ratio a / b then prints as an infinity.
    double result = (b * c) / a;
    std::printf("Si a/b = c/d, alors d = (b×c)/a\n");
    std::printf("Avec a=%.2f, b=%.2f, c=%.2f\n", a, b, c);
    std::printf("d = %.2f\n", result);
    std::printf("Vérification: %.2f/%.2f = %.2f/%.2f = %.4f\n", a, b, c, result, a / b);
}

void handle_pytha(Statement& statement) {
    char* args = statement.titled_arguments("📐 THÉORÈME DE PYTHAGORE KIVO 📐");
    auto [a_text, b_text] = statement.pieces_in<2>(args);
    if (a_text == nullptr) return;
    double a = static_cast<double>(numeric_argument(statement.state, a_text));
    double b = static_cast<double>(numeric_argument(statement.state, b_text));
    if (statement.breaks_rule({a, b})) return;
    double a_squared = a * a;
    double b_squared = b * b;
    double sum = a_squared + b_squared;
    double c = std::sqrt(sum);
    std::printf("a² + b² = c²\n");
    std::printf("Avec a=%.2f et b=%.2f\n", a, b);
    std::printf("c = √(%.2f² + %.2f²) = √(%.2f + %.2f) = √%.2f = %.2f\n", a, b, a_squared, b_squared, sum, c);
    std::printf("✅ Hypoténuse calculée: %.2f\n", c);
}
