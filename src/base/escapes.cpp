#include "base/escapes.h"

namespace {
bool escapes_enabled = true;
}

void set_escapes_enabled(bool enabled) {
    escapes_enabled = enabled;
}

const char* escape(const char* sequence) {
    return escapes_enabled ? sequence : "";
}
