#include "frontend/words.h"
#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "scratch_dir.h"
#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

void key(uint16_t code) { vpc_script({vkey(code)}); }
void line(const char* text) {
    vpc_type(text);
    key(key_enter);
}
// Moves a list's bar from one line to another and takes it.
void choose(int from_line, int to_line) {
    for (int i = from_line; i < to_line; ++i) key(key_down);
    for (int i = from_line; i > to_line; --i) key(key_up);
    key(key_enter);
}

// A whole run on the virtual PC, with the poster's line and the programs started.
struct run_pc : vpc_fixture {
    ~run_pc() { EXPECT_EQ(vpc().starved, 0); }
    int go() { return run(); }
    const vpc_spawn_record* poster() const {
        for (const auto& s : vpc().spawns)
            if (s.name == "varn") return &s;
        return nullptr;
    }
    std::string poster_line() const { return poster() && poster()->argv.size() == 2 ? poster()->argv[1] : "(none)"; }
};

// Columns c0..c1 of a row of a screen saved earlier, as UTF-8 text.
std::string saved_text(const std::vector<uint16_t>& w, int r, int c0, int c1) {
    std::string s;
    for (int c = c0; c <= c1; ++c) s += utf8(cp437_unicode[w[static_cast<std::size_t>(r * 80 + c)] & 0xFF]);
    return s;
}

// The dialog up to the confirmation, in the common way: a name, a kind, the rest.
void sender(const char* name = "board sysop") { line(name); }
void rest(const char* subj = "Hello", int access_line = 0, const char* conference = "2") {
    line(subj);
    choose(0, access_line);
    line(conference);
}

// A whole run that asks nothing beyond the common questions: All Users, Create, Enter.
// When no editor starts, a key goes to the notice that says so; an N there would end
// the run if the question took it.
void plain_run(bool no_editor = false) {
    sender();
    choose(1, 3);
    rest();
    choose(0, 0);
    if (no_editor) key(bios_code_for_ascii('n'));
    key(key_enter);
}

// Caps Lock on as the program starts: it is off from the sender's question on, as the
// PC's was, so names typed in small letters are capitalised as ever, and the rest of the
// dialog comes as typed.
TEST(run, CapsLockOnAtTheStartIsOffForTheSender) {
    run_pc pc;
    vpc().caps_lock = true;
    sender("john smith");
    choose(1, 1);
    line("ann lee");
    rest("Hello");
    choose(0, 0);
    key(bios_code_for_ascii('y'));
    EXPECT_EQ(pc.go(), 0);
    EXPECT_EQ(pc.poster_line(), "/F=John_Smith /T=Ann_Lee /S=Hello 0 2 SYSOP.TXT");
    EXPECT_FALSE(vpc().caps_lock);
}

TEST(run, TheExampleRun) {
    run_pc pc;
    sender();
    choose(1, 1);                 // Specific User, where the bar starts
    line("new member");
    rest();
    choose(0, 0);                 // Create
    key(bios_code_for_ascii('y'));
    EXPECT_EQ(pc.go(), 0);
    EXPECT_EQ(pc.poster_line(), "/F=Board_Sysop /T=New_Member /S=Hello 0 2 SYSOP.TXT");
    ASSERT_EQ(vpc().spawns.size(), 2u);
    const auto& editor = vpc().spawns[0];
    EXPECT_EQ(editor.name, "edit.com");
    EXPECT_EQ(editor.argv, (std::vector<std::string>{"edit.com", "SYSOP.TXT"}));
    const std::string line = pc.poster_line();
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), editor.argv.back());   // the file the poster reads
    EXPECT_EQ(editor.cwd, fs::current_path().string());
    EXPECT_TRUE(editor.full_screen);
    EXPECT_FALSE(pc.poster()->full_screen);
    for (uint16_t cell : pc.poster()->screen) ASSERT_EQ(cell, 0x0720);   // cleared for the poster
    EXPECT_STREQ(command, pc.poster_line().c_str());
}

