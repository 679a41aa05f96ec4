#include "app/command_table.h"

#include <cstring>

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

void report_not_implemented(Statement&) {
    kivo_error("Fonction Kivo non implémentée");
}

// The first name found anywhere in the line wins, so a name that contains
// another must come before it. The order is behaviour: do not sort.
const Command command_table[] = {
    {"ki.console", handle_console, nullptr, nullptr, Arguments::console},
    {"ki.math.median", handle_math_median, nullptr, nullptr, Arguments::numbers},
    {"ki.math.moyenne", handle_math_moyenne, nullptr, nullptr, Arguments::numbers},
    {"ki.math.cube", handle_math_power, &cube_power, nullptr, Arguments::number},
    {"ki.math.carre", handle_math_power, &square_power, nullptr, Arguments::number},
    {"ki.math.racine", handle_math_racine, nullptr, nullptr, Arguments::number},
    {"ki.math.degres", handle_math_degres, nullptr, nullptr, Arguments::number},
    {"ki.math", handle_math, nullptr, "opération mathématique", Arguments::math},
    {"ki.thales", handle_thales, nullptr, nullptr, Arguments::numbers},
    {"ki.pytha", handle_pytha, nullptr, nullptr, Arguments::numbers},
    {"ki.rythme.convertir", handle_rythme_convertir},
    {"ki.renvoie.gamme", handle_renvoie_gamme},
    {"ki.obtenir.gamme", handle_obtenir_gamme},
    {"ki.send.db", handle_show_db, &send_report},
    {"ki.supp.db", handle_supp_db},
    {"ki.util.db", handle_show_db, &util_report},
    {"ki.db", handle_db},
    {"ki.execute.c", handle_execute_c, nullptr, nullptr, Arguments::c_snippet},
    {"ki.variable", handle_variable, nullptr, nullptr, Arguments::variable},
    {"ki.input", handle_input, nullptr, nullptr, Arguments::input},
    {"ki.delai", handle_delai, nullptr, nullptr, Arguments::number},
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
    {"ki.jolie.txt", handle_jolie_txt},
    {"ki.color.console", handle_color_console},
    {"ki.nombre.random", handle_nombre_random},
    {"ki.random.txt", handle_random_txt},
    {"ki.quizz", handle_quizz},
    {"ki.dice", handle_dice},
    {"ki.puissance4", handle_puissance4, nullptr, nullptr, Arguments::none},
    {"ki.pendu", handle_pendu},
    {"ki.worldgame", handle_worldgame},
    {"ki.rock.leaf", handle_rock_leaf, nullptr, nullptr, Arguments::none},
    {"ki.devine.number", handle_devine_number},
    {"ki.snake", handle_snake, nullptr, nullptr, Arguments::none},
    {"ki.tictac", handle_tictac, nullptr, nullptr, Arguments::none},
    {"ki.memory", handle_memory},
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
    {"ki.simulation.atomes", handle_simulation_atomes},
    {"ki.simulation.timetravel", handle_simulation_timetravel},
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
    {"ki.create.robot", handle_create_robot},
    {"ki.for", handle_for_loop, nullptr, nullptr, Arguments::for_loop},
    {"ki.while", handle_while_loop, nullptr, nullptr, Arguments::while_loop},
    {"ki.loop", handle_loop, nullptr, nullptr, Arguments::number},
    {"ki.palette", handle_palette},
    {"ki.owngame", handle_owngame},
    {"ki.modifie.console", handle_modifie_console},
    {"ki.interactive", handle_interactive},
    {"ki.inventaire", handle_inventaire, nullptr, nullptr, Arguments::none},
    {"ki.histoire.recit", handle_histoire_recit},
    {"ki.histoire.end", handle_histoire_end},
    {"ki.own.pet", run_creature, &pet_creature},
    {"ki.own.titan", run_creature, &titan_creature},
    {"ki.nombre.pet", run_stat_sheet, &pet_stats, nullptr, Arguments::none},
    {"ki.nombre.titan", run_stat_sheet, &titan_stats, nullptr, Arguments::none},
    {"ki.fonction", handle_fonction, nullptr, nullptr, Arguments::function},
    {"ki.lire.module", handle_lire_module, nullptr, nullptr, Arguments::module},
    {"ki.package.charge", handle_package_charge, nullptr, nullptr, Arguments::package},
    // Fall-backs, tried only when no command above matched.
    {"ki.if", handle_if, nullptr, "condition", Arguments::condition},
    {"ki.alors", ignore_statement, nullptr, nullptr, Arguments::block_word},
    {"ki.autre", ignore_statement, nullptr, nullptr, Arguments::block_word},
    {"kiv.", route_kiv_call, nullptr, nullptr, Arguments::call},
    {"ki.", report_not_implemented, nullptr, nullptr, Arguments::none},
};

}  // namespace

std::span<const Command> kivo_commands() {
    return command_table;
}

bool is_catch_all(const Command& row) {
    return is_catch_all_name(row.name);
}

void install_kivo_commands(State& state) {
    static const CommandIndex index(kivo_commands());
    state.commands = kivo_commands();
    state.command_index = &index;
}
