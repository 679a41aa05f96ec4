#pragma once
// Music theory commands: tempo conversion, scale catalogue, scale identification.
#include "interp/command.h"

// ki.obtenir.gamme reads its list of notes within this many bytes, terminator included.
constexpr std::size_t NOTES_INPUT_SIZE = 500;
// What ki.rythme.convertir looks its two time signatures up in, and ki.renvoie.gamme its scale.
extern const Lookup source_signature_lookup, target_signature_lookup, scale_lookup;

void handle_rythme_convertir(Statement& statement);
void handle_renvoie_gamme(Statement& statement);
void handle_obtenir_gamme(Statement& statement);
