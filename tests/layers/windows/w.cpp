// windows reaching up into frontend: refused.
#include "frontend/f.h"
