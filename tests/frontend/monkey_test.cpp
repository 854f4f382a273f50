// Whole runs on the virtual PC fed random keys and mouse events, each run from a fixed
// seed (VERIRIRE_MONKEY_RUNS sets how many; more seeds follow the same sequence).
//
// Input is made up at each wait for it, so that every event is seen by the invariants
// first: the window stack is consistent, every window lies on the screen with its save
// buffer holding its rectangle, and putting every open window's cells back, top one
// first, gives the run's background again. After a few hundred random events each run
// is ended with Enter and Esc by turns, which every stage takes.
//
// At the end: either the answer was N and no poster was started, or the poster was
// started once with the line made of the header's fields, each as the dialog showed it
// when the question was asked, and within its room. Either way the run gave 0 and the
// current directory is where it was.
#include "test_rng.h"
#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t background = 0x7BB0;   // the shade the run fills the screen with

// Where the pick lists are: rows 6 down, columns 53-68; the scroll arrows in column 68.
constexpr int list_top = 6, list_left = 53, list_right = 68;

int monkey_runs() {
    const char* s = std::getenv("VERIRIRE_MONKEY_RUNS");
    const int n = s != nullptr ? std::atoi(s) : 0;
    return n > 0 ? n : 150;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool printable(const char* s) {
    for (; *s != '\0'; ++s)
        if (*s < 0x20 || *s > 0x7E) return false;
    return true;
}

// A picked file as the poster must be given it: its path from the current directory.
std::string from_here(const std::string& path) {
    return fs::path(path).lexically_relative(fs::current_path()).string();
}

// The cells of every open window put back, top one first, onto a copy of the screen:
// what the first window covered. Each save buffer must hold its window's rectangle.
testing::AssertionResult stack_is_sound(std::vector<uint16_t>& under) {
    under.assign(pc_vram, pc_vram + pc_cells);
    int n = 0;
    const _wrec_t* above = nullptr;
    for (const _wrec_t* w = _winfo.active; w != nullptr; above = w, w = w->prev, ++n) {
        if (n > _winfo.total) return testing::AssertionFailure() << "the chain is longer than total";
        if (w->next != above) return testing::AssertionFailure() << "window " << n << ": next is not the one above";
        if (above != nullptr && w->whandle >= above->whandle)
            return testing::AssertionFailure() << "window " << n << ": handles do not grow upward";
        const int border = w->btype == 5 ? 0 : 1;
        if (w->btype > 5 || w->border != border || w->srow + border > w->erow - border ||
            w->scol + border > w->ecol - border || w->erow >= pc_rows || w->ecol >= pc_cols)
            return testing::AssertionFailure() << "window " << n << ": rectangle " << int{w->srow} << ","
                                               << int{w->scol} << "-" << int{w->erow} << "," << int{w->ecol};
        const uint16_t* b = w->wbuf;
        if (b == nullptr || b[0] != w->srow || b[1] != w->scol || b[2] != w->erow || b[3] != w->ecol)
            return testing::AssertionFailure() << "window " << n << ": its save buffer is not its rectangle";
        if (w->wsbuf != nullptr) {   // the shadow's cells, in the order they were saved
            int i = 0;
            const auto put = [&](int r, int c) { under[static_cast<std::size_t>(r * pc_cols + c)] = w->wsbuf[i++]; };
            for (int r = w->srow + 1; r <= w->erow; ++r)
                for (int c = w->ecol + 1; c <= w->ecol + 2 && c < pc_cols; ++c) put(r, c);
            if (w->erow + 1 < pc_rows)
                for (int c = w->scol + 2; c <= w->ecol + 2 && c < pc_cols; ++c) put(w->erow + 1, c);
            if (i != w->nshadow) return testing::AssertionFailure() << "window " << n << ": shadow of " << w->nshadow;
        }
        const int width = w->ecol - w->scol + 1;
        for (int r = w->srow; r <= w->erow; ++r)
            std::copy_n(b + 4 + (r - w->srow) * width, width, under.begin() + r * pc_cols + w->scol);
    }
    if (n != _winfo.total) return testing::AssertionFailure() << n << " windows linked, total " << _winfo.total;
    if (n > 0) {
        const _wrec_t* a = _winfo.active;
        if (a->srow + a->border <= a->erow - a->border && a->scol + a->border <= a->ecol - a->border &&
            (a->row < a->srow + a->border || a->row > a->erow - a->border ||
             a->column < a->scol + a->border || a->column > a->ecol - a->border))
            return testing::AssertionFailure() << "the active window's cursor is outside its inside";
    }
    return testing::AssertionSuccess();
}

// A scratch directory made current: text files for the pickers, one that is not, and
// a subdirectory with one more. It lies a few levels down in a tree of its own, so that
// the pickers, going up, meet only this tree and the runs do not depend on the machine.
struct scratch_dir {
    fs::path old = fs::current_path(), top, root;
    scratch_dir() {
        char tmpl[] = "/tmp/veririre-monkey-XXXXXX";
        top = fs::canonical(mkdtemp(tmpl));
        root = top / "a/b/c/d/e/f";
        for (const char* f : {"A.TXT", "note.txt", "LIST.TXT", "other.doc", "sub/IN.TXT"}) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "text\n";
        }
        fs::current_path(root);
    }
    ~scratch_dir() {
        fs::current_path(old);
        fs::remove_all(top);
    }
};

