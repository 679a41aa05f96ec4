#pragma once
// In-memory database slots: texts kept under eight-character identifiers.

constexpr int MAX_DATABASES = 50;
constexpr int DB_ID_SIZE = 9;
constexpr int DB_DATA_SIZE = 2500;

struct KivoDatabase {
    char id[DB_ID_SIZE];
    char data[DB_DATA_SIZE];
    int active;
};

// Slots are filled in order and never reused: a deleted slot still counts.
extern KivoDatabase kivo_databases[MAX_DATABASES];
extern int kivo_db_count;

// 1 for exactly 8 bytes holding at least 4 digits and 2 ASCII letters, else 0.
int validate_db_id(const char* id);

// Index of the first live slot with exactly this identifier, or -1.
int find_database(const char* id);

void handle_db(char* line);
void handle_send_db(char* line);
void handle_util_db(char* line);
void handle_supp_db(char* line);
