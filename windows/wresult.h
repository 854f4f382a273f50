// Shared by the window layer's files: every operation ends by storing its result code.
#pragma once

#include "windows/window.h"

#include <cstdint>

namespace vr {

// Stores code in _winfo.errno_ and returns it.
inline int wresult(int code) noexcept {
    _winfo.errno_ = static_cast<int16_t>(code);
    return code;
}

}  // namespace vr
