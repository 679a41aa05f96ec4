#include "base/platform_state.h"

// Nothing runs before main that needs it.
Platform platform_detail::the_platform;

void fix_clock(long long seconds) {
    platform_detail::the_platform.clock_fixed = true;
    platform_detail::the_platform.fixed_clock = seconds;
}
