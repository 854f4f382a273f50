/*
 * Checks the two searches that turn a program name and a PATH value into the path to run, or into
 * an empty string when nothing fits. find_program looks in the current directory first and tries
 * PC suffixes; find_unix_program takes the name as it stands and looks only where PATH says. Each
 * test plants files in a scratch tree of its own and passes PATH as an argument, so the
 * environment stays unchanged. The current directory belongs to the whole process, so these tests
 * must not share a process with threads that rely on it.
 */
#include "screen/pc/term/lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

// A scratch tree made the current directory for one test, and left again afterwards.
struct scratch {
    // Initialised before the constructor's body runs, so it holds the directory from before the
    // change.
    fs::path old = fs::current_path();
    fs::path root;
    scratch() {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/veririre-lookup-XXXXXX";
        root = mkdtemp(tmpl);
        fs::current_path(root);
    }
    ~scratch() {
        // Leave the tree before removing it; otherwise the process would stand in a deleted
        // directory and the next scratch could not read its current path.
        fs::current_path(old);
        fs::remove_all(root);
    }
    void file(const std::string& rel, bool exec) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << "#!/bin/sh\n";
        // The mode is set outright, so the umask has no say. With no execute bit at all, even root
        // cannot run the file, and the negative cases hold there too.
        fs::permissions(root / rel, exec ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
};

TEST(lookup, CurrentDirectoryThenPathInOrder) {
    scratch s;
    s.file("a/varn", true);
    s.file("b/varn", true);
    const std::string path = (s.root / "a").string() + ":" + (s.root / "b").string();
    EXPECT_EQ(find_program("varn", path.c_str()), (s.root / "a/varn").string());
    // PATH is unchanged, yet the new file wins over a/varn, and the result is spelled "./varn" and
    // not as a full path.
    s.file("varn", true);
    EXPECT_EQ(find_program("varn", path.c_str()), "./varn");
}

TEST(lookup, ExtensionsTriedOnlyForABareName) {
    scratch s;
    s.file("d/varn.EXE", true);
    // Created after the .EXE and still preferred: the order of the suffixes decides, not the age
    // of the files.
    s.file("d/varn.COM", true);
    s.file("d/edit.com.COM", true);
    const std::string path = (s.root / "d").string();
    EXPECT_EQ(find_program("varn", path.c_str()), (s.root / "d/varn.COM").string());
    // The name already has a dot, so edit.com.COM is not tried.
    EXPECT_EQ(find_program("edit.com", path.c_str()), "");
    s.file("e/edit.com", true);
    const std::string path2 = (s.root / "e").string();
    EXPECT_EQ(find_program("edit.com", path2.c_str()), (s.root / "e/edit.com").string());
}

TEST(lookup, OnlyRunnableRegularFilesCount) {
    scratch s;
    s.file("x/varn", false);                              // not executable
    fs::create_directories(s.root / "y/varn");            // a directory
    fs::create_symlink(s.root / "nowhere", s.root / "z1");
    fs::create_directories(s.root / "z");
    fs::create_symlink(s.root / "nowhere", s.root / "z/varn");   // dangling
    s.file("w/real", true);
    fs::create_symlink(s.root / "w/real", s.root / "w/varn");     // followed
    // The three unusable entries come before the good one, so a search that stopped at the first
    // name match would fail here.
    const std::string path = (s.root / "x").string() + ":" + (s.root / "y").string() + ":" +
                             (s.root / "z").string() + ":" + (s.root / "w").string();
    // The link's own path is returned, not that of its target w/real.
    EXPECT_EQ(find_program("varn", path.c_str()), (s.root / "w/varn").string());
    EXPECT_EQ(find_program("varn", nullptr), "");
    EXPECT_EQ(find_program("", path.c_str()), "");
}

TEST(lookup, EmptyAndRelativePathEntries) {
    scratch s;
    s.file("rel/varn", true);
    // The empty entry stands for the current directory, which has no varn yet, so the search goes
    // on to rel. The result stays relative, as the entry is.
    EXPECT_EQ(find_program("varn", ":rel"), "rel/varn");
    s.file("varn", true);
    EXPECT_EQ(find_program("varn", "::"), "./varn");
}

TEST(lookup, ANameWithADirectoryIsTakenAsIs) {
    scratch s;
    s.file("bin/varn", true);
    // PATH is not searched for a name with a slash; the file is only checked for being there and
    // runnable.
    EXPECT_EQ(find_program("bin/varn", "/usr/bin"), "bin/varn");
    EXPECT_EQ(find_program("none/varn", "/usr/bin"), "");
}

// The system's editors are Unix programs: a program planted in the current directory, with
// or without a PC suffix, must not be found unless PATH names that directory.
TEST(lookup, UnixProgramsAsExecvpFindsThem) {
    scratch s;
    s.file("vi", true);
    s.file("nano.EXE", true);
    s.file("nano.COM", true);
    s.file("bin/vi", true);                               // stands for /usr/bin/vi
    s.file("bin/ed.EXE", true);
    s.file("off/tool", false);                            // not executable
    fs::create_directories(s.root / "dir/tool");          // a directory
    fs::create_directories(s.root / "dangling");
    fs::create_symlink(s.root / "nowhere", s.root / "dangling/tool");
    s.file("real/target", true);
    fs::create_symlink(s.root / "real/target", s.root / "real/tool");   // followed
    const auto at = [&](const char* rel) { return (s.root / rel).string(); };
    // The directory "none" is never created, so an entry naming it must be passed over without
    // ending the search.
    const std::string bin = at("bin"), none = at("none");
    // Entries are taken from left to right and the first hit wins: ":" + bin gives ./vi, while bin
    // + ":" gives bin/vi.
    const struct { const char* name; std::string path; std::string found; } cases[] = {
        {"vi", bin, at("bin/vi")},                        // not ./vi
        {"vi", none, ""},
        {"vi", "/", ""},
        {"nano", bin, ""},                                // no suffixes, here or in PATH
        {"nano", ":" + bin, ""},
        {"ed", bin, ""},
        {"ed.EXE", bin, at("bin/ed.EXE")},                // the name as it stands
        {"vi", ":" + bin, "./vi"},                        // an empty entry is the current directory
        {"vi", bin + ":", at("bin/vi")},
        {"vi", none + ":", "./vi"},
        {"vi", none + "::" + bin, "./vi"},
        {"vi", "", "./vi"},                               // set but empty: one empty entry
        {"vi", ".", "./vi"},
        {"vi", none + ":.:" + bin, "./vi"},
        {"nano", ".", ""},
        {"nano.EXE", ".", "./nano.EXE"},
        {"vi", "bin", "bin/vi"},                          // a relative entry
        {"tool", at("off") + ":" + at("dir") + ":" + at("dangling") + ":" + at("real"), at("real/tool")},
        {"tool", at("off") + ":" + at("dir"), ""},
        {"bin/vi", none, "bin/vi"},                       // a name with "/" as it stands
        {"./vi", bin, "./vi"},
        {"./nano", bin, ""},
        {"off/tool", bin, ""},
        {"dir/tool", bin, ""},
        {"", ":" + bin, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in PATH=" + c.path);
        EXPECT_EQ(find_unix_program(c.name, c.path.c_str()), c.found);
    }
}

TEST(lookup, UnixProgramsWithPathUnset) {
    scratch s;
    // An unlikely name, so that the default directories hold no program that could be found in its
    // place.
    s.file("veririre-planted", true);
    s.file("sh", true);
    // Unset differs from empty: an empty PATH finds ./vi in the test above, but a null one does
    // not look in the current directory.
    EXPECT_EQ(find_unix_program("veririre-planted", nullptr), "");
    EXPECT_EQ(find_unix_program("sh", nullptr), "/bin/sh");   // /bin before /usr/bin
    EXPECT_EQ(find_unix_program("./veririre-planted", nullptr), "./veririre-planted");
}

}  // namespace
}  // namespace vr::test
