// Half of a cycle the include check must report.
#include "b.h"
