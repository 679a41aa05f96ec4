#pragma once
// In-memory database slots.
void handle_db(char* line);
void handle_send_db(char* line);
void handle_util_db(char* line);
void handle_supp_db(char* line);
