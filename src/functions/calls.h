#pragma once
// Routing of lines containing "kiv.": native package, then script function, then the listing.
#include "interp/command.h"

void route_kiv_call(Statement& statement);
