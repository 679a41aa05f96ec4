/*
 * Ties command names to the handlers that run them and describes the arguments those handlers
 * accept. The description is built in layers: parameter arrays, signatures that add counts, rules
 * and messages for the whole call, and table rows that join a name, a handler, optional data and a
 * signature. Rows are tried from the top, so ki.math.cube(2), which also contains ki.math, runs
 * the cube because that row stands higher. Installing the table gives a state both the rows and an
 * index built from those same rows. All of this is constant data with static lifetime, so pointers
 * into it hold for the whole run.
 */
#include "app/command_table.h"

#include <cstring>
#include <limits>

#include "base/args.h"
#include "commands/creative.h"
#include "commands/creators.h"
#include "commands/databases.h"
#include "commands/games.h"
#include "commands/inventory.h"
#include "commands/loops.h"
#include "commands/math.h"
#include "commands/menus.h"
#include "commands/music.h"
#include "commands/simulations.h"
#include "commands/story.h"
#include "commands/tales.h"
#include "functions/calls.h"
#include "functions/functions.h"
#include "functions/modules.h"
#include "interp/command_index.h"
#include "native/inline_c.h"
#include "native/packages.h"
#include "rules/line.h"
#include "values/console.h"
#include "values/expression.h"
#include "values/variables.h"