TEST(run, EachKindOfRecipient) {
    const struct { int kind; const char* typed; const char* to; const char* line; } cases[] = {
        {0, "20", "20", "/F=Board_Sysop /L=20 /S=Hello 0 2 SYSOP.TXT"},
        {1, "new member", "New_Member", "/F=Board_Sysop /T=New_Member /S=Hello 0 2 SYSOP.TXT"},
        {2, nullptr, "@NEW", "/F=Board_Sysop /T=@NEW /S=Hello 0 2 SYSOP.TXT"},
        {3, nullptr, "ALL", "/F=Board_Sysop /T=ALL /S=Hello 0 2 SYSOP.TXT"},
        {4, "123", "#123", "/F=Board_Sysop /T=#123 /S=Hello 0 2 SYSOP.TXT"},
        {5, nullptr, "@USER", "/F=Board_Sysop /T=@USER /S=Hello 0 2 SYSOP.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        run_pc pc;
        sender();
        choose(1, c.kind);
        if (c.typed) line(c.typed);
        rest();
        choose(0, 0);
        key(key_enter);           // Enter answers Yes
        pc.go();
        EXPECT_STREQ(to, c.to);
        EXPECT_EQ(tochoice, c.kind);
        EXPECT_EQ(pc.poster_line(), c.line);
    }
}


TEST(run, AFileListAndAMessageFileInASubdirectory) {
    scratch_dir d;
    d.file("VIP.TXT");
    d.file("texts/NOTE.TXT");
    run_pc pc;
    sender();
    choose(1, 6);                 // File List: ../ ./ VIP.TXT texts/
    choose(0, 2);
    rest("Hi", 1, "7");           // Private
    choose(0, 1);                 // Picklist: into texts/, then NOTE.TXT
    choose(0, 3);
    choose(0, 2);
    key(bios_code_for_ascii('Y'));
    pc.go();
    ASSERT_NE(sendlist, nullptr);
    EXPECT_EQ(pc.poster_line(), "/F=Board_Sysop /B=VIP.TXT /S=Hi 1 7 texts/NOTE.TXT");
    EXPECT_STREQ(dir, "texts/");
    EXPECT_EQ(vpc().spawns.size(), 1u);   // no editor
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A picked file reaches the poster as it lies from the current directory: the name alone
// there, else the path from there, through a link as the sysop went through it and not to
// where the link leads. The dialog's recipient line and the confirmation show the same.
TEST(run, APickedFileKeepsItsPathFromTheCurrentDirectory) {
    // The run starts in bbs/, which lists ../ ./ HERE.TXT LINK/ SUB/; LINK leads to
    // ../DATA, and the scratch directory above lists ../ ./ DATA/ bbs/.
    const struct { const char* where; std::vector<int> lines; std::string posted; } cases[] = {
        {"the current directory", {2}, "HERE.TXT"},
        {"a subdirectory", {4, 2}, "SUB/NOTE.TXT"},
        {"the parent's other directory", {0, 2, 2}, "../DATA/LIST.TXT"},
        {"through a link", {3, 2}, "LINK/LIST.TXT"},
        {"back up out of a link", {3, 0, 2}, "HERE.TXT"},
    };
    for (const bool list_file : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(list_file ? "list file" : "message file") + " in " + c.where);
            scratch_dir d;
            d.file("DATA/LIST.TXT");
            d.file("bbs/HERE.TXT");
            d.file("bbs/SUB/NOTE.TXT");
            fs::create_directory_symlink(d.root / "DATA", d.root / "bbs/LINK");
            fs::current_path(d.root / "bbs");
            run_pc pc;
            std::string recipient_row, command_row;
            vpc().on_wait = [&] {
                if (_winfo.total == 2 && _winfo.active->srow == 20) recipient_row = rtrim(pc.row_text(9, 11, 69));
            };
            vpc().on_sleep = [&] {
                if (_winfo.total == 2 && _winfo.active->srow == 20) command_row = rtrim(pc.row_text(22, 2, 77));
            };
            sender();
            choose(1, list_file ? 6 : 3);
            if (list_file)
                for (const int l : c.lines) choose(0, l);
            rest();
            choose(0, list_file ? 0 : 1);   // Create, or Picklist
            if (!list_file)
                for (const int l : c.lines) choose(0, l);
            key(key_enter);
            pc.go();
            const std::string line = list_file ? "/F=Board_Sysop /B=" + c.posted + " /S=Hello 0 2 SYSOP.TXT"
                                               : "/F=Board_Sysop /T=ALL /S=Hello 0 2 " + c.posted;
            EXPECT_EQ(pc.poster_line(), line);
            EXPECT_EQ(command_row, " >> VARN " + line);
            EXPECT_EQ(recipient_row, list_file ? "               To: File List -> " + c.posted
                                               : "               To: All Users");
        }
    }
}

