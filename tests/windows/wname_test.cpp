#include "windows/wname.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vr::test {
namespace {

// The bytes of a display form as printable text, others in hex: "caf<82>.txt".
std::string readable(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            r += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            r += b;
        }
    }
    return r;
}

TEST(wshowname, SafeForTextOutputAndShortenedAsThePickerShortens) {
    const std::string long_list = std::string(240, 'a') + ".TXT";
    std::string accented;
    for (int i = 0; i < 10; ++i) accented += "\xc3\xa9";
    accented += ".txt";                                     // fourteen cells, 24 bytes
    const struct {
        const char* real;
        int width;
        std::string shown;
        std::size_t room = 300;        // exact room: AddressSanitizer sees a write past it
    } cases[] = {
        {"VIP.TXT", 0, "VIP.TXT"},
        {"VIP.TXT", 7, "VIP.TXT"},                          // just fits
        {"VIP.TXT", 6, "VI~TXT"},                           // the end at most half the width
        {"VIP.TXT", -1, "VIP.TXT"},
        {"a-very-long-name-for-this-list.txt", 14, "a-very-lo~.txt"},
        {long_list.c_str(), 25, std::string(20, 'a') + "~.TXT"},
        {long_list.c_str(), 0, long_list},
        {"a.verylongextension", 10, "a.ve~nsion"},
        {".profile-of-a-user", 8, ".profil~"},             // a leading dot begins no extension
        {"long-directory-name/", 10, "long-dir~/"},
        {"no-dot-at-all", 5, "no-d~"},
        {"abc", 2, "a~"},
        {"abc", 1, "~"},
        {"x\x1b" "EW.TXT", 0, "x?EW.TXT"},
        {"b\x07" "ell.TXT", 0, "b?ell.TXT"},
        {"\x01\x08\t\n\r\x1b\x1f\x7f", 0, "????????"},
        {"a b", 0, "a b"},
        {"caf\xc3\xa9.txt", 0, "caf\x82.txt"},
        {"\xe2\x86\x90[31m", 0, "?[31m"},                  // the glyph of ESC is ESC to text output
        {"\xe2\x98\xba\xe2\x8c\x82", 0, "??"},              // the glyphs of 01h and 7Fh
        {"\xe4\xb8\x80.txt", 0, "?.txt"},                   // no glyph
        {"\xe9t\xe9.txt", 0, "?t?.txt"},                    // Latin-1, not UTF-8
        {"end\xc3", 0, "end?"},                             // a sequence cut short
        {"\xc3(", 0, "?("},                                 // broken: the byte after it counts
        {accented.c_str(), 14, std::string(10, '\x82') + ".txt"},   // cells, not bytes
        {accented.c_str(), 13, std::string(8, '\x82') + "~.txt"},
        {"", 0, ""},
        {nullptr, 5, ""},
        {"VIP.TXT", 0, "VIP", 4},                           // cut to the room
        {long_list.c_str(), 25, std::string(9, 'a'), 10},
        {"VIP.TXT", 0, "", 1},
    };
    for (const auto& c : cases) {
        const std::string real = c.real != nullptr ? c.real : "(null)";
        SCOPED_TRACE(readable(real.substr(0, 40)) + " in " + std::to_string(c.width) + " cells, " +
                     std::to_string(c.room) + " bytes");
        std::vector<char> out(c.room, 'Z');
        wshowname(c.real, out.data(), out.size(), c.width);
        const std::string got(out.data());
        EXPECT_EQ(readable(got), readable(c.shown));
    }
}

TEST(wshowname, TheCellsFormKeepsTheGlyphsOfTheControlCodes) {
    // Written cell by cell, as the file picker writes names, a control code is a glyph:
    // the byte as its own code, and a character whose glyph is one as that code. The byte
    // 7Fh, a character without a glyph and what is not UTF-8 are "?" as in the text form,
    // and shortening is the same.
    const struct {
        const char* real;
        int width;
        std::string shown;
    } cases[] = {
        {"x\x1b" "EW.TXT", 0, "x\x1b" "EW.TXT"},
        {"\x01\x08\t\n\r\x1b\x1f", 0, "\x01\x08\t\n\r\x1b\x1f"},
        {"\x7f", 0, "?"},
        {"\xe2\x86\x90[31m", 0, "\x1b[31m"},                // the glyph of ESC
        {"\xe2\x98\xba\xe2\x8c\x82", 0, "\x01\x7f"},         // the glyphs of 01h and 7Fh
        {"caf\xc3\xa9.txt", 0, "caf\x82.txt"},
        {"\xe4\xb8\x80.txt", 0, "?.txt"},
        {"\xe9t\xe9.txt", 0, "?t?.txt"},
        {"esc\x1b[31m-and-more.txt", 14, "esc\x1b[31m-~.txt"},
        {"a-very-long-name-for-this-list.txt", 14, "a-very-lo~.txt"},
        {"long-directory-name/", 10, "long-dir~/"},
        {nullptr, 5, ""},
    };
    for (const auto& c : cases) {
        const std::string real = c.real != nullptr ? c.real : "(null)";
        SCOPED_TRACE(readable(real) + " in " + std::to_string(c.width) + " cells");
        std::vector<char> out(real.size() + 1, 'Z');   // as long as the name: always room
        wshowname(c.real, out.data(), out.size(), c.width, name_output::cells);
        EXPECT_EQ(readable(out.data()), readable(c.shown));
    }
}

TEST(wshowname, NoRoomWritesNothing) {
    char out = 'Z';
    wshowname("VIP.TXT", &out, 0, 0);
    EXPECT_EQ(out, 'Z');
}

}  // namespace
}  // namespace vr::test
