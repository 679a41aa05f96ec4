#include "base/platform_state.h"

namespace {
// Nothing runs before main that needs it.
Platform the_platform;
}

Platform& platform() {
    return the_platform;
}
