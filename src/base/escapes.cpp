#include "base/escapes.h"

#include "base/platform_state.h"

void set_escapes_enabled(bool enabled) {
    platform().escapes_enabled = enabled;
}

const char* escape(const char* sequence) {
    return platform().escapes_enabled ? sequence : "";
}
