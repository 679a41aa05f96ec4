// Placeholder until the call routing is built.
#include "functions/calls.h"

#include "core/args.h"

void route_kiv_call(char*) { kivo_error("Fonction Kivo non implémentée"); }