// The picked list file's name on the dialog's recipient line, as the confirmation finds
// the dialog: shown so that it cannot steer the window and on its one row, with the
// subject on the next; the poster gets the real name.
TEST(run, AListFilesNameIsShownSafeAndOnItsRow) {
    const std::string fits = std::string(22, 'b') + ".TXT";   // the rest of the row but one
    const std::string one_over = std::string(23, 'c') + ".TXT";
    const std::string longest = std::string(240, 'a') + ".TXT";
    // Characters whose glyphs are control codes: a name that holds the codes themselves
    // cannot be posted at all.
    const struct { std::string real, shown; } cases[] = {
        {"x\u2190" "EW.TXT", "x?EW.TXT"},                  // ESC E W would clear the window
        {"b\u2022" "ell.TXT", "b?ell.TXT"},                // a bell would ring
        {"tab\u25CB" "and\u25D9" "line\u266A.TXT", "tab?and?line?.TXT"},
        {"caf\xc3\xa9.TXT", "caf\xc3\xa9.TXT"},            // as the picker lists it
        {fits, fits},
        {one_over, std::string(21, 'c') + "~.TXT"},
        {longest, std::string(21, 'a') + "~.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown + " (" + std::to_string(c.real.size()) + " bytes)");
        scratch_dir d;
        d.file(c.real);
        run_pc pc;
        std::vector<std::string> at_confirm;   // rows 4-12 inside the dialog
        vpc().on_wait = [&] {
            if (_winfo.total != 2 || _winfo.active->srow != 20) return;
            at_confirm.clear();
            for (int r = 4; r <= 12; ++r) at_confirm.push_back(pc.row_text(r, 11, 69));
        };
        sender();
        choose(1, 6);
        choose(0, 2);                 // ../ ./ and the file
        rest();
        choose(0, 0);
        key(key_enter);
        pc.go();
        ASSERT_EQ(at_confirm.size(), 9u);
        EXPECT_EQ(at_confirm[0], "   -=  Please enter your message header information  =-    ");
        EXPECT_EQ(rtrim(at_confirm[4]), "             From: Board_Sysop");
        EXPECT_EQ(rtrim(at_confirm[5]), "               To: File List -> " + c.shown);
        EXPECT_EQ(rtrim(at_confirm[6]), "          Subject: Hello");
        EXPECT_EQ(rtrim(at_confirm[7]), "      Read Access: Public");
        EXPECT_EQ(vpc().bells, 0);
        EXPECT_EQ(pc.poster_line(), "/F=Board_Sysop /B=" + c.real + " /S=Hello 0 2 SYSOP.TXT");
    }
}

// A file whose path the poster's command line cannot carry is listed, but picking it says
// why over the listing, which stays open, and the next pick is what is posted. What
// counts is the path as the line gives it: a blank in a directory on the way refuses, a
// blank in the current directory's own path does not.
TEST(run, AFileThePosterCouldNotTakeIsRefusedAndAnotherPicked) {
    const std::string blank = "A blank in its path would split it for the poster.";
    const std::string control = "A control character in its path cannot be posted.";
    const std::string list_line = "/F=Board_Sysop /B=LIST.TXT /S=Hello 0 2 SYSOP.TXT";
    const std::string note_line = "/F=Board_Sysop /T=ALL /S=Hello 0 2 ";
    const std::vector<std::vector<int>> past_list = {{0, 3}, {3, 2}};   // ../ ./ LIST.TXT the other
    const struct {
        const char* what;
        std::vector<std::string> files;
        const char* start;                   // where the run starts, under the scratch directory
        bool list_file;
        std::vector<std::vector<int>> picks;   // the lines the bar goes from and to in each choice
        std::size_t refused_after;           // the choice the notice follows, or none
        std::string shown, reason, line;
    } cases[] = {
        {"a blank in the message file's name", {"my note.txt", "note.txt"}, "", false, {{0, 2}, {2, 3}}, 0,
         "my note.txt", blank, note_line + "note.txt"},
        {"a blank in the list file's name", {"LIST.TXT", "my list.txt"}, "", true, past_list, 0, "my list.txt",
         blank, list_line},
        {"a blank in a directory on the way", {"NOTE.TXT", "my dir/NOTE.TXT"}, "", false,
         {{0, 3}, {0, 2}, {2, 0}, {0, 2}}, 1, "NOTE.TXT", blank, note_line + "NOTE.TXT"},
        {"a blank only in the current directory's path", {"my dir/NOTE.TXT"}, "my dir", false, {{0, 2}},
         std::size_t(-1), "", "", note_line + "NOTE.TXT"},
        {"tab, line feed and carriage return", {"LIST.TXT", "tab\tand\nline\r.TXT"}, "", true, past_list, 0,
         "tab○and◙line♪.TXT", control, list_line},
        {"escape", {"LIST.TXT", "x\x1b" "EW.TXT"}, "", true, past_list, 0, "x←EW.TXT", control, list_line},
        {"bell", {"LIST.TXT", "b\x07" "ell.TXT"}, "", true, past_list, 0, "b•ell.TXT", control, list_line},
        {"delete", {"LIST.TXT", "del\x7f.TXT"}, "", true, past_list, 0, "del?.TXT", control, list_line},
    };
    const auto trimmed = [](std::string s) {
        s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
        return rtrim(s);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir d;
        for (const std::string& f : c.files) d.file(f);
        fs::current_path(d.root / c.start);
        run_pc pc;
        std::vector<std::string> notices;   // name and reason of each notice over a listing
        vpc().on_wait = [&] {
            if (_winfo.total != 3) return;
            const _wrec_t& w = *_winfo.active;
            notices.push_back(trimmed(pc.row_text(w.srow + 1, w.scol + 1, w.ecol - 1)));
            notices.push_back(trimmed(pc.row_text(w.srow + 2, w.scol + 1, w.ecol - 1)));
        };
        const auto pick_file = [&] {
            for (std::size_t i = 0; i < c.picks.size(); ++i) {
                choose(c.picks[i][0], c.picks[i][1]);
                if (i == c.refused_after) key(key_enter);   // taken by the notice alone
            }
        };
        sender();
        choose(1, c.list_file ? 6 : 3);
        if (c.list_file) pick_file();
        rest();
        choose(0, c.list_file ? 0 : 1);   // Create, or Picklist
        if (!c.list_file) pick_file();
        key(key_enter);
        pc.go();
        const std::vector<std::string> said =
            c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown, c.reason};
        EXPECT_EQ(notices, said);
        EXPECT_EQ(pc.poster_line(), c.line);
    }
}

TEST(run, EscInTheListsGivesTheirEscValues) {
    scratch_dir d;
    d.file("MSG.TXT");
    run_pc pc;
    sender();
    key(key_esc);                 // recipient kind: no recipient line
    line("Hi");
    key(key_esc);                 // read access: shown as Private, -1 on the line
    line("1");
    key(key_esc);                 // message source: the picker opens
    choose(0, 2);                 // ../ ./ MSG.TXT
    key(key_esc);                 // the confirmation: goes on as Yes
    pc.go();
    EXPECT_EQ(tochoice, -1);
    EXPECT_EQ(accesschoice, -1);
    EXPECT_EQ(messopt, -1);
    EXPECT_EQ(pc.poster_line(), "/F=Board_Sysop /T= /S=Hi -1 1 MSG.TXT");
}

