#include "app/command_table.h"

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
#include "native/inline_c.h"
#include "native/packages.h"
#include "values/console.h"
#include "values/expression.h"
#include "values/variables.h"

namespace {

// A block line that is not a block opener ("ki.alors" without '{') does nothing.
void ignore_statement(Statement&) {}

void report_not_implemented(Statement&) {
    kivo_error("Fonction Kivo non implémentée");
}

// The first name found anywhere in the line wins, so a name that contains
// another must come before it. The order is behaviour: do not sort.
const Command command_table[] = {
    {"ki.console", handle_console},
    {"ki.math.median", handle_math_median},
    {"ki.math.moyenne", handle_math_moyenne},
    {"ki.math.cube", handle_math_cube},
    {"ki.math.carre", handle_math_carre},
    {"ki.math.racine", handle_math_racine},
    {"ki.math.degres", handle_math_degres},
    {"ki.math", handle_math, nullptr, "opération mathématique"},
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
    // The drawings, tested in this order before the bare name.
    {"ki.draw.heart", handle_drawing, &heart_drawing},
    {"ki.draw.tree", handle_drawing, &tree_drawing},
    {"ki.draw.dog", handle_drawing, &dog_drawing},
    {"ki.draw.horse", handle_drawing, &horse_drawing},
    {"ki.draw.goat", handle_drawing, &goat_drawing},
    {"ki.draw.sheep", handle_drawing, &sheep_drawing},
    {"ki.draw.bird", handle_drawing, &bird_drawing},
    {"ki.draw.fish", handle_drawing, &fish_drawing},
    {"ki.draw.pers", handle_draw_pers},
    {"ki.draw", handle_draw},
    {"ki.jolie.txt", handle_jolie_txt},
    {"ki.color.console", handle_color_console},
    {"ki.nombre.random", handle_nombre_random},
    {"ki.random.txt", handle_random_txt},
    {"ki.quizz", handle_quizz},
    {"ki.dice", handle_dice},
    {"ki.puissance4", handle_puissance4},
    {"ki.pendu", handle_pendu},
    {"ki.worldgame", handle_worldgame},
    {"ki.rock.leaf", handle_rock_leaf},
    {"ki.devine.number", handle_devine_number},
    {"ki.snake", handle_snake},
    {"ki.tictac", handle_tictac},
    {"ki.memory", handle_memory},
    {"ki.simulation.bac", handle_simulation_bac},
    {"ki.simulation.combat", handle_simulation_combat},
    {"ki.simulation.sciences", handle_simulation_sciences},
    {"ki.simulation.clone", handle_simulation_clone},
    {"ki.simulation.tech", handle_simulation_tech},
    {"ki.simulation.iawork", handle_simulation_iawork},
    {"ki.simulation.ia", handle_simulation_ia},
    {"ki.simulation.conscient", handle_simulation_conscient},
    {"ki.simulation.monrobot", handle_simulation_monrobot},
    {"ki.simulation.quantique", handle_simulation_quantique},
    {"ki.simulation.monunivers", handle_simulation_monunivers},
    {"ki.simulation.atomes", handle_simulation_atomes},
    {"ki.simulation.timetravel", handle_simulation_timetravel},
    {"ki.simulation.fairy", handle_simulation_fairy},
    {"ki.simulation.vampire", handle_simulation_vampire},
    {"ki.simulation.sirene", handle_simulation_sirene},
    {"ki.simulation.monster", handle_simulation_monster},
    {"ki.exercice.gest.pgi", handle_exercice_gest_pgi},
    {"ki.exercice.gest.treso", handle_exercice_gest_treso},
    {"ki.exercice.math", handle_exercice_math},
    {"ki.exercice.histoire", handle_exercice_histoire},
    {"ki.exercice.mana", handle_exercice_mana},
    {"ki.exercice.create", handle_exercice_create},
    {"ki.create.robot", handle_create_robot},
    {"ki.for", handle_for_loop},
    {"ki.while", handle_while_loop},
    {"ki.loop", handle_loop},
    {"ki.palette", handle_palette},
    {"ki.owngame", handle_owngame},
    {"ki.modifie.console", handle_modifie_console},
    {"ki.interactive", handle_interactive},
    {"ki.inventaire", handle_inventaire},
    {"ki.histoire.recit", handle_histoire_recit},
    {"ki.histoire.end", handle_histoire_end},
    {"ki.own.pet", handle_own_pet},
    {"ki.own.titan", handle_own_titan},
    {"ki.nombre.pet", handle_nombre_pet},
    {"ki.nombre.titan", handle_nombre_titan},
    {"ki.fonction", handle_fonction},
    {"ki.lire.module", handle_lire_module},
    {"ki.package.charge", handle_package_charge},
    // Fall-backs, tried only when no command above matched.
    {"ki.if", handle_if, nullptr, "condition"},
    {"ki.alors", ignore_statement},
    {"ki.autre", ignore_statement},
    {"kiv.", route_kiv_call},
    {"ki.", report_not_implemented},
};

}  // namespace

std::span<const Command> kivo_commands() {
    return command_table;
}

void install_kivo_commands(State& state) {
    state.commands = kivo_commands();
}
