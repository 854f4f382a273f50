#include "screen/pc/term/answers.h"

#include <algorithm>
#include <string_view>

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

// One colour component of 1-4 hex digits, scaled to 0-255; -1 when it is none.
int hex_component(const unsigned char* p, std::size_t n) {
    if (n == 0 || n > 4) return -1;
    unsigned v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + static_cast<unsigned>(d);
    }
    const unsigned max = (1u << (4 * n)) - 1;
    return static_cast<int>((v * 255 + max / 2) / max);
}

// The body of an OSC string, "4;n;rgb:r/g/b", into got; anything else changes nothing.
void read_palette(const unsigned char* p, std::size_t n, term_answers& got) {
    std::size_t i = 0;
    if (n < 2 || p[0] != '4' || p[1] != ';') return;
    int index = 0;
    for (i = 2; i < n && p[i] >= '0' && p[i] <= '9' && index < 256; ++i) index = index * 10 + (p[i] - '0');
    if (i == 2 || index >= 16 || n - i < 5 || std::string_view(reinterpret_cast<const char*>(p + i), 5) != ";rgb:")
        return;
    i += 5;
    int rgb[3];
    for (int k = 0; k < 3; ++k) {
        std::size_t j = i;
        while (j < n && p[j] != '/') ++j;
        if ((k < 2) != (j < n)) return;        // two slashes, no more
        if ((rgb[k] = hex_component(p + i, j - i)) < 0) return;
        i = j + 1;
    }
    got.palette[index] = static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    got.palette_known |= 1u << index;
}

// The end of the OSC string that starts at p[0] (ESC ]): the index after its BEL or ST,
// with the body's length in body; 0 when it is not complete in n bytes. An ESC that
// begins no ST ends it too, as no OSC string holds one: urxvt ends its answers so.
std::size_t osc_end(const unsigned char* p, std::size_t n, std::size_t& body) {
    for (std::size_t j = 2; j < n; ++j) {
        if (p[j] == 0x07) {
            body = j - 2;
            return j + 1;
        }
        if (p[j] == 0x1B) {
            if (j + 1 == n) return 0;                 // ST or a lone ESC: not known yet
            body = j - 2;
            return p[j + 1] == '\\' ? j + 2 : j + 1;
        }
    }
    return 0;
}

}  // namespace

void scan_answers(const unsigned char* p, std::size_t n, term_answers& got, std::string& rest) {
    std::size_t i = 0;
    while (i < n) {
        if (p[i] == 0x1B && i + 1 < n && p[i + 1] == ']') {
            std::size_t body = 0;
            const std::size_t len = osc_end(p + i, n - i, body);
            if (len == 0) {                             // cut short: not ours to judge
                rest.append(reinterpret_cast<const char*>(p + i), n - i);
                return;
            }
            read_palette(p + i + 2, body, got);
            i += len;
            continue;
        }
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
