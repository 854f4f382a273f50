#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "vpc_fixture.h"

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

}  // namespace
}  // namespace vr::test
