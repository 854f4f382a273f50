/*
 * Checks the poster's command line, both as makecommand builds it in command and as makedisplay
 * and showcommand put it before the user. Each table row is copied by fill into the program's
 * global fields, and the result is compared with the whole expected text. The display may replace
 * characters in names, while the built line must keep them.
 */
#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vr::test {
namespace {

// Text longer than room - 1 is cut without notice, so a case's strings must fit their fields.
void set(char* field, std::size_t room, const char* text) {
    std::snprintf(field, room, "%s", text);
}

struct header {
    const char* from;
    int tochoice;
    const char* to;
    const char* subject;
    int access;
    const char* conf;
    int messopt;
    const char* file;
    const char* ext;
    const char* dir = "";
};

// Sets every field, empty ones too, so no value from an earlier case remains. sizeof gives the
// room because the fields are arrays.
void fill(const header& h) {
    set(from, sizeof from, h.from);
    tochoice = h.tochoice;
    set(to, sizeof to, h.to);
    set(subject, sizeof subject, h.subject);
    accesschoice = h.access;
    set(conf, sizeof conf, h.conf);
    messopt = h.messopt;
    set(file, sizeof file, h.file);
    set(ext, sizeof ext, h.ext);
    set(dir, sizeof dir, h.dir);
}

// The recipient kind picks the switch: 0 gives /L=, 6 gives /B=, the others here /T=. With messopt
// 0 the text is SYSOP.TXT even when a file is set; 1 and -1 both give dir, file and ext joined. An
// empty conference leaves two blanks.
TEST(makecommand, FormatsByRecipientKind) {
    const struct { header h; const char* line; } cases[] = {
        {{"Board_Sysop", 1, "New_Member", "Hello", 0, "2", 0, "", ""},
         "/F=Board_Sysop /T=New_Member /S=Hello 0 2 SYSOP.TXT"},
        {{"Board_Sysop", 0, "20", "Hi", 0, "1", 0, "", ""}, "/F=Board_Sysop /L=20 /S=Hi 0 1 SYSOP.TXT"},
        {{"A", 6, "LIST.TXT", "Hi", 0, "1", 0, "", ""}, "/F=A /B=LIST.TXT /S=Hi 0 1 SYSOP.TXT"},
        {{"A", 2, "@NEW", "Hi", 0, "1", 0, "", ""}, "/F=A /T=@NEW /S=Hi 0 1 SYSOP.TXT"},
        {{"A", 5, "@USER", "Hi", 1, "1", 0, "", ""}, "/F=A /T=@USER /S=Hi 1 1 SYSOP.TXT"},
        {{"A", -1, "", "Hi", -1, "1", 0, "", ""}, "/F=A /T= /S=Hi -1 1 SYSOP.TXT"},
        {{"A", 4, "#12", "Two words", 0, "", 1, "NOTE", ".TXT"}, "/F=A /T=#12 /S=Two words 0  NOTE.TXT"},
        {{"A", 3, "ALL", "Hi", 0, "9", -1, "readme", ""}, "/F=A /T=ALL /S=Hi 0 9 readme"},
        {{"A", 6, "../DATA/LIST.TXT", "Hi", 0, "9", 1, "NOTE", ".TXT", "SUB/"},
         "/F=A /B=../DATA/LIST.TXT /S=Hi 0 9 SUB/NOTE.TXT"},
        {{"A", 3, "ALL", "Hi", 0, "9", 0, "NOTE", ".TXT", "SUB/"}, "/F=A /T=ALL /S=Hi 0 9 SYSOP.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        vpc_fixture pc;
        fill(c.h);
        makecommand();
        EXPECT_STREQ(command, c.line);
        // The heading and prompt take 25 characters, so 64 leaves room for them and the
        // terminator.
        char shown[command_room + 64];
        makedisplay(shown, sizeof shown);
        EXPECT_EQ(std::string(shown), std::string("\n Command Line:\n >> VARN ") + c.line);
    }
}

TEST(makecommand, TheEmptyRecordUsesTheLevelFormat) {
    vpc_fixture pc;
    makecommand();
    EXPECT_STREQ(command, "/F= /L= /S= 0  SYSOP.TXT");
}

TEST(makecommand, TheLongestFieldsAreNeverCut) {
    vpc_fixture pc;
    // A list file and a message file each a whole path.
    const std::string name(name_room, 'N'), subj(subject_room, 'S'), list(path_max, 'L'),
        base(file_name_max - 4, 'M'), where(path_max - file_name_max - 1, 'D');
    fill({name.c_str(), 6, list.c_str(), subj.c_str(), -1, "9999", 1, base.c_str(), ".txt", (where + "/").c_str()});
    // Written as a subtraction because 2147483648 does not fit an int; it prints as 11 characters.
    accesschoice = -2147483647 - 1;        // the widest number the field can hold
    makecommand();
    const std::string want = "/F=" + name + " /B=" + list + " /S=" + subj + " -2147483648 9999 " + where + "/" +
                             base + ".txt";
    EXPECT_EQ(std::string(command), want);
    // Ties command_room to the longest line, terminator not counted: a field that grows without it
    // fails here.
    EXPECT_EQ(want.size(), command_room);
}

// The confirmation window shows the names in the line as the dialog shows a name, whole;
// the line itself keeps them.
TEST(showcommand, ShowsTheNamesSafe) {
    // The literals are split after an escape where the next letter, E or e, would be read as
    // another hex digit.
    const struct { header h; const char* shown; } cases[] = {
        {{"A", 6, "x\x1b" "EW.TXT", "Hi", 0, "1", 0, "", ""}, "/F=A /B=x?EW.TXT /S=Hi 0 1 SYSOP.TXT"},
        {{"A", 6, "b\x07" "ell.TXT", "Hi", 0, "1", 0, "", ""}, "/F=A /B=b?ell.TXT /S=Hi 0 1 SYSOP.TXT"},
        {{"A", 3, "ALL", "Hi", 0, "1", 1, "\x01odd\x7f", ".txt"}, "/F=A /T=ALL /S=Hi 0 1 ?odd?.txt"},
        {{"A", 3, "ALL", "Hi", 0, "1", 1, "caf\xc3\xa9", ".txt"}, "/F=A /T=ALL /S=Hi 0 1 caf\xc3\xa9.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        vpc_fixture pc;
        fill(c.h);
        wopen(20, 1, 23, 78, 1, 0x17, 0x1F);
        wputs("Send Message (Y/n): Yes");
        showcommand();
        std::string row = pc.row_text(22, 2, 77);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        // The window has two inside rows, 21 and 22, so the heading must stand where the first of
        // them is, and the line below it.
        EXPECT_EQ(pc.row_text(21, 2, 16), " Command Line: ");
        EXPECT_EQ(row, std::string(" >> VARN ") + c.shown);
        EXPECT_EQ(vpc().bells, 0);
        makecommand();                 // the names as they are
        const std::string line = command;
        EXPECT_NE(line.find(std::string("=") + c.h.to + " /S="), std::string::npos);
        // The text file is the last word of the line; taking it from the last blank works while no
        // file name here contains one.
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), c.h.messopt == 0 ? std::string("SYSOP.TXT")
                                                                     : std::string(c.h.file) + c.h.ext);
    }
}

}  // namespace
}  // namespace vr::test
