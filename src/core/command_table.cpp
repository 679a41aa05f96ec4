/*
 * Maps each built-in command name to the function that runs it. interpret_line walks the rows from
 * the top with a substring search, takes the first match and looks no further, so position decides
 * between two names that both occur in a line. ki.math.cube stands above ki.math for that reason,
 * and ki.simulation.iawork above ki.simulation.ia. The same holds for a name inside an argument: a
 * ki.variable line whose text contains ki.console goes to handle_console, the first row. ki.if is
 * not here; the dispatcher tests it after the whole table has missed.
 */
#include "core/command_table.h"

#include "commands/databases.h"
#include "commands/loops.h"
#include "commands/math.h"
#include "commands/music.h"
#include "functions/functions.h"
#include "functions/modules.h"
#include "native/inline_c.h"
#include "native/packages.h"
#include "values/console.h"
#include "values/expression.h"
#include "values/variables.h"

// The first name found anywhere in the line wins, so a name that contains
// another must come before it. The order is behaviour: do not sort.
// Commands of families not built yet have no handler and count as unknown names.
const Command command_table[] = {
    {"ki.console", handle_console},
    {"ki.math.median", handle_math_median},
    {"ki.math.moyenne", handle_math_moyenne},
    {"ki.math.cube", handle_math_cube},
    {"ki.math.carre", handle_math_carre},
    {"ki.math.racine", handle_math_racine},
    {"ki.math.degres", handle_math_degres},
    {"ki.math", handle_math},
    {"ki.thales", handle_thales},
    {"ki.pytha", handle_pytha},
    {"ki.rythme.convertir", handle_rythme_convertir},
    {"ki.renvoie.gamme", handle_renvoie_gamme},
    {"ki.obtenir.gamme", handle_obtenir_gamme},
    {"ki.send.db", handle_send_db},
    {"ki.supp.db", handle_supp_db},
    {"ki.util.db", handle_util_db},
    {"ki.db", handle_db},
    {"ki.execute.c", handle_execute_c},
    {"ki.variable", handle_variable},
    {"ki.input", handle_input},
    {"ki.delai", handle_delai},
    {"ki.draw", nullptr},
    {"ki.jolie.txt", nullptr},
    {"ki.color.console", handle_color_console},
    {"ki.nombre.random", nullptr},
    {"ki.random.txt", nullptr},
    {"ki.quizz", nullptr},
    {"ki.dice", nullptr},
    {"ki.puissance4", nullptr},
    {"ki.pendu", nullptr},
    {"ki.worldgame", nullptr},
    {"ki.rock.leaf", nullptr},
    {"ki.devine.number", nullptr},
    {"ki.snake", nullptr},
    {"ki.tictac", nullptr},
    {"ki.memory", nullptr},
    {"ki.simulation.bac", nullptr},
    {"ki.simulation.combat", nullptr},
    {"ki.simulation.sciences", nullptr},
    {"ki.simulation.clone", nullptr},
    {"ki.simulation.tech", nullptr},
    {"ki.simulation.iawork", nullptr},
    {"ki.simulation.ia", nullptr},
    {"ki.simulation.conscient", nullptr},
    {"ki.simulation.monrobot", nullptr},
    {"ki.simulation.quantique", nullptr},
    {"ki.simulation.monunivers", nullptr},
    {"ki.simulation.atomes", nullptr},
    {"ki.simulation.timetravel", nullptr},
    {"ki.simulation.fairy", nullptr},
    {"ki.simulation.vampire", nullptr},
    {"ki.simulation.sirene", nullptr},
    {"ki.simulation.monster", nullptr},
    {"ki.exercice.gest.pgi", nullptr},
    {"ki.exercice.gest.treso", nullptr},
    {"ki.exercice.math", nullptr},
    {"ki.exercice.histoire", nullptr},
    {"ki.exercice.mana", nullptr},
    {"ki.exercice.create", nullptr},
    {"ki.create.robot", nullptr},
    {"ki.for", handle_for_loop},
    {"ki.while", handle_while_loop},
    {"ki.loop", handle_loop},
    {"ki.palette", nullptr},
    {"ki.owngame", nullptr},
    {"ki.modifie.console", nullptr},
    {"ki.interactive", nullptr},
    {"ki.inventaire", nullptr},
    {"ki.histoire.recit", nullptr},
    {"ki.histoire.end", nullptr},
    {"ki.own.pet", nullptr},
    {"ki.own.titan", nullptr},
    {"ki.nombre.pet", nullptr},
    {"ki.nombre.titan", nullptr},
    {"ki.fonction", handle_fonction},
    {"ki.lire.module", handle_lire_module},
    {"ki.package.charge", handle_package_charge},
};

// Taken from the array itself, so a new row is counted without further edits. It has to be
// computed here, where the rows are visible: the header declares the array without a size, and
// sizeof would not compile there. The array has no end marker, so a loop must stop at this count.
const std::size_t command_count = sizeof command_table / sizeof command_table[0];