struct monkey : vpc_fixture {
    rng_t g;
    int random_left, tail_left = 400;
    long events = 0;
    bool sound = true;
    std::vector<std::string> at_question;   // the dialog's inside rows when last asked
    std::string list_file;                  // the recipient list picked

    // Each run has its own mood: how much of its input is typed text (so that some fill
    // their fields to the brim) against other keys and the mouse.
    int typing, mood_range;

    explicit monkey(uint64_t seed)
        : g{seed * 0x9E3779B97F4A7C15ull + 1}, random_left(50 + g.below(400)),
          typing(4 + 40 * g.below(3)), mood_range(typing + 12) {}

    void key(uint16_t code) { vpc_script({vkey(code)}); }

    // A cell on a list's item, on one of its scroll arrows, or anywhere.
    void cell(int* row, int* col) {
        const _wrec_t* w = _winfo.active;
        const bool list = w != nullptr && w->srow == list_top && w->scol == list_left;
        const int bottom = list ? w->erow - 1 : 16;
        switch (g.below(3)) {
        case 0: *row = list_top + 1 + g.below(bottom - list_top), *col = list_left + 1 + g.below(14); break;
        case 1: *row = g.below(2) ? list_top + 1 : bottom, *col = list_right; break;
        default: *row = g.below(pc_rows), *col = g.below(pc_cols); break;
        }
    }

    void random_event() {
        static constexpr uint16_t keys[] = {key_enter, key_esc, key_backspace, key_backspace,
                                            key_up, key_down, key_left, key_right, key_home,
                                            key_end, key_pgup, key_pgdn, 0x3B00, 0x3C00, 0x4400,
                                            0x1579, 0x316E, 0x1559, 0x314E};   // y n Y N
        const int kind = g.below(mood_range);
        int row = 0, col = 0;
        if (kind < typing) {
            key(bios_code_for_ascii(static_cast<unsigned char>(' ' + g.below(95))));
        } else if (kind < typing + 7) {
            key(keys[g.below(static_cast<int>(std::size(keys)))]);
        } else if (kind < typing + 9) {
            cell(&row, &col);
            vpc_script({vmove(row, col)});
        } else {   // a press and, held for a while or not, a release
            const int button = g.below(4) == 0 ? 1 : 0;
            cell(&row, &col);
            vpc_script({vpress(button, row, col)});
            if (g.below(3) != 0) cell(&row, &col);
            vpc_script({vrelease(button, row, col)}, static_cast<unsigned>(g.below(4) * g.below(400)));
        }
    }

    void on_wait() {
        std::vector<uint16_t> under;
        const testing::AssertionResult ok = stack_is_sound(under);
        if (sound && !ok) {
            ADD_FAILURE() << "after " << events << " events: " << ok.message();
            sound = false;
        }
        if (sound && std::any_of(under.begin(), under.end(), [](uint16_t c) { return c != background; })) {
            ADD_FAILURE() << "after " << events << " events: the windows' cells do not give the background back";
            sound = false;
        }
        // The list file's path lives in the picker's buffer until the message is picked.
        if (sendlist != nullptr && list_file.empty()) list_file = sendlist;
        if (_winfo.total == 2 && _winfo.active->srow == 20) {   // the question under the dialog
            at_question.clear();
            for (int r = 4; r <= 17; ++r) at_question.push_back(row_text(r, 11, 69));
        }
        if (vpc_pending() != 0) return;
        ++events;
        if (random_left > 0) {
            --random_left;
            random_event();
        } else if (tail_left > 0) {
            key(tail_left-- % 2 == 0 ? key_enter : key_esc);
        }   // else: the run still waits; the virtual PC gives up on it
    }

    // What the dialog showed after a label when the question was asked; "(none)" when
    // the label was not shown.
    std::string shown(const std::string& label) const {
        for (const std::string& row : at_question)
            if (row.rfind(label, 0) == 0) return rtrim(row.substr(label.size()));
        return "(none)";
    }
};

