// The other half.
#include "a.h"
