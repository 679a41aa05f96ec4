#pragma once
// Story presentation: a passage typed out in pink and an epilogue box.
void handle_histoire_recit(char* line);
void handle_histoire_end(char* line);