void check_end(const monkey& m, int result, const fs::path& root) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(vpc().starved, 0) << "the run outlasted its input";
    EXPECT_EQ(fs::current_path(), root);
    std::vector<const vpc_spawn_record*> posters;
    for (const auto& s : vpc().spawns) {
        EXPECT_EQ(s.cwd, root.string()) << s.name;
        if (s.name == "varn") posters.push_back(&s);
    }
    if (yesno == 'N') {
        EXPECT_TRUE(posters.empty());
        EXPECT_EQ(vpc().stdout_text, "Thank you for using VARN and VERIRire !\n");
        return;
    }
    ASSERT_EQ(posters.size(), 1u);
    EXPECT_EQ(_winfo.total, 0) << "windows left open for the poster";
    ASSERT_EQ(posters[0]->argv.size(), 2u);
    ASSERT_FALSE(m.at_question.empty()) << "the poster started without the question";

    EXPECT_LE(std::strlen(from), name_room);
    EXPECT_LE(std::strlen(subject), subject_room);
    EXPECT_LE(std::strlen(conf), conf_room);
    EXPECT_TRUE(printable(from) && printable(subject) && printable(conf));
    EXPECT_EQ(std::strchr(from, ' '), nullptr);
    EXPECT_EQ(m.shown("             From: "), from);
    EXPECT_EQ(m.shown("          Subject: "), rtrim(subject));
    EXPECT_EQ(m.shown("     Conference #: "), rtrim(conf));
    EXPECT_EQ(m.shown("      Read Access: "), accesschoice == 0 ? "Public" : "Private");

    // The recipient: typed, fixed, a list file's path, or nothing after Esc.
    std::string want_to;
    switch (tochoice) {
    case 0: want_to = m.shown("    To Sec. Level: "); break;
    case 1: want_to = m.shown("      To Username: "); break;
    case 2: want_to = "@NEW"; break;
    case 3: want_to = "ALL"; break;
    case 4: want_to = "#" + m.shown("      User Number: "); break;
    case 5: want_to = "@USER"; break;
    case 6: {
        if (!m.list_file.empty()) {
            EXPECT_TRUE(fs::is_regular_file(m.list_file)) << m.list_file;
            want_to = from_here(m.list_file);
        }
        const std::string shown = m.shown("               To: File List -> ");
        if (want_to.size() <= 26) {   // the row's cells after the label but its last
            EXPECT_EQ(shown, want_to);
        } else {
            EXPECT_EQ(shown.size(), 26u);
            EXPECT_EQ(shown.substr(shown.size() - 4), want_to.substr(want_to.size() - 4));
        }
        break;
    }
    default: EXPECT_EQ(tochoice, -1); break;
    }
    if (tochoice == 0 || tochoice == 1 || tochoice == 4) {   // typed: trailing blanks do not show
        EXPECT_LE(std::strlen(to), name_room);
        EXPECT_TRUE(printable(to));
        EXPECT_EQ(rtrim(to), want_to);
    } else {
        EXPECT_EQ(std::string(to), want_to);
    }
    if (tochoice == 1) {
        EXPECT_EQ(std::strchr(to, ' '), nullptr);
    }

    std::string text_file = "SYSOP.TXT";
    if (messopt != 0) {
        text_file.clear();
        if (message != nullptr) {
            EXPECT_TRUE(fs::is_regular_file(message)) << message;
            text_file = from_here(message);
        }
    }
    const char* kind = tochoice == 0 ? "L" : tochoice == 6 ? "B" : "T";
    const std::string line = std::string("/F=") + from + " /" + kind + "=" + to + " /S=" + subject + " " +
                             std::to_string(accesschoice) + " " + conf + " " + text_file;
    EXPECT_EQ(posters[0]->argv[1], line);
}

TEST(monkey, RandomKeysAndMouseNeverBreakARun) {
    const int runs = monkey_runs();
    long total_events = 0;
    int posted = 0, done = 0;
    for (int seed = 1; seed <= runs; ++seed, ++done) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        scratch_dir d;
        monkey m(static_cast<uint64_t>(seed));
        vpc().on_wait = [&m] { m.on_wait(); };
        vpc().on_spawn = [&m](const vpc_spawn_record& s) {
            if (s.name == "varn") return 0;
            fill_(0, 0, pc_rows - 1, pc_cols - 1, 'E', 0x4F);   // an editor has the whole screen
            return m.g.below(3) == 0 ? -1 : 0;                   // or could not be started
        };
        const int result = run();
        vpc().on_wait = nullptr;
        vpc().on_spawn = nullptr;
        check_end(m, result, d.root);
        total_events += m.events;
        posted += yesno != 'N';
        if (::testing::Test::HasFailure()) break;   // one seed's story is enough to read
    }
    std::printf("monkey: %d runs, %ld events, %d posted\n", done, total_events, posted);
}

}  // namespace
}  // namespace vr::test
