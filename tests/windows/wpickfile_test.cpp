#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

// A scratch tree with DATA/ made the current directory. Each listing's items and title
// are read while the list waits; the current directory must be unchanged at the end.
struct picker_pc : vpc_fixture {
    fs::path old = fs::current_path();
    fs::path root;
    std::vector<std::string> listings;   // each wait's items, "|"-separated
    std::vector<std::string> titles;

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
            std::string t = row_text(6, 54, 67);
            titles.push_back(t);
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
    picker_pc pc;
    pc.file("A.TXT");
    keys({key_esc});
    pick("*.txt");
    // 14 cells of top border: the path's end from a directory on, marked as shortened,
    // with the pattern in capitals.
    EXPECT_EQ(pc.titles.at(0), ".../DATA/*.TXT");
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

}  // namespace
}  // namespace vr::test
