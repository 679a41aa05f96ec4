#include "functions/calls.h"

#include <cstdio>
#include <cstring>

#include "base/args.h"
#include "functions/functions.h"
#include "native/packages.h"
#include "rules/line.h"

namespace {
// A name that fits the function table's field fits this one.
constexpr std::size_t C_NAME_SIZE = FUNCTION_NAME_SIZE;
}

void route_kiv_call(Statement& statement) {
    State& state = statement.state;
    const char* line = statement.line;
    // The statement line itself stays untouched.
    // The dispatcher refuses longer lines, so the copy is whole.
    char work[MAX_LINE_LENGTH + 1];
    copy_field(work, sizeof work, line);

    CallParts parts = call_parts(work);
    // Cut in place: the arguments end first, then the name, which ends before them.
    char* args = work + (parts.arguments.data() - work);
    args[parts.arguments.size()] = '\0';
    char* name = work + (parts.name.data() - work);
    name[parts.name.size()] = '\0';
    std::printf("🔍 Recherche de la fonction: %s\n", name);

    // A cut name could call a different function than the one written.
    if (!Statement::fits_parameter(FUNCTION_NAME_FIELD, name)) return;
    char c_name[C_NAME_SIZE];
    copy_field(c_name, sizeof c_name, name);
    make_c_name(c_name);
    std::printf("🔧 Nom C converti: %s\n", c_name);

    if (find_package_function(state, c_name) != nullptr) {
        std::printf("📦 Fonction trouvée dans package C\n");
        call_package_function(state, c_name, args);
        return;
    }
    if (find_kivo_function(state, name) >= 0) {
        std::printf("🌟 Fonction Kivo réutilisable trouvée\n");
        execute_kivo_function(state, name, args);
        return;
    }

    std::printf("❌ Fonction introuvable: %s\n", name);
    std::printf("📋 Fonctions disponibles:\n");
    std::printf("   🅒 Packages C:\n");
    print_package_function_names(state, "      ");
    std::printf("   🌟 Fonctions Kivo:\n");
    for (const KivoFunction& function : state.functions) std::printf("      - %s\n", function.name);
    if (state.functions.empty() && state.packages.empty()) {
        std::printf("   (Aucune fonction personnalisée chargée)\n");
        std::printf("💡 Utilisez ki.package.charge('fichier.c') pour charger un package\n");
    }
}
