// The program's entry wires the terminal back end in: allowed.
#include "screen/pc/term/t.h"
#include "windows/w.h"
