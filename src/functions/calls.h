#pragma once
// Routing of lines containing "kiv.": native package, then script function, then the listing.
void route_kiv_call(char* line);
