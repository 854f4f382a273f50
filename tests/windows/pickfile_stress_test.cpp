// The file picker against directories that are huge, deep, locked, looped or vanishing.
// Whatever it meets, it must neither crash nor hang, give back a listing or a clear
// failure code, and leave the current directory where it was.
#include "screen/keys.h"
#include "vpc_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vr::test {
namespace {

namespace fs = std::filesystem;

// A scratch directory, on tmpfs when it has room for the big cases (creating 100,000
// files there takes a fraction of the time), open to every user, holding DATA/, which
// is made the current directory. The items each list window shows when it opens are
// read as "a|b|c|", columns left to right.
struct stress_pc : vpc_fixture {
    fs::path old = fs::current_path();
    fs::path root, data;
    std::vector<std::string> listings;
    bool every_wait = false;   // each wait's items, not only each new window's
    WINDOW last_list = 0;

    stress_pc() {
        struct statvfs shm{};
        const bool tmpfs = statvfs("/dev/shm", &shm) == 0 && shm.f_favail > 300000 && ::access("/dev/shm", W_OK) == 0;
        std::string tmpl = std::string(tmpfs ? "/dev/shm" : "/tmp") + "/veririre-stress-XXXXXX";
        root = fs::canonical(mkdtemp(tmpl.data()));
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        data = root / "DATA";
        fs::create_directory(data);
        fs::current_path(data);
        vpc().on_wait = [this] {
            if (_winfo.total == 0 || (!every_wait && _winfo.active->whandle == last_list)) return;
            last_list = _winfo.active->whandle;
            std::string items;
            for (int r = 7; r <= 16; ++r) {
                const std::string s = row_text(r, 54, 67) + "  ";
                for (std::size_t at = s.find_first_not_of(' '), end; at != std::string::npos;
                     at = s.find_first_not_of(' ', end)) {
                    end = s.find("  ", at);
                    items += s.substr(at, end - at) + "|";
                }
            }
            listings.push_back(items);
        };
    }
    ~stress_pc() {
        EXPECT_EQ(fs::current_path(), data) << "the picker changed the current directory";
        EXPECT_EQ(vpc().starved, 0);
        vpc().on_wait = nullptr;
        fs::current_path(old);
        fs::remove_all(root);
    }
    void file(const fs::path& p) { std::ofstream(p) << "text\n"; }
};

// The dialog's picker: rows 6-17, columns 53-68, ten items to a page.
char* pick(const char* pattern, void (*open)() = nullptr) {
    return wpickfile(6, 53, 17, 68, 0, 0x1E, 0x1B, 0x71, 1, pattern, open);
}

void keys(std::initializer_list<uint16_t> codes, int times = 1) {
    for (int i = 0; i < times; ++i)
        for (uint16_t k : codes) vpc_script({vkey(k)});
}

bool regular_file(const char* path) {
    struct stat st{};
    return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

TEST(pickfile_stress, AHundredThousandFiles) {
    stress_pc pc;
    const fs::path big = pc.data / "big";
    fs::create_directory(big);
    const int fd = open(big.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    char name[16];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(name, sizeof name, "F%06d.TXT", i);
        const int f = openat(fd, name, O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(f, 0) << name;
        close(f);
    }
    close(fd);
    // The limit as it starts, and the largest one maxfiles can hold.
    for (int maxfiles : {500, 32767}) {
        SCOPED_TRACE(maxfiles);
        _winfo.maxfiles = static_cast<int16_t>(maxfiles);
        keys({key_pgdn}, 3);
        keys({key_end, key_pgup, 0x2146 /* F: the next name with F */, key_enter});
        char* path = pick("big/*.TXT");
        ASSERT_TRUE(regular_file(path)) << (path ? path : "null") << ", errno_ " << _winfo.errno_;
        EXPECT_EQ(fs::path(path).parent_path(), big);
    }
}

TEST(pickfile_stress, SixHundredSubdirectoriesLeaveNoPlaceForFiles) {
    stress_pc pc;
    char name[16];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(name, sizeof name, "d%03d", i);
        fs::create_directories(pc.data / "many" / name);
    }
    for (const char* f : {"A.TXT", "m.txt", "Z.TXT"}) pc.file(pc.data / "many" / f);
    _winfo.maxfiles = 500;
    pc.every_wait = true;
    keys({key_pgdn}, 49);   // fifty pages of ten
    keys({key_esc});
    EXPECT_EQ(pick("many/*.TXT"), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    std::set<std::string> items;
    for (const std::string& page : pc.listings)
        for (std::size_t at = 0, bar; (bar = page.find('|', at)) != std::string::npos; at = bar + 1)
            items.insert(page.substr(at, bar - at));
    EXPECT_EQ(items.size(), 500u);
    EXPECT_TRUE(items.count("../") && items.count("./"));
    EXPECT_TRUE(std::all_of(items.begin(), items.end(), [](const std::string& s) { return s.back() == '/'; }))
        << "a file took a place the directories fill";
}

// A chain of directories whose full path runs past PATH_MAX, made one step at a time
// from descriptors, as no single path can name its end.
struct deep_chain {
    static constexpr int levels = 25;
    std::string part = std::string(200, 'd');
    std::vector<int> fds;   // fds[0] the chain's parent, fds[i] level i
    explicit deep_chain(const fs::path& at) {
        fds.push_back(open(at.c_str(), O_RDONLY | O_DIRECTORY));
        for (int i = 1; i <= levels; ++i) {
            mkdirat(fds.back(), part.c_str(), 0755);
            fds.push_back(openat(fds.back(), part.c_str(), O_RDONLY | O_DIRECTORY));
        }
        close(openat(fds.back(), "END.TXT", O_CREAT | O_WRONLY, 0644));
    }
    ~deep_chain() {
        unlinkat(fds.back(), "END.TXT", 0);
        for (int i = levels; i >= 1; --i) {
            close(fds[static_cast<std::size_t>(i)]);
            unlinkat(fds[static_cast<std::size_t>(i - 1)], part.c_str(), AT_REMOVEDIR);
        }
        close(fds[0]);
    }
    // The path from the parent down to level i.
    std::string relative(int i) const {
        std::string s;
        for (int k = 0; k < i; ++k) s += (k ? "/" : "") + part;
        return s;
    }
};

TEST(pickfile_stress, APathDeeperThanPathMax) {
    stress_pc pc;
    const deep_chain chain(pc.data);
    const std::size_t data_len = pc.data.string().size() + 1;
    // The deepest level whose directory, with its "/", still has a name.
    int listable = 0;
    while (data_len + (chain.part.size() + 1) * static_cast<std::size_t>(listable + 1) < PATH_MAX) ++listable;
    ASSERT_LT(listable, deep_chain::levels);

    // Started from there: the levels below it cannot be read and offer only the way back.
    const std::string from_there = chain.relative(listable) + "/*.TXT";
    keys({key_end, key_enter});   // ../ ./ ddd~/: down the chain
    keys({key_enter});            // ../ alone: back up
    keys({key_esc});
    EXPECT_EQ(pick(from_there.c_str()), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    ASSERT_EQ(pc.listings.size(), 3u);
    EXPECT_EQ(pc.listings[0], "../|./|dddddddddddd~/|");
    EXPECT_EQ(pc.listings[1], "../|");
    EXPECT_EQ(pc.listings[2], pc.listings[0]);

    // A pattern that is itself longer than a path may be: no such directory.
    const std::string too_long = chain.relative(deep_chain::levels) + "/*.TXT";
    const auto before = pc.cells();
    EXPECT_EQ(pick(too_long.c_str()), nullptr);
    EXPECT_EQ(_winfo.errno_, 26);
    EXPECT_EQ(pc.cells(), before);

    // Started at the bottom by its current directory: a directory whose full path is
    // too long to name is none to list.
    const int back = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(fchdir(chain.fds.back()), 0);
    char* path = pick("*.TXT");
    ASSERT_EQ(fchdir(back), 0);
    close(back);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(_winfo.errno_, 26);
    EXPECT_EQ(pc.cells(), before);
}

// Root reads every directory whatever its mode; with its file-system user set to
// nobody it is held to the mode like anyone else.
struct as_nobody {
    const bool switched = geteuid() == 0;
    as_nobody() {
        if (switched) setfsuid(65534);
    }
    ~as_nobody() {
        if (switched) setfsuid(0);
    }
};

TEST(pickfile_stress, AnUnreadableDirectory) {
    stress_pc pc;
    fs::create_directory(pc.data / "locked");
    pc.file(pc.data / "locked" / "IN.TXT");
    pc.file(pc.data / "A.TXT");
    fs::permissions(pc.data / "locked", fs::perms::none);
    {
        const as_nobody nobody;
        DIR* d = opendir("locked");
        if (d != nullptr) {
            closedir(d);
            fs::permissions(pc.data / "locked", fs::perms::owner_all);
            GTEST_SKIP() << "this user reads a directory of mode 000";
        }
        keys({key_end, key_enter});   // ../ ./ A.TXT locked/: into it
        keys({key_enter});            // ../ alone: back up
        keys({key_esc});
        EXPECT_EQ(pick("*.TXT"), nullptr);
        EXPECT_EQ(_winfo.errno_, 1);
        keys({key_esc});
        EXPECT_EQ(pick("locked/*.TXT"), nullptr);   // started in it
        EXPECT_EQ(_winfo.errno_, 1);
    }
    fs::permissions(pc.data / "locked", fs::perms::owner_all);
    EXPECT_EQ(pc.listings, (std::vector<std::string>{"../|./|A.TXT|locked/|", "../|", "../|./|A.TXT|locked/|", "../|"}));
}

TEST(pickfile_stress, SymbolicLinkLoops) {
    stress_pc pc;
    pc.file(pc.data / "A.TXT");
    fs::create_directory_symlink(".", pc.data / "self");   // its own directory
    fs::create_symlink("a", pc.data / "a");                // dangling loops: not entries
    fs::create_symlink("c", pc.data / "b");
    fs::create_symlink("b", pc.data / "c");
    fs::create_symlink("a.txt", pc.data / "a.txt");
    // ../ ./ A.TXT self/: into self/ again and again, until the path has as many links
    // as a path may follow and self/ is no longer offered; End then takes A.TXT.
    keys({key_end, key_enter}, 100);
    char* path = pick("*.TXT");
    ASSERT_TRUE(regular_file(path)) << (path ? path : "null") << ", errno_ " << _winfo.errno_;
    EXPECT_EQ(fs::path(path).filename(), "A.TXT");
    ASSERT_GE(pc.listings.size(), 2u);
    EXPECT_LT(pc.listings.size(), 100u);
    EXPECT_EQ(pc.listings.back(), "../|./|A.TXT|");
    pc.listings.pop_back();
    for (const std::string& l : pc.listings) EXPECT_EQ(l, "../|./|A.TXT|self/|");
}

fs::path doomed;
void remove_doomed() {
    if (!doomed.empty()) fs::remove_all(doomed);
    doomed.clear();
}

TEST(pickfile_stress, TheDirectoryListedIsRemoved) {
    stress_pc pc;
    doomed = pc.data / "doomed";
    fs::create_directories(doomed / "sub");
    pc.file(doomed / "X.TXT");
    // ../ ./ X.TXT sub/, removed once its window is open: ./ lists it again, which is
    // only the way back now; up, where it is gone; Esc.
    keys({key_down, key_enter});
    keys({key_enter});
    keys({key_esc});
    EXPECT_EQ(pick("doomed/*.TXT", remove_doomed), nullptr);
    EXPECT_EQ(_winfo.errno_, 1);
    EXPECT_EQ(pc.listings, (std::vector<std::string>{"../|./|X.TXT|sub/|", "../|", "../|./|"}));
}

}  // namespace
}  // namespace vr::test