TEST(run, EscInTheFilePickerLeavesTheNameEmpty) {
    scratch_dir d;
    d.file("MSG.TXT");
    run_pc pc;
    sender();
    choose(1, 3);
    rest();
    choose(0, 1);
    key(key_esc);                 // no message file after all
    key(key_enter);
    pc.go();
    EXPECT_EQ(pc.poster_line(), "/F=Board_Sysop /T=ALL /S=Hello 0 2 ");
}

TEST(run, TheAnswerNoStartsNothingAndSaysThankYou) {
    run_pc pc;
    sender();
    choose(1, 3);
    rest();
    choose(0, 0);
    key(bios_code_for_ascii('q'));    // ignored
    key(bios_code_for_ascii('n'));
    EXPECT_EQ(pc.go(), 0);
    EXPECT_EQ(pc.poster(), nullptr);
    EXPECT_TRUE(vpc().console_cleared);
    EXPECT_EQ(vpc().stdout_text, "Thank you for using VARN and VERIRire !\n");
}

TEST(run, EndsWithThePostersStatusOr127WhenNoneStarts) {
    const struct { int spawned; int code; bool failed; } cases[] = {
        {0, 0, false},
        {3, 3, false},
        {128 + 9, 128 + 9, false},       // SIGKILL
        {128 + 11, 128 + 11, false},     // SIGSEGV
        {127, 127, false},               // the poster's own 127 is no failure to start it
        {-1, 127, true},                 // not found, not executable, exec failed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawned);
        run_pc pc;
        vpc().spawn_result = c.spawned;   // the editor's too
        plain_run(c.spawned == -1);
        EXPECT_EQ(pc.go(), c.code);
        EXPECT_EQ(poster_failed, c.failed);
        EXPECT_NE(pc.poster(), nullptr);
        EXPECT_TRUE(vpc().console_cleared);   // the terminal is given back before any word
    }
}

TEST(run, TheAnswerNoEndsWithZeroWhateverThePosterWouldHaveGiven) {
    run_pc pc;
    vpc().spawn_result = -1;          // the editor's too
    sender();
    choose(1, 3);
    rest();
    choose(0, 0);
    key(key_esc);                     // the notice that no editor started
    key(bios_code_for_ascii('N'));
    EXPECT_EQ(pc.go(), 0);
    EXPECT_FALSE(poster_failed);
}

// Sets (or, for null, unsets) an environment variable for one scope, then puts back what
// was there.
struct env_setting {
    const char* name;
    bool had;
    std::string old;
    env_setting(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        value ? setenv(n, value, 1) : unsetenv(n);
    }
    ~env_setting() { had ? setenv(name, old.c_str(), 1) : unsetenv(name); }
    env_setting(const env_setting&) = delete;
    env_setting& operator=(const env_setting&) = delete;
};

// A start as "lookup name [argv0][argv1]...", so that blanks and empty arguments show.
std::string start_text(const vpc_spawn_record& s) {
    std::string t = std::string(s.lookup == spawn_dos ? "dos " : s.lookup == spawn_unix ? "unix " : "? ") + s.name + " ";
    for (const std::string& a : s.argv) t += "[" + a + "]";
    return t;
}

