#include "base/platform_state.h"

namespace {
constinit Platform the_platform;
}

Platform& platform() {
    return the_platform;
}
