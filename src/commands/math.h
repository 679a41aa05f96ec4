#pragma once
// Mathematics commands.
void handle_math_median(char* line);
void handle_math_moyenne(char* line);
void handle_math_cube(char* line);
void handle_math_carre(char* line);
void handle_math_racine(char* line);
void handle_math_degres(char* line);
void handle_thales(char* line);
void handle_pytha(char* line);