namespace {

// A block line that is not a block opener ("ki.alors" without '{') does nothing.
void ignore_statement(Statement&) {}

// Handler of the last row, "ki.", reached by a line such as ki.inconnu(x) that contains "ki." but
// none of the names above it. The statement is left unread, since nothing is known about its
// arguments.
void report_not_implemented(Statement&) {
    kivo_error("Fonction Kivo non implémentée");
}

// What each row accepts and the run's words when it does not: the handlers cut and
// refuse through these, the checker and the language server read them.
using K = ArgumentKind;
// Named as the syntax lines write them, which the language server's signature help finds.
constexpr Parameter console_parameters[] = {
    {"'texte' + variable + ...", K::joined, nullptr, JOIN_INPUT_SIZE, "Texte à joindre trop long (499 caractères au maximum)"}};
// The whole expression is one parameter: in ki.math(x + 1) the operands and the operator together
// form a single argument, so no arity text goes with it.
constexpr Parameter math_parameters[] = {{"a opération b", K::number}};
// Used by both ki.if and ki.while, so a change here alters what the two accept.
constexpr Parameter condition_parameters[] = {{"condition", K::condition}};
// One entry serves commands that take a list of numbers. The median and mean signatures built on
// it set no arity text, only a message for an empty list.
constexpr Parameter number_list_parameters[] = {{"nombre", K::number}};
// Holds the same entry as the list above, but for signatures that take a single number. Keeping
// them apart lets one change without the other.
constexpr Parameter one_number[] = {{"nombre", K::number}};
// The order counts: thales_signature applies first_not_zero, so the divisor a has to stay in first
// place.
constexpr Parameter thales_parameters[] = {{"a", K::number}, {"b", K::number}, {"c", K::number}};
constexpr Parameter pytha_parameters[] = {{"a", K::number}, {"b", K::number}};
// Entries are filled by position, so the null and zero fields in the middle must stay for the
// lookup to land in its own field. Source and target each have their own lookup.
constexpr Parameter rythme_parameters[] = {{"bpm", K::number},
                                           {"signature_source", K::word, nullptr, 0, nullptr, false, &source_signature_lookup},
                                           {"signature_cible", K::word, nullptr, 0, nullptr, false, &target_signature_lookup}};
// The accepted names are not listed here: they come from scale_lookup, so a new scale needs no
// change to this entry.
constexpr Parameter scale_parameters[] = {{"'nom de la gamme'", K::word, nullptr, 0, nullptr, true, &scale_lookup}};
constexpr Parameter element_parameters[] = {{"élément", K::word, nullptr, 0, nullptr, true, &element_lookup}};
// The id is of kind new_database here, while the commands that show or delete a database use the
// kind database. The 2499 in the message is plain text, so a change of DB_DATA_SIZE must be
// repeated there by hand.
constexpr Parameter db_parameters[] = {
    {"id", K::new_database},
    {"données", K::text, nullptr, DB_DATA_SIZE, "Données trop longues pour la base de données (2499 caractères au maximum)"}};
// Shared by ki.send.db, ki.util.db and ki.supp.db, which all take just the id.
constexpr Parameter database_parameters[] = {{"id", K::database}};
// The variable has the kind written, as in ki.for: the argument is the variable's name, whereas
// the question is a text.
constexpr Parameter input_parameters[] = {{"variable", K::written}, {"question", K::text}};
// The minimum must stay first, because min_below_max in random_signature compares the two numbers
// by their place.
constexpr Parameter random_parameters[] = {{"min", K::number}, {"max", K::number}};
// RANDOM_TEXT_SIZE limits the length of a text; how many texts may be given is a separate limit,
// at_most in texts_signature.
constexpr Parameter texts_parameters[] = {
    {"texte", K::text, nullptr, RANDOM_TEXT_SIZE, "Texte trop long pour ki.random.txt (499 caractères au plus)"}};
// A size and its message go together: in this file, an entry that sets a limit also sets the words
// for exceeding it. The 19 in the text has to follow COLOR_NAME_SIZE.
constexpr Parameter color_parameters[] = {
    {"COULEUR", K::word, nullptr, COLOR_NAME_SIZE, "Nom de couleur trop long (19 caractères au maximum)", true}};
constexpr Parameter pendu_parameters[] = {
    {"mot", K::text, nullptr, PENDU_WORD_SIZE, "Mot trop long pour ki.pendu (499 caractères au plus)"}};
// Serves ki.obtenir.gamme, where the notes arrive as one text rather than as one argument per
// note; the size therefore limits the whole list.
constexpr Parameter notes_parameters[] = {
    {"notes", K::text, nullptr, NOTES_INPUT_SIZE, "Liste de notes trop longue (499 caractères au maximum)", true}};
constexpr Parameter quizz_parameters[] = {{"question", K::text}, {"réponse", K::text}};
constexpr Parameter dice_parameters[] = {{"faces", K::number, "true"}};
// Only the bounds are numbers. The loop variable is of kind written because it is a name, which
// need not have a value yet.
constexpr Parameter for_parameters[] = {{"variable", K::written}, {"début", K::number}, {"fin", K::number}};
// The delay is the only number among the three, and it is the one that the range in
// modifie_signature is about.
constexpr Parameter modifie_parameters[] = {
    {"message", K::text}, {"délai", K::number}, {"nouveau message", K::text}};
// Describes only the action and the name, although inventory_signature lets up to four arguments
// through. What an action takes beyond these two is given by its own signature.
constexpr Parameter inventory_parameters[] = {{"action", K::word, nullptr, 0, nullptr, false, &inventory_action_lookup},
                                              {"nom", K::text}};
constexpr Parameter memory_parameters[] = {{"taille", K::number, "true"}};
constexpr Parameter years_parameters[] = {{"années", K::number}};
// The name field comes from a shared definition rather than being written out here, so its limits
// and messages are changed at that definition.
constexpr Parameter fonction_parameters[] = {FUNCTION_NAME_FIELD, {"code", K::code}};
// The C code is a single parameter, so commas inside it, as in printf("%d", n), do not make
// further parameters. The size limit covers the snippet as a whole.
constexpr Parameter c_parameters[] = {
    {"code C", K::code, nullptr, C_CODE_SIZE, "Code C trop long (2499 caractères au maximum)", true}};
constexpr Parameter module_parameters[] = {MODULE_PATH_FIELD};
// Both fields are shared definitions, so a change to either one also reaches the other places that
// use it.
constexpr Parameter variable_parameters[] = {VARIABLE_NAME_FIELD, VARIABLE_VALUE_FIELD};
constexpr Parameter robot_parameters[] = {{"nom", K::text}, {"réponses", K::text}};
constexpr Parameter jolie_parameters[] = {{"texte", K::text}, {"police", K::word}};
constexpr Parameter palette_parameters[] = {{"dessin", K::word}, {"couleur", K::word}};

constexpr Signature console_signature{.parameters = console_parameters};
constexpr Signature math_signature{.parameters = math_parameters};
// Differs from while_signature only by its message for an empty condition, which is why the two
// commands do not share one signature.
constexpr Signature if_signature{.parameters = condition_parameters, .nothing_message = "Condition vide"};
constexpr Signature while_signature{.parameters = condition_parameters};
// Has no arity text because the count is free; the empty list is the case that needs its own
// words, as a median of nothing has no value.
constexpr Signature median_signature{.parameters = number_list_parameters,
                                     .empty_message = "Aucun nombre fourni pour le calcul de médiane"};
constexpr Signature moyenne_signature{.parameters = number_list_parameters,
                                      .empty_message = "Aucun nombre fourni pour le calcul de moyenne"};
// Serves five rows: cube, carre, degres, ki.delai and ki.loop. A rule added here would bind all of
// them, so a command that needs one gets its own signature, as racine does.
constexpr Signature number_signature{.parameters = one_number};
// Takes the same single number as number_signature plus a sign rule, so ki.math.racine(-4) is
// refused with this message instead of reaching the square root.
constexpr Signature racine_signature{.parameters = one_number,
                                     .rule = NumberRule::not_negative,
                                     .rule_message = "Impossible de calculer la racine d'un nombre négatif"};
// The arity text answers a wrong count, such as ki.thales(3, 4); the rule answers a zero in first
// place, such as ki.thales(0, 4, 5), before anything is divided by it.
constexpr Signature thales_signature{.parameters = thales_parameters,
                                     .arity = "trois arguments: a, b, c",
                                     .rule = NumberRule::first_not_zero,
                                     .rule_message = "Division par zéro: a ne peut pas être 0"};
// The rule concerns both sides, as the message says: ki.pytha(3, -4) is refused even though
// squaring would hide the sign.
constexpr Signature pytha_signature{.parameters = pytha_parameters,
                                    .arity = "deux arguments: a et b",
                                    .rule = NumberRule::not_negative,
                                    .rule_message = "Les côtés d'un triangle ne peuvent pas être négatifs"};
// Sets no number rule; the words for the two time signatures are checked through the lookups of
// their parameters.
constexpr Signature rythme_signature{.parameters = rythme_parameters,
                                     .arity = "3 arguments: BPM, signature_source, signature_cible"};
constexpr Signature scale_signature{.parameters = scale_parameters};
constexpr Signature element_signature{.parameters = element_parameters};
constexpr Signature database_signature{.parameters = database_parameters};
constexpr Signature db_signature{.parameters = db_parameters, .arity = "deux arguments: id et données"};
constexpr Signature input_signature{.parameters = input_parameters, .arity = "deux arguments: variable et message"};
// With ki.nombre.random(10, 1) the count is right but the order is not, so the rule message is
// given rather than the arity text.
constexpr Signature random_signature{.parameters = random_parameters,
                                     .arity = "deux arguments: min et max",
                                     .rule = NumberRule::min_below_max,
                                     .rule_message = "Le minimum doit être inférieur au maximum"};
// at_most stops a call from supplying more texts than there are slots; an empty call has its own
// message instead of an arity text.
constexpr Signature texts_signature{.parameters = texts_parameters,
                                    .empty_message = "Aucun texte fourni pour ki.random.txt",
                                    .at_most = RANDOM_TEXT_SLOTS};
constexpr Signature color_signature{.parameters = color_parameters};
constexpr Signature pendu_signature{.parameters = pendu_parameters};
constexpr Signature notes_signature{.parameters = notes_parameters};
constexpr Signature quizz_signature{.parameters = quizz_parameters, .arity = "deux arguments: question et réponse"};
constexpr Signature dice_signature{.parameters = dice_parameters};
constexpr Signature for_signature{.parameters = for_parameters, .arity = "trois arguments: variable, début, fin"};
// in_range reads its bounds from low and high, so these belong with the rule. The 2147483 in the
// message is typed text and must be kept equal to MAX_DELAI_MS.
constexpr Signature modifie_signature{
    .parameters = modifie_parameters,
    .arity = "trois arguments",
    .rule = NumberRule::in_range,
    .rule_message = "Délai invalide pour ki.modifie.console (de 0 à 2147483 millisecondes)",
    .low = 0,
    .high = MAX_DELAI_MS};
// Gives the action "ajouter" a signature of its own. An action absent from this list has only the
// general inventory_signature to describe it.
constexpr WordSignature inventory_actions[] = {{"ajouter", &inventory_add_signature}};
// With bounds from 2 to 4, ki.inventaire(ajouter) is too short and is answered with the arity
// text. The finer demands of one action come through by_word, chosen by the first argument.
constexpr Signature inventory_signature{.parameters = inventory_parameters,
                                        .arity = "au moins action et nom",
                                        .at_least = 2,
                                        .at_most = 4,
                                        .by_word = inventory_actions};
// Below 2 the grid takes its usual size: only the upper bound refuses.
constexpr Signature memory_signature{.parameters = memory_parameters,
                                     .rule = NumberRule::in_range,
                                     .rule_message = "Grille trop grande pour ki.memory (100 au plus)",
                                     .low = std::numeric_limits<int>::min(),
                                     .high = MEMORY_MAX_SIZE};
// The bounds come from constants but the message spells out 1 and 15, so both must change
// together. A trip of 0 or 16 years falls outside and is refused.
constexpr Signature years_signature{.parameters = years_parameters,
                                    .rule = NumberRule::in_range,
                                    .rule_message = "Voyage temporel limité entre 1 et 15 ans",
                                    .low = MIN_TRIP_YEARS,
                                    .high = MAX_TRIP_YEARS};
constexpr Signature c_signature{.parameters = c_parameters};
constexpr Signature module_signature{.parameters = module_parameters};
// Read as "nom = valeur", without parentheses: no comma to cut.
constexpr Signature variable_signature{.parameters = variable_parameters};
// The count is two because the code is one argument, whatever it contains; only the name before it
// is cut off.
constexpr Signature fonction_signature{.parameters = fonction_parameters, .arity = "deux arguments: nom et code"};
constexpr Signature robot_signature{.parameters = robot_parameters, .arity = "deux arguments: nom et réponses"};
constexpr Signature jolie_signature{.parameters = jolie_parameters, .arity = "deux arguments: texte et police"};
constexpr Signature palette_signature{.parameters = palette_parameters, .arity = "deux arguments: dessin et couleur"};

// The first name found anywhere in the line wins, so a name that contains
// another must come before it. The order is behaviour: do not sort.
const Command command_table[] = {
    {"ki.console", handle_console, nullptr, nullptr, Arguments::console, &console_signature},
    {"ki.math.median", handle_math_median, nullptr, nullptr, Arguments::numbers, &median_signature},
    {"ki.math.moyenne", handle_math_moyenne, nullptr, nullptr, Arguments::numbers, &moyenne_signature},
    {"ki.math.cube", handle_math_power, &cube_power, nullptr, Arguments::number, &number_signature},
    {"ki.math.carre", handle_math_power, &square_power, nullptr, Arguments::number, &number_signature},
    {"ki.math.racine", handle_math_racine, nullptr, nullptr, Arguments::number, &racine_signature},
    {"ki.math.degres", handle_math_degres, nullptr, nullptr, Arguments::number, &number_signature},
    {"ki.math", handle_math, nullptr, "opération mathématique", Arguments::math, &math_signature},
    {"ki.thales", handle_thales, nullptr, nullptr, Arguments::numbers, &thales_signature},
    {"ki.pytha", handle_pytha, nullptr, nullptr, Arguments::numbers, &pytha_signature},
    {"ki.rythme.convertir", handle_rythme_convertir, nullptr, nullptr, Arguments::text, &rythme_signature},
    {"ki.renvoie.gamme", handle_renvoie_gamme, nullptr, nullptr, Arguments::text, &scale_signature},
    {"ki.obtenir.gamme", handle_obtenir_gamme, nullptr, nullptr, Arguments::text, &notes_signature},
    {"ki.send.db", handle_show_db, &send_report, nullptr, Arguments::text, &database_signature},
    {"ki.supp.db", handle_supp_db, nullptr, nullptr, Arguments::text, &database_signature},
    {"ki.util.db", handle_show_db, &util_report, nullptr, Arguments::text, &database_signature},
    {"ki.db", handle_db, nullptr, nullptr, Arguments::text, &db_signature},
    {"ki.execute.c", handle_execute_c, nullptr, nullptr, Arguments::c_snippet, &c_signature},
    {"ki.variable", handle_variable, nullptr, nullptr, Arguments::variable, &variable_signature},
    {"ki.input", handle_input, nullptr, nullptr, Arguments::input, &input_signature},
    {"ki.delai", handle_delai, nullptr, nullptr, Arguments::number, &number_signature},
    // The drawings, tested in this order before the bare name.
    {"ki.draw.heart", handle_drawing, &heart_drawing, nullptr, Arguments::none},
    {"ki.draw.tree", handle_drawing, &tree_drawing, nullptr, Arguments::none},
    {"ki.draw.dog", handle_drawing, &dog_drawing, nullptr, Arguments::none},
    {"ki.draw.horse", handle_drawing, &horse_drawing, nullptr, Arguments::none},
    {"ki.draw.goat", handle_drawing, &goat_drawing, nullptr, Arguments::none},
    {"ki.draw.sheep", handle_drawing, &sheep_drawing, nullptr, Arguments::none},
    {"ki.draw.bird", handle_drawing, &bird_drawing, nullptr, Arguments::none},
    {"ki.draw.fish", handle_drawing, &fish_drawing, nullptr, Arguments::none},
    {"ki.draw.pers", handle_draw_pers},
    {"ki.draw", handle_draw, nullptr, nullptr, Arguments::bare_draw},
    {"ki.jolie.txt", handle_jolie_txt, nullptr, nullptr, Arguments::text, &jolie_signature},
    {"ki.color.console", handle_color_console, nullptr, nullptr, Arguments::text, &color_signature},
    {"ki.nombre.random", handle_nombre_random, nullptr, nullptr, Arguments::text, &random_signature},
    {"ki.random.txt", handle_random_txt, nullptr, nullptr, Arguments::text, &texts_signature},
    {"ki.quizz", handle_quizz, nullptr, nullptr, Arguments::text, &quizz_signature},
    {"ki.dice", handle_dice, nullptr, nullptr, Arguments::text, &dice_signature},
    {"ki.puissance4", handle_puissance4, nullptr, nullptr, Arguments::none},
    {"ki.pendu", handle_pendu, nullptr, nullptr, Arguments::text, &pendu_signature},
    {"ki.worldgame", handle_worldgame},
    {"ki.rock.leaf", handle_rock_leaf, nullptr, nullptr, Arguments::none},
    {"ki.devine.number", handle_devine_number},
    {"ki.snake", handle_snake, nullptr, nullptr, Arguments::none},
    {"ki.tictac", handle_tictac, nullptr, nullptr, Arguments::none},
    {"ki.memory", handle_memory, nullptr, nullptr, Arguments::text, &memory_signature},
    {"ki.simulation.bac", run_narrative, &bac_simulation, nullptr, Arguments::none},
    {"ki.simulation.combat", handle_simulation_combat},
    {"ki.simulation.sciences", run_narrative, &sciences_simulation},
    {"ki.simulation.clone", run_narrative, &clone_simulation},
    {"ki.simulation.tech", run_narrative, &tech_simulation},
    {"ki.simulation.iawork", run_narrative, &iawork_simulation},
    {"ki.simulation.ia", run_narrative, &ia_simulation},
    {"ki.simulation.conscient", run_narrative, &conscient_simulation},
    {"ki.simulation.monrobot", run_narrative, &robot_creation},
    {"ki.simulation.quantique", run_narrative, &quantum_creation},
    {"ki.simulation.monunivers", run_narrative, &universe_creation},
    {"ki.simulation.atomes", handle_simulation_atomes, nullptr, nullptr, Arguments::text, &element_signature},
    {"ki.simulation.timetravel", handle_simulation_timetravel, nullptr, nullptr, Arguments::text, &years_signature},
    {"ki.simulation.fairy", run_narrative, &fairy_tale},
    {"ki.simulation.vampire", run_narrative, &vampire_tale},
    {"ki.simulation.sirene", run_narrative, &sirene_tale},
    {"ki.simulation.monster", run_narrative, &monster_tale},
    {"ki.exercice.gest.pgi", run_narrative, &pgi_exercise, nullptr, Arguments::none},
    {"ki.exercice.gest.treso", run_narrative, &treso_exercise, nullptr, Arguments::none},
    {"ki.exercice.math", run_narrative, &math_exercise, nullptr, Arguments::none},
    {"ki.exercice.histoire", run_narrative, &histoire_exercise, nullptr, Arguments::none},
    {"ki.exercice.mana", run_narrative, &mana_exercise, nullptr, Arguments::none},
    {"ki.exercice.create", run_narrative, &exercise_creation},
    {"ki.create.robot", handle_create_robot, nullptr, nullptr, Arguments::text, &robot_signature},
    {"ki.for", handle_for_loop, nullptr, nullptr, Arguments::for_loop, &for_signature},
    {"ki.while", handle_while_loop, nullptr, nullptr, Arguments::while_loop, &while_signature},
    {"ki.loop", handle_loop, nullptr, nullptr, Arguments::number, &number_signature},
    {"ki.palette", handle_palette, nullptr, nullptr, Arguments::text, &palette_signature},
    {"ki.owngame", handle_owngame},
    {"ki.modifie.console", handle_modifie_console, nullptr, nullptr, Arguments::text, &modifie_signature},
    {"ki.interactive", handle_interactive},
    {"ki.inventaire", handle_inventaire, nullptr, nullptr, Arguments::none, &inventory_signature},
    {"ki.histoire.recit", handle_histoire_recit},
    {"ki.histoire.end", handle_histoire_end},
    {"ki.own.pet", run_creature, &pet_creature},
    {"ki.own.titan", run_creature, &titan_creature},
    {"ki.nombre.pet", run_stat_sheet, &pet_stats, nullptr, Arguments::none},
    {"ki.nombre.titan", run_stat_sheet, &titan_stats, nullptr, Arguments::none},
    {"ki.fonction", handle_fonction, nullptr, nullptr, Arguments::function, &fonction_signature},
    {"ki.lire.module", handle_lire_module, nullptr, nullptr, Arguments::module, &module_signature},
    {"ki.package.charge", handle_package_charge, nullptr, nullptr, Arguments::package},
    // Fall-backs, tried only when no command above matched.
    {"ki.if", handle_if, nullptr, "condition", Arguments::condition, &if_signature},
    {"ki.alors", ignore_statement, nullptr, nullptr, Arguments::block_word},
    {"ki.autre", ignore_statement, nullptr, nullptr, Arguments::block_word},
    {"kiv.", route_kiv_call, nullptr, nullptr, Arguments::call},
    {"ki.", report_not_implemented, nullptr, nullptr, Arguments::none},
};

}  // namespace

// Returns a view of the table itself, not a copy, in search order. The catch-all rows are
// included, so code that lists real commands has to filter them with is_catch_all.
std::span<const Command> kivo_commands() {
    return command_table;
}

// Decides by the name alone, so neither the position nor the handler of the row counts. ki.if,
// ki.alors and ki.autre are fall-backs too, but have full names of their own.
bool is_catch_all(const Command& row) {
    return is_catch_all_name(row.name);
}

// Must run before a state interprets its first line, as it supplies the commands to search.
// Calling it for several states is cheap: they share one table and one index.
void install_kivo_commands(State& state) {
    // Built on the first call and kept until the program ends, which is what lets each state hold
    // a bare pointer to it. As a local constant it could not outlive this function.
    static const CommandIndex index(kivo_commands());
    // The rows and the index must describe the same table in the same order, so both are taken
    // from kivo_commands(). Replacing one without the other would make them disagree.
    state.commands = kivo_commands();
    state.command_index = &index;
}
