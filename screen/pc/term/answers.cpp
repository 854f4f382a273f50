#include "screen/pc/term/answers.h"

#include <algorithm>

namespace vr {

namespace {

// A cursor position report: digits ; digits.
bool read_position(const unsigned char* p, std::size_t n, int& row, int& col) {
    int v[2] = {0, 0}, at = 0;
    bool digits[2] = {false, false};
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == ';' && at == 0) {
            at = 1;
        } else if (p[i] >= '0' && p[i] <= '9') {
            if (v[at] < 10000) v[at] = v[at] * 10 + (p[i] - '0');
            digits[at] = true;
        } else {
            return false;
        }
    }
    if (at != 1 || !digits[0] || !digits[1]) return false;
    row = v[0];
    col = v[1];
    return true;
}

}  // namespace

void scan_answers(const unsigned char* p, std::size_t n, term_answers& got, std::string& rest) {
    std::size_t i = 0;
    while (i < n) {
        if (p[i] != 0x1B || i + 1 >= n || p[i + 1] != '[') {
            rest += static_cast<char>(p[i++]);
            continue;
        }
        std::size_t j = i + 2;
        while (j < n && p[j] >= 0x30 && p[j] <= 0x3F) ++j;
        if (j == n) {                                   // cut short: not ours to judge
            rest.append(reinterpret_cast<const char*>(p + i), n - i);
            return;
        }
        const unsigned char fin = p[j];
        const unsigned char* params = p + i + 2;
        const std::size_t nparams = j - i - 2;
        int row = 0, col = 0;
        if (fin == 'R' && read_position(params, nparams, row, col)) {
            got.cpr_row = row;
            got.cpr_col = col;
            if (got.ncpr < term_answers::max_reports) {
                got.cpr_rows[got.ncpr] = row;
                got.cpr_cols[got.ncpr++] = col;
            }
        } else if (fin == 'u' && nparams > 1 && params[0] == '?') {
            int flags = 0;
            for (std::size_t k = 1; k < nparams && params[k] >= '0' && params[k] <= '9'; ++k)
                flags = std::min(flags * 10 + (params[k] - '0'), 1 << 20);
            got.keyboard_flags = flags;
        } else if (fin == 'c' && nparams > 0 && params[0] == '?') {
            got.device_attributes = true;
        } else {
            rest.append(reinterpret_cast<const char*>(p + i), j + 1 - i);
        }
        i = j + 1;
    }
}

}  // namespace vr