TEST(run, WithoutEditComTheSystemEditorIsStarted) {
    const std::string poster = "dos varn [varn][/F=Board_Sysop /T=ALL /S=Hello 0 2 SYSOP.TXT]";
    const std::string edit_com = "dos edit.com [edit.com][SYSOP.TXT]";
    const struct {
        const char* visual;
        const char* editor;
        std::vector<std::string> failing;    // names that cannot be started
        std::vector<std::string> starts;     // between edit.com and the poster
        bool none_starts = false;            // and a notice says so
    } cases[] = {
        {"myed -w", "other", {"edit.com"}, {"unix myed [myed][-w][SYSOP.TXT]"}},
        {nullptr, "  nano  -R ", {"edit.com"}, {"unix nano [nano][-R][SYSOP.TXT]"}},
        {nullptr, nullptr, {"edit.com"}, {"unix editor [editor][SYSOP.TXT]"}},
        {"myed", nullptr, {"edit.com", "myed"}, {"unix myed [myed][SYSOP.TXT]", "unix editor [editor][SYSOP.TXT]"}},
        {"myed", "other", {"edit.com", "myed"}, {"unix myed [myed][SYSOP.TXT]", "unix other [other][SYSOP.TXT]"}},
        {nullptr, nullptr, {"edit.com", "editor"}, {"unix editor [editor][SYSOP.TXT]", "unix vi [vi][SYSOP.TXT]"}},
        {"myed", "other", {"edit.com", "myed", "other", "editor", "vi"},
         {"unix myed [myed][SYSOP.TXT]", "unix other [other][SYSOP.TXT]", "unix editor [editor][SYSOP.TXT]",
          "unix vi [vi][SYSOP.TXT]"}, true},
        {"myed", "other", {}, {}},                                   // edit.com started: nothing else
        {"emacsclient -a \"\"", nullptr, {"edit.com"}, {"unix emacsclient [emacsclient][-a][][SYSOP.TXT]"}},
        {"'/opt/my editor/ed' --wait", nullptr, {"edit.com"},
         {"unix /opt/my editor/ed [/opt/my editor/ed][--wait][SYSOP.TXT]"}},
        {"\"$HOME/bin/ed\" ~/notes '*'", nullptr, {"edit.com"},
         {"unix $HOME/bin/ed [$HOME/bin/ed][~/notes][*][SYSOP.TXT]"}},
        {"'open", "ed", {"edit.com"}, {"unix ed [ed][SYSOP.TXT]"}},   // cannot be split: skipped
        {"ed\\", "nano", {"edit.com"}, {"unix nano [nano][SYSOP.TXT]"}},
        {"myed", "\"open", {"edit.com", "myed"}, {"unix myed [myed][SYSOP.TXT]", "unix editor [editor][SYSOP.TXT]"}},
        {" \t ", "", {"edit.com"}, {"unix editor [editor][SYSOP.TXT]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("VISUAL=") + (c.visual ? c.visual : "(unset)") +
                     " EDITOR=" + (c.editor ? c.editor : "(unset)"));
        run_pc pc;
        const env_setting visual("VISUAL", c.visual), editor("EDITOR", c.editor);
        vpc().on_spawn = [&c](const vpc_spawn_record& s) {
            return std::find(c.failing.begin(), c.failing.end(), s.name) != c.failing.end() ? -1 : 0;
        };
        plain_run(c.none_starts);
        pc.go();
        std::vector<std::string> expected{edit_com};
        expected.insert(expected.end(), c.starts.begin(), c.starts.end());
        expected.push_back(poster);
        std::vector<std::string> seen;
        for (const auto& s : vpc().spawns) seen.push_back(start_text(s));
        EXPECT_EQ(seen, expected);
    }
}

// With Create and no editor that starts, a notice says so over the dialog, and holds until
// a key, which it takes, or for two seconds; then the question, where No still ends it.
TEST(run, WhenNoEditorStartsANoticeSaysSo) {
    const struct {
        const char* what;
        bool mouse;
        std::vector<vpc_event> at_notice;   // after_ms after the message source is taken
        unsigned after_ms;
        uint16_t answer;                    // to the question, answer_ms after that
        unsigned answer_ms;
        uint64_t min_ms, max_ms;            // how long the notice held
    } cases[] = {
        {"a key", false, {vkey(bios_code_for_ascii('n'))}, 700, key_enter, 100, 700, 755},
        {"a click", true, {vpress(0, 12, 40), vrelease(0, 12, 40)}, 400, key_enter, 100, 400, 455},
        {"two seconds", false, {}, 0, bios_code_for_ascii('y'), 3000, 1977, 2033},
        {"then No", false, {vkey(key_esc)}, 300, bios_code_for_ascii('n'), 100, 300, 355},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_pc pc;
        vpc().on_spawn = [](const vpc_spawn_record& s) { return s.name == "varn" ? 0 : -1; };
        std::vector<uint16_t> at_notice, at_question;
        uint64_t shown_ms = 0, asked_ms = 0;
        vpc().on_tick_wait = [&] {
            if (!at_notice.empty() || _winfo.total != 2 || _winfo.active->srow != 13) return;
            at_notice = pc.cells();
            shown_ms = vpc().clock_ms;
        };
        vpc().on_wait = [&] {
            if (!at_question.empty() || _winfo.total != 2 || _winfo.active->srow != 20) return;
            at_question = pc.cells();
            asked_ms = vpc().clock_ms;
        };
        if (c.mouse) {
            msinit();
            mssupport(3);
            vpc_now({vmove(12, 40)});
        }
        sender();
        choose(1, 3);
        rest();
        choose(0, 0);
        if (!c.at_notice.empty()) vpc_script(c.at_notice, c.after_ms);
        vpc_script({vkey(c.answer)}, c.answer_ms);
        pc.go();

        ASSERT_FALSE(at_notice.empty());
        const auto text = [&](int r, int c0, int c1) { return saved_text(at_notice, r, c0, c1); };
        const auto attr = [&](int r, int col) { return at_notice[static_cast<std::size_t>(r * 80 + col)] >> 8; };
        EXPECT_EQ(text(13, 12, 68), "┌────────────────────── No Editor ──────────────────────┐");
        EXPECT_EQ(text(14, 12, 68), "│    No editor could be started to write SYSOP.TXT.     │");
        EXPECT_EQ(text(15, 12, 68), "│   Tried edit.com, $VISUAL, $EDITOR, editor and vi.    │");
        EXPECT_EQ(text(16, 12, 68), "│ Set VISUAL to yours, for instance: export VISUAL=nano │");
        EXPECT_EQ(text(17, 12, 68), "└───────────────────────────────────────────────────────┘");
        EXPECT_EQ(attr(13, 12), 0x1E);
        EXPECT_EQ(attr(13, 35), 0x1E);     // the title
        EXPECT_EQ(attr(14, 17), 0x1E);
        EXPECT_EQ(attr(15, 16), 0x1B);
        EXPECT_EQ(attr(14, 69), 0x08);     // shadow right
        EXPECT_EQ(attr(18, 14), 0x08);     // and below
        EXPECT_EQ(text(11, 11, 35), "      Read Access: Public");   // the answers stay in sight

        ASSERT_FALSE(at_question.empty());
        EXPECT_GE(asked_ms - shown_ms, c.min_ms);
        EXPECT_LE(asked_ms - shown_ms, c.max_ms);
        // Gone again: above the question, the screen is the one the editors were started on.
        const auto& before = vpc().spawns.front().screen;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 20 * 80, at_question.begin()));
        if (c.answer == bios_code_for_ascii('n')) {
            EXPECT_EQ(pc.poster(), nullptr);
            EXPECT_EQ(vpc().stdout_text, "Thank you for using VARN and VERIRire !\n");
        } else {
            EXPECT_EQ(pc.poster_line(), "/F=Board_Sysop /T=ALL /S=Hello 0 2 SYSOP.TXT");
        }
    }
}

