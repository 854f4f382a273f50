#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

// A scratch tree with DATA/ made the current directory. Each listing's items are read
// while the list waits; the current directory must be unchanged at the end.
struct picker_pc : vpc_fixture {
    fs::path old = fs::current_path();
    fs::path root;
    std::vector<std::string> listings;   // each wait's items, "|"-separated

    picker_pc() {
        char tmpl[] = "/tmp/veririre-picker-XXXXXX";
        root = fs::canonical(mkdtemp(tmpl));
        fs::create_directories(root / "DATA");
        fs::current_path(root / "DATA");
        vpc().on_wait = [this] {
            std::string items;
            for (int r = 7; r <= 16; ++r) {
                std::string s = row_text(r, 54, 67);
                while (!s.empty() && s.back() == ' ') s.pop_back();
                s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
                if (!s.empty()) items += s + "|";
            }
            listings.push_back(items);
        };
    }
    ~picker_pc() {
        EXPECT_EQ(fs::current_path(), root / "DATA") << "the picker changed the current directory";
        EXPECT_EQ(vpc().starved, 0);
        vpc().on_wait = nullptr;
        fs::current_path(old);
        fs::remove_all(root);
    }
    void file(const std::string& rel) { std::ofstream(root / "DATA" / rel) << "text\n"; }
    void dir(const std::string& rel) { fs::create_directories(root / "DATA" / rel); }
    std::string data() const { return (root / "DATA").string() + "/"; }
};

// The dialog's picker window: rows 6-17, columns 53-68, an inside 14 wide and 10 high.
char* pick(const char* pattern, void (*open)() = nullptr) {
    return wpickfile(6, 53, 17, 68, 0, 0x1E, 0x1B, 0x71, 1, pattern, open);
}

void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) vpc_script({vkey(k)});
}

// Columns c0..c1 of a row of a screen kept earlier, as text and as attributes in hex.
std::string saved_text(const std::vector<uint16_t>& screen, int r, int c0, int c1) {
    std::string s;
    for (int c = c0; c <= c1; ++c)
        s += utf8(cp437_unicode[screen[static_cast<std::size_t>(r * pc_cols + c)] & 0xFF]);
    return s;
}
std::string saved_attrs(const std::vector<uint16_t>& screen, int r, int c0, int c1) {
    std::string s;
    char b[4];
    for (int c = c0; c <= c1; ++c) {
        std::snprintf(b, sizeof b, "%02X", screen[static_cast<std::size_t>(r * pc_cols + c)] >> 8);
        s += (s.empty() ? "" : " ") + std::string(b);
    }
    return s;
}

