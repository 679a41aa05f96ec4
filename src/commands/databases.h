#pragma once
// In-memory database slots: texts kept under eight-character identifiers.
#include "interp/command.h"
#include "interp/state.h"

// 1 for exactly 8 bytes holding at least 4 digits and 2 ASCII letters, else 0.
int validate_db_id(const char* id);

// Index of the first live slot with exactly this identifier, or -1.
int find_database(const State& state, const char* id);

// What ki.send.db and ki.util.db show of a slot.
struct SlotReport;
extern const SlotReport send_report, util_report;

void handle_db(Statement& statement);
// ki.send.db and ki.util.db: the slot shown as the row's SlotReport says.
void handle_show_db(Statement& statement);
void handle_supp_db(Statement& statement);