TEST(run, FieldsFilledToTheirRoom) {
    run_pc pc;
    const std::string long_name(45, 'a'), long_subject(45, 's'), long_number(45, '9');
    sender(long_name.c_str());
    choose(1, 4);
    line(long_number.c_str());
    rest(long_subject.c_str(), 0, "123456");
    choose(0, 0);
    key(key_enter);
    pc.go();
    EXPECT_EQ(std::string(from), "A" + std::string(39, 'a'));
    EXPECT_EQ(std::string(to), "#" + std::string(39, '9'));
    EXPECT_EQ(std::string(subject), std::string(40, 's'));
    EXPECT_STREQ(conf, "1234");
}

// A label of 19 columns and an answer of 40 characters fill the dialog's row of 59 to its
// last column: the next line still comes on the next row, and none runs off the window.
TEST(run, FullWidthAnswersKeepTheDialogsRows) {
    const std::string letters(40, 'x'), digits(40, '9');
    const std::string name = "X" + std::string(39, 'x');
    const std::string from = "             From: ", subj = "          Subject: ", all = "               To: All Users";
    const std::string rest_rows[] = {"      Read Access: Public", "     Conference #: 2"};
    const struct {
        const char* what;
        std::string sender;
        int kind;
        std::string typed;          // the recipient, for the kinds that take one
        std::string subject;
        std::string to_row;
    } cases[] = {
        {"the sender", letters, 3, "", "Hello", all},
        {"a user's name", "ann", 1, letters, "Hello", "      To Username: " + name},
        {"a security level", "ann", 0, letters, "Hello", "    To Sec. Level: " + letters},
        {"a user number", "ann", 4, digits, "Hello", "      User Number: " + std::string(39, '9')},
        {"the subject", "ann", 3, "", letters, all},
        {"all of them", letters, 0, digits, letters, "    To Sec. Level: " + digits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_pc pc;
        std::vector<std::string> rows;   // inside rows 4 to 13 when the question is asked
        vpc().on_wait = [&] {
            if (_winfo.total != 2 || _winfo.active->srow != 20) return;
            rows.clear();
            for (int r = 8; r <= 17; ++r) rows.push_back(rtrim(pc.row_text(r, 11, 69)));
        };
        sender(c.sender.c_str());
        choose(1, c.kind);
        if (!c.typed.empty()) line(c.typed.c_str());
        rest(c.subject.c_str());
        choose(0, 0);
        key(key_enter);
        pc.go();
        const std::string sender_shown = c.sender == letters ? name : "Ann";
        const std::string subject_shown = c.subject;
        const std::vector<std::string> want = {from + sender_shown, c.to_row, subj + subject_shown,
                                               rest_rows[0], rest_rows[1], "", "", "", "", ""};
        EXPECT_EQ(rows, want);
    }
}

// ---- The screens at the moments they are shown ------------------------------------------

TEST(run, TheWelcomeWindowAndItsShadow) {
    run_pc pc;
    std::vector<std::vector<uint16_t>> at_sleep;
    vpc().on_sleep = [&] { at_sleep.push_back(pc.cells()); };
    plain_run();
    pc.go();
    ASSERT_GE(at_sleep.size(), 1u);
    const auto& w = at_sleep[0];
    const auto text = [&](int r, int c0, int c1) { return saved_text(w, r, c0, c1); };
    const auto attr = [&](int r, int c) { return w[r * 80 + c] >> 8; };
    EXPECT_EQ(text(3, 20, 22), "╔══");
    EXPECT_EQ(attr(3, 20), 0x1E);
    EXPECT_EQ(text(7, 32, 48), "***  WELCOME  ***");
    EXPECT_EQ(attr(7, 32), 0x1B);
    EXPECT_EQ(text(9, 36, 43), "VERIRire");
    EXPECT_EQ(attr(12, 30), 0x1C);                 // the banner
    EXPECT_EQ(attr(10, 61), 0x08);                 // shadow right
    EXPECT_EQ(attr(19, 22), 0x08);                 // shadow below
    EXPECT_EQ(text(19, 22, 22), "░");
    EXPECT_EQ(attr(19, 21), 0x7B);                 // not below its two leftmost columns
}

TEST(run, TheDialogTitleLabelsAndAMissingRecipientLine) {
    run_pc pc;
    std::vector<std::string> at_confirm;
    vpc().on_wait = [&] {
        if (_winfo.total == 2 && _winfo.active->srow == 20) {
            at_confirm.clear();
            at_confirm.push_back(pc.row_text(3, 10, 70));
            for (int r = 4; r <= 17; ++r) at_confirm.push_back(pc.row_text(r, 11, 69));
        }
    };
    sender("ann lee");
    key(key_esc);
    rest("Hi", 1, "3");
    choose(0, 0);
    key(key_enter);
    pc.go();
    ASSERT_EQ(at_confirm.size(), 15u);
    EXPECT_EQ(at_confirm[0], "╔══════════[ VERIRIRE - Graphical Shell for VARN ]══════════╗");
    EXPECT_EQ(at_confirm[1], "   -=  Please enter your message header information  =-    ");
    EXPECT_EQ(at_confirm[5].substr(0, 28), "             From: Ann_Lee  ");
    EXPECT_EQ(at_confirm[6].substr(0, 28), "          Subject: Hi       ");   // no recipient line
    EXPECT_EQ(at_confirm[7].substr(0, 28), "      Read Access: Private  ");
    EXPECT_EQ(at_confirm[8].substr(0, 28), "     Conference #: 3        ");
}

TEST(run, TheCommandLineAndTheFarewell) {
    run_pc pc;
    std::vector<std::vector<uint16_t>> at_sleep;
    vpc().on_sleep = [&] { at_sleep.push_back(pc.cells()); };
    plain_run();
    pc.go();
    ASSERT_EQ(at_sleep.size(), 3u);                // welcome, command line, farewell
    const auto text = saved_text;
    EXPECT_EQ(text(at_sleep[1], 21, 2, 16), " Command Line: ");
    EXPECT_EQ(text(at_sleep[1], 22, 2, 50), " >> VARN /F=Board_Sysop /T=ALL /S=Hello 0 2 SYSOP");
    EXPECT_EQ(text(at_sleep[2], 16, 19, 60), "  -= Thanks for using VARN & VERIRIRE =-  ");
    EXPECT_EQ(at_sleep[2][16 * 80 + 19] >> 8, 0x1B);
    EXPECT_EQ(text(at_sleep[2], 21, 2, 16), "░░░░░░░░░░░░░░░");   // the confirmation is gone
}

TEST(run, TheScreenAfterTheEditorIsTheScreenBefore) {
    run_pc pc;
    std::vector<uint16_t> before;
    vpc().on_spawn = [&](const vpc_spawn_record& s) {
        if (s.name == "edit.com") {
            before = s.screen;
            fill_(0, 0, 24, 79, 'E', 0x4F);        // the editor has the whole screen
        }
        return 0;
    };
    std::vector<uint16_t> after;
    vpc().on_wait = [&] {
        if (!before.empty() && after.empty()) after = pc.cells();
    };
    plain_run();
    pc.go();
    ASSERT_EQ(after.size(), before.size());
    // The confirmation opens on rows 20-23 after the editor; everything above is as it was.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 20 * 80, after.begin()));
}

// The terminal is told which attributes the screens use, to judge its theme by: every
// attribute on the screen at every wait and pause of a run through all the windows is
// one of them.
TEST(run, EveryAttributeDrawnIsOneTheTerminalIsToldOf) {
    scratch_dir d;
    d.file("VIP.TXT");
    run_pc pc;
    std::vector<int> seen;
    const auto look = [&] {
        for (int i = 0; i < pc_cells; ++i)
            if (std::find(seen.begin(), seen.end(), pc_vram[i] >> 8) == seen.end()) seen.push_back(pc_vram[i] >> 8);
    };
    vpc().on_wait = look;
    vpc().on_sleep = look;
    sender();
    choose(1, 6);                 // File List, in the picker
    choose(0, 2);
    rest("Hi", 1, "7");
    choose(0, 1);                 // Picklist
    choose(0, 2);
    key(bios_code_for_ascii('Y'));
    pc.go();
    EXPECT_GE(seen.size(), std::size(screen_attrs) - 1);   // the confirmation's border may not show
    for (const int a : seen) {
        SCOPED_TRACE(a);
        EXPECT_NE(std::find(std::begin(screen_attrs), std::end(screen_attrs), a), std::end(screen_attrs));
    }
}

// After the hand-back the line about a missing poster goes to the user's shell: a
// directory or PATH named to steer the terminal is shown, not obeyed.
TEST(run, TheMissingPosterLineShowsHostileNamesEscaped) {
    scratch_dir d;
    const std::string hostile = "x\x1b]0;TITLE\x07\x1b[?1049h\x1b[?1000h\x1b[8m";
    fs::create_directory(d.root / hostile);
    fs::current_path(d.root / hostile);
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    setenv("PATH", "/bin:\x9b" "2J:\xc2\x9b" "2J", 1);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    say_no_poster(f);
    std::rewind(f);
    char line[8192] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    fs::current_path(d.root);
    if (old_path) setenv("PATH", saved_path.c_str(), 1); else unsetenv("PATH");
    const std::string got = line;
    for (std::size_t i = 0; i + 1 < got.size(); ++i)
        EXPECT_TRUE(static_cast<unsigned char>(got[i]) >= 0x20 && got[i] != 0x7F) << "byte " << i << " of " << got;
    EXPECT_NE(got.find("x\\033]0;TITLE\\007\\033[?1049h\\033[?1000h\\033[8m)"), std::string::npos) << got;
    EXPECT_NE(got.find("PATH (/bin:\\x9b2J:\\u009b2J)"), std::string::npos) << got;
}

// ---- Name entry ----------------------------------------------------------------------

TEST(formatname, CapitalisesWordsAndTurnsBlanksIntoUnderscores) {
    const struct { std::vector<uint16_t> keys; const char* stored; const char* shown; } cases[] = {
        {{'j', 'o', 'h', 'n', ' ', 's', 'm', 'i', 't', 'h'}, "John_Smith", "John_Smith"},
        {{'J', 'O', 'H', 'N', ' ', 's', 'm', 'i', 't', 'h'}, "JOHN_Smith", "JOHN_Smith"},
        {{'a', ' ', ' ', 'b'}, "A__B", "A__B"},
        {{'j', 'o', 'h', 'n', ' ', 8, 'x'}, "JohnX", "JohnX"},
        {{'j', 'o', 'h', 'n', ' ', 's', 8, 'm'}, "John_m", "John_m"},
        {{'a', 'b', 'c', 8}, "Ab", "Ab"},                 // the first letter is a word's first
        {{}, "", ""},
        {{8, 8, 'x'}, "X", "X"},                            // nothing to take back
        {{'a', 9, 27, 0x7F, 'b'}, "Ab", "Ab"},              // Tab, Esc, DEL ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        vpc_fixture pc;
        wopen(3, 10, 18, 70, 1, 0x34, 0x31);
        for (uint16_t k : c.keys) key(k == 8 ? key_backspace : k == 9 ? key_tab : k == 27 ? key_esc
                                      : k == 0x7F ? uint16_t{0x537F} : bios_code_for_ascii(static_cast<unsigned char>(k)));
        key(key_up);                                        // no character: ignored
        key(key_enter);
        address = 0;
        formatname();
        EXPECT_STREQ(from, c.stored);
        EXPECT_STREQ(to, "");
        std::string shown = pc.row_text(4, 11, 30);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(pc.cursor(), "5,11");
        EXPECT_EQ(vpc().starved, 0);
    }
}

TEST(formatname, FillsToWhenAddressIsOneAndStopsAtItsRoom) {
    vpc_fixture pc;
    wopen(3, 10, 18, 70, 1, 0x34, 0x31);
    std::strcpy(from, "Kept");
    vpc_type("new member and a name that is far too long to fit");
    key(key_enter);
    address = 1;
    formatname();
    EXPECT_STREQ(from, "Kept");
    EXPECT_EQ(std::string(to), "New_Member_And_A_Name_That_Is_Far_Too_Lo");
    EXPECT_EQ(pc.row_text(4, 11, 52), "New_Member_And_A_Name_That_Is_Far_Too_Lo  ");
}

TEST(splitwords, AsAShellSplitsButNothingExpanded) {
    const struct {
        const char* text;
        int result;                          // the count, or -1
        std::vector<std::string> words;
        std::size_t buf_room = 256;          // exact room: AddressSanitizer sees a write past it
        std::size_t words_room = 16;
    } cases[] = {
        {"vi", 1, {"vi"}},
        {"nano -R", 2, {"nano", "-R"}},
        {"  a   b  ", 2, {"a", "b"}},
        {"a\tb\nc", 3, {"a", "b", "c"}},
        {"", 0, {}},
        {" \t\n ", 0, {}},
        {nullptr, 0, {}},
        {"'a b' c", 2, {"a b", "c"}},
        {"'a\"b\\c$d\\'", 1, {"a\"b\\c$d\\"}},                   // nothing special inside '...'
        {"\"a \\\" \\\\ \\$ \\` \\x 'q'\"", 1, {"a \" \\ $ ` \\x 'q'"}},
        {"\"a\\\nb\"", 1, {"ab"}},
        {"a\\ b \\'x \\\\ \\\"", 4, {"a b", "'x", "\\", "\""}},
        {"a\\\nb", 1, {"ab"}},
        {"a \\\n b", 2, {"a", "b"}},
        {"\\\n", 0, {}},                                         // a continuation alone is no word
        {"emacsclient -a \"\"", 3, {"emacsclient", "-a", ""}},
        {"'' ''", 2, {"", ""}},
        {"a'b'\"c\"d\\ e", 1, {"abcd e"}},                       // adjacent parts are one word
        {"x'' ''y", 2, {"x", "y"}},
        {"$HOME/ed ~/f *.txt `id` $(id) \"$HOME\"", 6, {"$HOME/ed", "~/f", "*.txt", "`id`", "$(id)", "$HOME"}},
        {"a|b;c&d<e>f #g", 2, {"a|b;c&d<e>f", "#g"}},            // no operators, no comments
        {"'open", -1, {}},
        {"ed 'open", -1, {}},
        {"\"open", -1, {}},
        {"\"a\\\"", -1, {}},                                     // the quote is escaped: still open
        {"'a\"", -1, {}},
        {"ed\\", -1, {}},
        {"ed \\", -1, {}},
        {"\\\\", 1, {"\\"}},
        {"abc", 1, {"abc"}, 4},                                  // "abc" and its '\0' just fit
        {"abc", -1, {}, 3},
        {"abcdef", -1, {}, 2},
        {"'abcdef'", -1, {}, 2},
        {"\"abcdef\"", -1, {}, 2},
        {"a b", -1, {}, 3},
        {"''", 1, {""}, 1},
        {"''", -1, {}, 0},
        {"a b c", 3, {"a", "b", "c"}, 256, 3},
        {"a b c", -1, {}, 256, 2},
        {"a ''", -1, {}, 256, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " in " + std::to_string(c.buf_room) + " bytes, " +
                     std::to_string(c.words_room) + " words");
        std::vector<char> buf(c.buf_room);
        std::vector<const char*> words(c.words_room);
        const int n = split_words(c.text, buf, words);
        EXPECT_EQ(n, c.result);
        if (n != c.result) continue;
        std::vector<std::string> got;
        for (int i = 0; i < n; ++i) got.emplace_back(words[static_cast<std::size_t>(i)]);
        EXPECT_EQ(got, c.words);
    }
}

}  // namespace
}  // namespace vr::test