TEST(wpickfile, ListsParentCurrentFilesThenDirectoriesInByteOrder) {
    picker_pc pc;
    pc.file("B.TXT");
    pc.file("A.TXT");
    pc.file("notes.doc");
    pc.file(".hidden.txt");
    pc.dir("LETTERS");
    const auto before = pc.cells();
    keys({key_down, key_down, key_enter});
    char* path = pick("*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(_winfo.errno_, 0);
    EXPECT_EQ(std::string(path), pc.data() + "A.TXT");
    EXPECT_EQ(pc.listings.at(0), "../|./|A.TXT|B.TXT|LETTERS/|");
    EXPECT_EQ(pc.cells(), before);
}

TEST(wpickfile, NamesBelowTheDotSortBeforeTheWayUp) {
    picker_pc pc;
    pc.file("#1.TXT");
    pc.file("-2.TXT");
    pc.file("+3.TXT");
    pc.dir("!dir");
    keys({key_down, key_down, key_down, key_enter});
    char* path = pick("*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(pc.listings.at(0), "!dir/|#1.TXT|+3.TXT|-2.TXT|../|./|");
    EXPECT_EQ(std::string(path), pc.data() + "-2.TXT");
}

TEST(wpickfile, TheDirectoryMarkSortsAsABackslash) {
    // The mark sorts as 5Ch: after digits, capitals and "[", before "]", "_" and small
    // letters; "." and "-" stay below it.
    const struct {
        const char* name;
        std::vector<std::string> dirs, files;
        const char* listing;
    } cases[] = {
        {"a name that continues a directory's", {"AB"}, {"ABC.TXT"}, "../|./|ABC.TXT|AB/|"},
        {"names on both sides of the mark", {"AB", "ABC"}, {"AB.TXT", "AB0.TXT", "AB[.TXT", "AB].TXT", "AB_.TXT", "ABa.TXT"},
         "../|./|AB.TXT|AB0.TXT|ABC/|AB[.TXT|AB/|AB].TXT|AB_.TXT|ABa.TXT|"},
        {"directories that continue each other", {"NOTE", "NOTES", "NOTE-1"}, {"NOTE.TXT", "NOTE~1.TXT"},
         "../|./|NOTE-1/|NOTE.TXT|NOTES/|NOTE/|NOTE~1.TXT|"},
        {"digits", {"2024"}, {"2024.TXT", "20240.TXT"}, "../|./|2024.TXT|20240.TXT|2024/|"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        picker_pc pc;
        for (const std::string& d : k.dirs) pc.dir(d);
        for (const std::string& f : k.files) pc.file(f);
        keys({key_esc});
        EXPECT_EQ(pick("*.*"), nullptr);
        EXPECT_EQ(pc.listings.at(0), k.listing);
    }
}

TEST(wpickfile, MatchesThePatternInAnyCase) {
    picker_pc pc;
    pc.file("note.txt");
    pc.file("NOTE.TXT");
    pc.file("Mixed.Txt");
    pc.file("txt");
    pc.file("note.txt.bak");
    keys({key_esc});
    EXPECT_EQ(pick("*.TXT"), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    EXPECT_EQ(pc.listings.at(0), "../|./|Mixed.Txt|NOTE.TXT|note.txt|");
    keys({key_esc});
    pick("*.*");
    EXPECT_EQ(pc.listings.at(1), "../|./|Mixed.Txt|NOTE.TXT|note.txt|note.txt.bak|txt|");
    keys({key_esc});
    pick("N?TE.*");
    EXPECT_EQ(pc.listings.at(2), "../|./|NOTE.TXT|note.txt|");   // the extension follows the last dot
}

TEST(wpickfile, TheTitleShowsTheEndOfTheSearchPath) {
    // The pattern in capitals after the directory listed, "{data}" standing for DATA's
    // full path. What does not fit the top border (ecol - scol - 1 cells) is left out at
    // the front for "«", keeping as many of the last directories as fit; "..." only where
    // not even the last one does.
    const struct {
        const char* dir;        // listed, under DATA
        int scol, ecol;
        const char* title;
    } cases[] = {
        {"", 10, 79, "{data}/*.TXT"},                 // room for it all
        {"", 53, 68, "«DATA/*.TXT"},                  // 14 cells
        {"", 53, 65, "«DATA/*.TXT"},                  // 11: just room
        {"", 53, 64, ".../*.TXT"},                    // 10
        {"letters", 53, 68, "«letters/*.TXT"},        // 14: just room
        {"letters", 53, 74, "«DATA/letters/*.TXT"},   // 20
        {"letters", 53, 66, ".../*.TXT"},             // 12
        {"a/b", 53, 68, "«a/b/*.TXT"},                // "DATA/" too would take 15
        {"caf\xc3\xa9", 53, 68, "«café/*.TXT"},       // a cell for each character
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dir << " in " << k.ecol - k.scol - 1);
        picker_pc pc;
        const std::string dir = k.dir;
        if (!dir.empty()) pc.dir(dir);
        std::string title;
        vpc().on_wait = [&] {
            title = pc.row_text(6, k.scol + 1, k.ecol - 1);
            const std::string line = "─";
            while (title.rfind(line, 0) == 0) title.erase(0, line.size());
            while (title.size() >= line.size() && title.compare(title.size() - line.size(), line.size(), line) == 0)
                title.erase(title.size() - line.size());
        };
        keys({key_esc});
        const std::string pattern = (dir.empty() ? "" : dir + "/") + "*.txt";
        EXPECT_EQ(wpickfile(6, k.scol, 17, k.ecol, 0, 0x1E, 0x1B, 0x71, 1, pattern.c_str(), nullptr), nullptr);
        std::string want = k.title;
        if (want.rfind("{data}", 0) == 0) want.replace(0, 6, (pc.root / "DATA").string());
        EXPECT_EQ(title, want);
    }
}

TEST(wpickfile, EntersDirectoriesAndGoesBackUp) {
    picker_pc pc;
    pc.dir("A.B");
    pc.file("A.B/IN.TXT");
    pc.file("TOP.TXT");
    // ../ ./ A.B/ TOP.TXT: into A.B/, up again with ../, then into A.B/ and pick IN.TXT.
    keys({key_down, key_down, key_enter, key_enter, key_down, key_down, key_enter,
          key_down, key_down, key_enter});
    char* path = pick("*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), pc.data() + "A.B/IN.TXT");
    ASSERT_EQ(pc.listings.size(), 10u);
    EXPECT_EQ(pc.listings[0], "../|./|A.B/|TOP.TXT|");
    EXPECT_EQ(pc.listings[3], "../|./|IN.TXT|");
    EXPECT_EQ(pc.listings[4], "../|./|A.B/|TOP.TXT|");
}

TEST(wpickfile, TheRootHasNoParentOrCurrentEntry) {
    picker_pc pc;
    keys({key_esc});
    pick("/*.TXT");
    EXPECT_EQ(pc.listings.at(0).rfind("../", 0), std::string::npos);
    EXPECT_EQ(pc.listings.at(0).find("./|"), std::string::npos);
    EXPECT_FALSE(pc.listings.at(0).empty());
}

TEST(wpickfile, APatternWithADirectoryListsThatDirectory) {
    picker_pc pc;
    pc.dir("sub");
    pc.file("sub/IN.TXT");
    keys({key_down, key_down, key_enter});
    char* path = pick("sub/*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), pc.data() + "sub/IN.TXT");
}

TEST(wpickfile, NoSuchDirectoryOpensNoWindow) {
    picker_pc pc;
    pc.file("A.TXT");
    const auto before = pc.cells();
    for (const char* pattern : {"nosuch/*.TXT", "A.TXT/*.TXT"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(pick(pattern), nullptr);
        EXPECT_EQ(_winfo.errno_, 26);
        EXPECT_EQ(pc.cells(), before);
        EXPECT_TRUE(pc.listings.empty());
    }
}

TEST(wpickfile, CollectsAtMostMaxfilesDirectoriesFirst) {
    picker_pc pc;
    for (const char* d : {"d1", "d2", "d3"}) pc.dir(d);
    for (const char* f : {"f1.txt", "f2.txt", "f3.txt", "f4.txt"}) pc.file(f);
    _winfo.maxfiles = 6;
    keys({key_esc});
    pick("*.TXT");
    const std::string& l = pc.listings.at(0);
    EXPECT_EQ(std::count(l.begin(), l.end(), '|'), 6);
    EXPECT_NE(l.find("d1/|d2/|d3/|"), std::string::npos);
    _winfo.maxfiles = 4;
    keys({key_esc});
    pick("*.TXT");
    EXPECT_EQ(std::count(pc.listings.at(1).begin(), pc.listings.at(1).end(), '/'), 4);
    EXPECT_EQ(pc.listings.at(1).find(".txt"), std::string::npos);
}

TEST(wpickfile, LongAndUtf8NamesShowShortenedButPickTheirRealNames) {
    picker_pc pc;
    pc.file("a-very-long-name-for-this-list.txt");
    pc.file("caf\xc3\xa9.txt");
    pc.file("esc\x1b[31m.txt");
    // ../ ./ a-very-... cafe.txt esc.txt: pick the long one, then the accented one.
    keys({key_down, key_down, key_enter});
    char* path = pick("*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), pc.data() + "a-very-long-name-for-this-list.txt");
    EXPECT_EQ(pc.listings.at(0), "../|./|a-very-lo~.txt|caf\xc3\xa9.txt|esc\xe2\x86\x90[31m.txt|");
    keys({key_end, key_up, key_enter});
    path = pick("*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), pc.data() + "caf\xc3\xa9.txt");
}

TEST(wpickfile, ADirectoryThatVanishedOffersOnlyTheWayBack) {
    picker_pc pc;
    pc.dir("gone");
    pc.file("A.TXT");
    static fs::path doomed;
    doomed = pc.root / "DATA" / "gone";
    struct remove_it {
        static void open() { fs::remove_all(doomed); }   // after the first list is read
    };
    // ../ ./ A.TXT gone/: into gone/, which is no more, then back up and Esc.
    keys({key_end, key_enter, key_enter, key_esc});
    EXPECT_EQ(pick("*.TXT", remove_it::open), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    ASSERT_GE(pc.listings.size(), 3u);
    EXPECT_EQ(pc.listings[2], "../|");
    EXPECT_EQ(pc.listings[3], "../|./|A.TXT|");
}

TEST(wpickfile, TwoCallsReturnTheSameBuffer) {
    picker_pc pc;
    pc.file("A.TXT");
    pc.file("B.TXT");
    keys({key_down, key_down, key_enter});
    char* first = pick("*.TXT");
    ASSERT_NE(first, nullptr);
    keys({key_end, key_enter});
    char* second = pick("*.TXT");
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), pc.data() + "B.TXT");
}

TEST(wpickfile, AnEarlierResultStaysReadable) {
    // A short path, then a much longer one, then a call that ends with Esc: one buffer
    // throughout, and the first pointer still reads the latest result.
    picker_pc pc;
    const std::string longer(200, 'L');
    pc.file("A.TXT");
    pc.dir(longer);
    pc.file(longer + "/B.TXT");
    keys({key_down, key_down, key_enter});   // ../ ./ A.TXT LLL~/
    char* first = pick("*.TXT");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first), pc.data() + "A.TXT");
    keys({key_down, key_down, key_enter});   // ../ ./ B.TXT
    char* second = pick((longer + "/*.TXT").c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::string(first), pc.data() + longer + "/B.TXT");
    keys({key_esc});
    EXPECT_EQ(pick("*.TXT"), nullptr);
    EXPECT_EQ(std::string(first), pc.data() + longer + "/B.TXT");
}

// A directory whose path, with its "/", is PATH_MAX - 10 characters long, made as a
// relative path from DATA; files in it are made from its descriptor, since their full
// paths may be too long for the system to take, and removed the same way.
struct near_path_max {
    std::string rel;       // from DATA, without the final "/"
    int fd = -1;
    std::vector<std::string> files;
    explicit near_path_max(const std::string& data) {
        std::size_t left = PATH_MAX - 10 - data.size();   // characters after DATA's "/"
        for (; left > 202; left -= 201) rel += std::string(200, 'd') + "/";
        rel += std::string(left - 1, 'e');
        fs::create_directories(rel);
        fd = open(rel.c_str(), O_RDONLY | O_DIRECTORY);
    }
    void file(const std::string& name) {
        close(openat(fd, name.c_str(), O_CREAT | O_WRONLY, 0644));
        files.push_back(name);
    }
    ~near_path_max() {
        for (const std::string& f : files) unlinkat(fd, f.c_str(), 0);
        close(fd);
    }
};

TEST(wpickfile, OnlyFilesWhosePathFitsTheResultAreOffered) {
    picker_pc pc;
    near_path_max d(pc.data());
    ASSERT_EQ(pc.data().size() + d.rel.size() + 1, std::size_t{PATH_MAX} - 10);
    d.file("ABCDEF.TXT");    // a full path of PATH_MAX characters
    d.file("ABCDEFG.TXT");   // one more
    keys({key_end, key_enter});
    char* path = pick((d.rel + "/*.TXT").c_str());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(pc.listings.at(0), "../|./|ABCDEF.TXT|");
    EXPECT_EQ(std::strlen(path), std::size_t{PATH_MAX});
    EXPECT_EQ(std::string(path), pc.data() + d.rel + "/ABCDEF.TXT");
}

TEST(wpickfile, OutOfMemoryForTheTableGivesTwo) {
    picker_pc pc;
    pc.file("A.TXT");
    const auto before = pc.cells();
    windows_fail_alloc(0);
    EXPECT_EQ(pick("*.TXT"), nullptr);
    EXPECT_EQ(_winfo.errno_, 2);
    EXPECT_EQ(pc.cells(), before);
}

TEST(wpickfile, APickListFailureEndsTheCall) {
    picker_pc pc;
    pc.file("A.TXT");
    EXPECT_EQ(wpickfile(6, 53, 17, 99, 0, 0x1E, 0x1B, 0x71, 1, "*.TXT", nullptr), nullptr);
    EXPECT_EQ(_winfo.errno_, 5);
}

// ---- refused files -----------------------------------------------------------------------

// Refuses a file whose name holds a blank; every path asked is kept.
std::vector<std::string> asked;
constexpr char refused_here[] = "Blanks are refused here.";
const char* no_blanks(const char* path) noexcept {
    asked.emplace_back(path);
    return std::strchr(std::strrchr(path, '/') + 1, ' ') != nullptr ? refused_here : nullptr;
}

using rect = screen_rect;

// The screen at every wait for input, in place of the listings.
struct refusing_pc : picker_pc {
    std::vector<std::vector<uint16_t>> screens;
    std::vector<int> shows;   // the pointer's show count at each wait
    refusing_pc() {
        asked.clear();
        wpickfile_refuse(no_blanks);
        vpc().on_wait = [this] {
            screens.push_back(cells());
            shows.push_back(pc_mouse().show_count);
        };
    }
};

TEST(wpickfile, ARefusedFileShowsWhyOverItsListingWhichComesBackAsItWasLeft) {
    refusing_pc pc;
    for (int i = 1; i <= 10; ++i) pc.file((i < 10 ? "F0" : "F") + std::to_string(i) + ".TXT");
    pc.file("F11 x.TXT");   // ../ ./ F01.TXT ... F10.TXT, then this at 12, F11.TXT, F12.TXT
    pc.file("F11.TXT");
    pc.file("F12.TXT");
    // Down to it: the page has scrolled three rows and the bar is on its last row, where
    // no jump to the name would put it. A file comes once the list is up; the listing
    // shown again is the one the name was picked from, not a new reading.
    for (int i = 0; i < 12; ++i) keys({key_down});
    keys({key_enter, key_up, key_up, key_enter});   // the first Up only ends the notice
    std::size_t notice_wait = 0;
    vpc().on_wait = [&] {
        pc.screens.push_back(pc.cells());
        if (pc.screens.size() == 1) pc.file("F00.TXT");
        if (_winfo.total == 2) notice_wait = pc.screens.size() - 1;
    };
    char* path = pick("*.TXT");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), pc.data() + "F10.TXT");   // one up from the refused name
    EXPECT_EQ(asked, (std::vector<std::string>{pc.data() + "F11 x.TXT", pc.data() + "F10.TXT"}));
    ASSERT_EQ(pc.screens.size(), 16u);
    ASSERT_EQ(notice_wait, 13u);
    const auto& picked_from = pc.screens[12];
    const auto& with_notice = pc.screens[13];
    const auto& after = pc.screens[14];
    EXPECT_EQ(after, picked_from) << "the listing is not back as it was";
    const auto text = [&](int r, int c0, int c1) { return saved_text(with_notice, r, c0, c1); };
    // The listing's border and attributes, 24 + 2 columns inside, centred on the listing.
    EXPECT_EQ(differs_outside(picked_from, with_notice, {10, 47, 13, 74}), "");
    EXPECT_EQ(text(10, 47, 74), "┌──────────────────────────┐");
    EXPECT_EQ(text(11, 47, 74), "│         F11 x.TXT        │");
    EXPECT_EQ(text(12, 47, 74), "│ Blanks are refused here. │");
    EXPECT_EQ(text(13, 47, 74), "└──────────────────────────┘");
    EXPECT_EQ(saved_attrs(with_notice, 11, 47, 58), "1E 1B 1B 1B 1B 1B 1B 1B 1B 1B 1E 1E");
    EXPECT_EQ(saved_attrs(with_notice, 11, 65, 74), "1E 1B 1B 1B 1B 1B 1B 1B 1B 1E");
    EXPECT_EQ(saved_attrs(with_notice, 12, 47, 50), "1E 1B 1B 1B");
    EXPECT_EQ(saved_attrs(with_notice, 10, 47, 49), "1E 1E 1E");
    EXPECT_EQ(saved_text(picked_from, 16, 56, 64), "F11 x.TXT");   // the bar on the bottom row
    EXPECT_EQ(saved_attrs(picked_from, 16, 56, 56), "71");
}

// n blanks.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(wpickfile, TheNoticeIsSizedToItsTextAndKeptOnTheScreen) {
    const std::string long_reason(60, 'r');
    const std::string long_name = std::string(100, 'n') + " x.TXT";
    const std::string reason_row = " " + std::string(refused_here) + " ";
    const struct {
        const char* name;
        rect list;
        int btype;
        std::string file, reason;
        rect notice;
        std::string name_row, reason_row;   // the notice's inside
    } cases[] = {
        {"over the dialog's listing", {6, 53, 17, 68}, 0, "a b.TXT", refused_here, {10, 47, 13, 74},
         sp(10) + "a b.TXT" + sp(9), reason_row},
        {"a long reason, against the right edge", {6, 53, 17, 68}, 0, "a b.TXT", long_reason,
         {10, 16, 13, 79}, sp(28) + "a b.TXT" + sp(27), " " + long_reason + " "},
        {"a listing at the left edge", {2, 0, 8, 15}, 0, "a b.TXT", refused_here, {3, 0, 6, 27},
         sp(10) + "a b.TXT" + sp(9), reason_row},
        {"no border", {6, 53, 17, 68}, 5, "a b.TXT", refused_here, {11, 48, 12, 73},
         sp(10) + "a b.TXT" + sp(9), reason_row},
        {"a name wider than the screen, shortened", {6, 53, 17, 68}, 0, long_name, refused_here,
         {10, 0, 13, 79}, " " + std::string(71, 'n') + "~.TXT ", sp(27) + refused_here + sp(27)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        refusing_pc pc;
        pc.file(k.file);
        static std::string reason;
        reason = k.reason;
        wpickfile_refuse([](const char*) noexcept { return reason.c_str(); });
        keys({key_end, key_enter, key_esc, key_esc});   // the first Esc ends the notice
        EXPECT_EQ(wpickfile(k.list.srow, k.list.scol, k.list.erow, k.list.ecol, k.btype, 0x1E, 0x1B,
                            0x71, 0, "*.TXT", nullptr),
                  nullptr);
        EXPECT_EQ(_winfo.errno_, 1);
        ASSERT_EQ(pc.screens.size(), 4u);
        const rect& n = k.notice;
        const int b = k.btype == 5 ? 0 : 1;
        EXPECT_EQ(differs_outside(pc.screens[1], pc.screens[2], n), "");
        EXPECT_EQ(pc.screens[3], pc.screens[1]);
        EXPECT_EQ(saved_text(pc.screens[2], n.srow + b, n.scol + b, n.ecol - b), k.name_row);
        EXPECT_EQ(saved_text(pc.screens[2], n.srow + b + 1, n.scol + b, n.ecol - b), k.reason_row);
        if (b == 1) {
            EXPECT_EQ(saved_text(pc.screens[2], n.srow, n.scol, n.scol), "┌");
            EXPECT_EQ(saved_text(pc.screens[2], n.erow, n.ecol, n.ecol), "┘");
        }
    }
}

TEST(wpickfile, EscAfterARefusalReturnsNothingAndKeepsTheLastResult) {
    refusing_pc pc;
    pc.file("A.TXT");
    pc.file("my note.txt");   // ../ ./ A.TXT my note.txt
    keys({key_down, key_down, key_enter});
    char* first = pick("*.TXT");
    ASSERT_NE(first, nullptr);
    keys({key_end, key_enter, bios_code_for_ascii('x'), key_esc});
    EXPECT_EQ(pick("*.TXT"), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    EXPECT_EQ(std::string(first), pc.data() + "A.TXT");
    EXPECT_EQ(_winfo.total, 0);
}

TEST(wpickfile, ADirectoryOfRefusedNamesSaysWhyForEachAndEscLeaves) {
    refusing_pc pc;
    pc.file("a b.TXT");
    pc.file("c d.TXT");
    pc.dir("e f");            // a directory is entered whatever its name
    pc.file("e f/g h.TXT");
    // ../ ./ a b.TXT c d.TXT e f/: each file, then into e f/ and its one file.
    keys({key_down, key_down, key_enter, key_enter, key_down, key_enter, key_enter, key_down,
          key_enter, key_down, key_down, key_enter, key_enter, key_esc});
    std::vector<std::string> names;
    vpc().on_wait = [&] {
        if (_winfo.total == 2) names.push_back(pc.row_text(11, 48, 73));
    };
    EXPECT_EQ(pick("*.TXT"), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    EXPECT_EQ(names, (std::vector<std::string>{sp(10) + "a b.TXT" + sp(9), sp(10) + "c d.TXT" + sp(9),
                                               sp(10) + "g h.TXT" + sp(9)}));
    EXPECT_EQ(asked, (std::vector<std::string>{pc.data() + "a b.TXT", pc.data() + "c d.TXT",
                                               pc.data() + "e f/g h.TXT"}));
}

TEST(wpickfile, AClickEndsTheNoticeAndGoesNoFurther) {
    // ../ ./ A.TXT Z.TXT my note.txt on rows 7-11 from column 55. The click that ends the
    // notice lands on A.TXT, above it: taken by the list, it would pick A.TXT (left) or
    // leave (right). The pointer shows at every wait, the notice's too.
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button == 0 ? "left" : "right");
        refusing_pc pc;
        msinit();
        mssupport(3);
        pc.file("A.TXT");
        pc.file("Z.TXT");
        pc.file("my note.txt");
        vpc_script({vpress(0, 11, 57), vrelease(0, 11, 57)});
        vpc_script({vpress(button, 9, 56), vrelease(button, 9, 56)});
        keys({key_up, key_enter});
        char* path = pick("*.TXT");
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::string(path), pc.data() + "Z.TXT");
        ASSERT_EQ(pc.screens.size(), 4u);
        EXPECT_EQ(saved_text(pc.screens[1], 12, 47, 74), "│ Blanks are refused here. │");
        EXPECT_EQ(pc.shows, (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(pc_mouse().show_count, -1);
        EXPECT_EQ(vpc_pending(), 0u);
    }
}

}  // namespace
}  // namespace vr::test
