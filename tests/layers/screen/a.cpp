// screen reaching up into windows: refused.
#include "windows/w.h"
