// The terminal back end going round the include directories, and into the other back end: both refused.
#include "../../../windows/w.h"
#include "screen/pc/virt/v.h"
#include "t.h"
