#pragma once
// Music theory commands: tempo conversion, scale catalogue, scale identification.
void handle_rythme_convertir(char* line);
void handle_renvoie_gamme(char* line);
void handle_obtenir_gamme(char* line);
