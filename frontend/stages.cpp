// The dialog's stages. They draw nothing yet: the run shows the background for the
// welcome's two seconds and goes on to the poster with the header record as it starts.
#include "frontend/veririre.h"

#include "screen/pc/pc.h"

namespace vr {

void welcome() noexcept { pc_sleep(2); }
void getheader() noexcept {}
char confirm() noexcept { return 0; }
void cancelsend() noexcept {}
void showcommand() noexcept {}
void farewell() noexcept {}

}  // namespace vr
