#include "base/platform_state.h"

namespace {
// Nothing runs before main that needs it.
Platform the_platform;
}

Platform& platform() {
    return the_platform;
}

void fix_clock(long long seconds) {
    the_platform.clock_fixed = true;
    the_platform.fixed_clock = seconds;
}
