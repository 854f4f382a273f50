// The dialog's path arithmetic: how the poster's line names a picked file, whether it
// can, and the split of that name into the header record's parts.
#include "frontend/paths.h"
#include "frontend/veririre.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

TEST(strins, InsertsBeforeAPosition) {
    char s[8] = "42";
    EXPECT_STREQ(strins("#", s, 0), "#42");
    char e[4] = "";
    EXPECT_STREQ(strins("#", e, 0), "#");
    char m[8] = "ad";
    EXPECT_STREQ(strins("bc", m, 1), "abcd");
}

TEST(splitpath, DirectoryNameAndExtensionUncut) {
    const struct { const char* path; const char* dir; const char* file; const char* ext; } cases[] = {
        {"/bbs/lists/VIP.TXT", "/bbs/lists/", "VIP", ".TXT"},
        {"/bbs/a.long.name.txt", "/bbs/", "a.long.name", ".txt"},
        {"/bbs/README", "/bbs/", "README", ""},
        {"/verylongfilename.text", "/", "verylongfilename", ".text"},
        {nullptr, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        split_path(c.path);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(file, c.file);
        EXPECT_STREQ(ext, c.ext);
    }
}

// Paths as the picker returns them, from a scratch directory's a/b/ (or "/").
TEST(postedpath, TheNameHereElseThePathFromHereUnlessThePatternIsAbsolute) {
    scratch_dir d;
    const std::string root = d.root.string();
    const std::string deep = "a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a";   // 20 down
    const struct {
        const char* cwd;             // under the scratch directory, or absolute
        std::string picked;
        const char* pattern;
        std::string posted;
        std::size_t room = path_max + 1;
    } cases[] = {
        {"a/b", root + "/a/b/X.TXT", "*.TXT", "X.TXT"},
        {"a/b", root + "/a/b/S/T/X.TXT", "*.TXT", "S/T/X.TXT"},
        {"a/b", root + "/a/X.TXT", "*.TXT", "../X.TXT"},
        {"a/b", root + "/a/bc/X.TXT", "*.TXT", "../bc/X.TXT"},          // begins as b does
        {"a/b", root + "/a/b c/X Y.TXT", "*.TXT", "../b c/X Y.TXT"},    // blanks as they are
        {"a/b", root + "/X.TXT", "*.TXT", "../../X.TXT"},
        {"a/b", root + "/a/b/X.TXT", "../*.TXT", "X.TXT"},
        {"/", "/etc/X.TXT", "*.TXT", "etc/X.TXT"},
        {"/", "/X.TXT", "*.TXT", "X.TXT"},
        {"a/b", root + "/a/b/X.TXT", "/bbs/*.TXT", root + "/a/b/X.TXT"},  // named in full
        {"a/b", root + "/a/X.TXT", "/*.TXT", root + "/a/X.TXT"},
        {deep.c_str(), root + "/X.TXT", "*.TXT", root + "/X.TXT", root.size() + 7},   // only it fits
        {deep.c_str(), root + "/X.TXT", "*.TXT", "../../../../../../../../../../../../../../../../../../../../X.TXT", 66},
    };
    fs::create_directories(d.root / "a/b");
    fs::create_directories(d.root / deep);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked + " for " + c.pattern + " from " + c.cwd + " in " + std::to_string(c.room));
        fs::current_path(c.cwd[0] == '/' ? fs::path(c.cwd) : d.root / c.cwd);
        std::vector<char> out(c.room, '#');
        posted_path(c.picked.c_str(), c.pattern, out.data(), out.size());
        EXPECT_EQ(std::string(out.data()), c.posted);
    }
    char out[8] = "#";
    posted_path(nullptr, "*.TXT", out, sizeof out);
    EXPECT_STREQ(out, "");
}

// What the poster's line cannot carry refuses a file, judged on the path as posted.
TEST(unpostable, BlanksAndControlCharactersInThePostedPathOnly) {
    scratch_dir d;
    fs::create_directories(d.root / "in here/a");
    fs::current_path(d.root / "in here");
    const std::string here = (d.root / "in here").string();
    const struct { std::string path; const char* pattern; bool refused; const char* why; } cases[] = {
        {here + "/NOTE.TXT", "*.TXT", false, ""},                 // the blank is in the cwd alone
        {here + "/a/NOTE.TXT", "*.TXT", false, ""},
        {here + "/my note.TXT", "*.TXT", true, "blank"},
        {here + "/a b/NOTE.TXT", "*.TXT", true, "blank"},         // a directory on the way
        {here + "/NOTE.TXT", "/x/*.TXT", true, "blank"},          // posted in full, with the cwd
        {here + "/TAB\t.TXT", "*.TXT", true, "control"},
        {here + "/LF\n.TXT", "*.TXT", true, "control"},
        {here + "/ESC\x1b.TXT", "*.TXT", true, "control"},
        {here + "/DEL\x7f.TXT", "*.TXT", true, "control"},
        {here + "/\x1b and blank.TXT", "*.TXT", true, "blank"},   // the blank is said first
        {here + "/caf\xc3\xa9.TXT", "*.TXT", false, ""},          // UTF-8 is carried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path) + " for " + c.pattern);
        const char* why = unpostable(c.path.c_str(), c.pattern);
        if (!c.refused) {
            EXPECT_EQ(why, nullptr);
            continue;
        }
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace vr::test
