#include "screen/pc/term/console_keyboard.h"

#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vr {

namespace {

constexpr unsigned tty_major = 4;            // /dev/ttyN: the virtual consoles 1 to 63
constexpr unsigned last_console = 63;

int console_fd = -1;     // the console's descriptor; -1 when the terminal is none
int number = 0;          // which one, 1 to 63; 0 for /dev/tty0 and the like, the one shown

bool console_shown() {
    if (number == 0) return true;   // these name the console shown, whichever
    vt_stat vs{};
    return ioctl(console_fd, VT_GETSTATE, &vs) == 0 && vs.v_active == number;
}

}  // namespace

void console_init(int in_fd, int out_fd) noexcept {
    struct stat in{}, out{};
    if (fstat(in_fd, &in) != 0 || fstat(out_fd, &out) != 0 || !S_ISCHR(in.st_mode) || in.st_rdev != out.st_rdev)
        return;   // keys from one terminal and the screen on another: neither is "the console"
    char type = 0;
    if (ioctl(in_fd, KDGKBTYPE, &type) != 0) return;   // no console keyboard behind it
    console_fd = in_fd;
    const unsigned minor_number = minor(in.st_rdev);
    if (major(in.st_rdev) == tty_major && minor_number >= 1 && minor_number <= last_console)
        number = static_cast<int>(minor_number);
}

int console_number() noexcept { return number; }

// The flag first: the keymap reads it. The lights follow the flags unless a program set
// them by hand (KDSETLED), and then they show what it set, which differs from the flags:
// the Caps light alone is put out, and they stay set by hand. KDGETLED gives the lights
// of the console shown, so they are looked at only when that is ours. KDGKBLED gives the
// lock flags in its low three bits and their defaults in the three above; both go back
// as they were but for Caps Lock's own flag.
void console_capslock_off() noexcept {
    if (console_fd < 0) return;
    char flags = 0, lights = 0;
    if (ioctl(console_fd, KDGKBLED, &flags) != 0) return;
    const bool by_hand = console_shown() && ioctl(console_fd, KDGETLED, &lights) == 0 &&
                         (lights & 7) != (flags & 7);
    if ((flags & K_CAPSLOCK) != 0 &&
        ioctl(console_fd, KDSKBLED, static_cast<unsigned long>(flags & ~K_CAPSLOCK & 0x77)) != 0)
        return;
    if (by_hand && (lights & LED_CAP) != 0)
        ioctl(console_fd, KDSETLED, static_cast<unsigned long>(lights & 7 & ~LED_CAP));
}

}  // namespace vr
