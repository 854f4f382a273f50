// The file picker when an allocation fails. This binary replaces the global operator new
// (so it is a binary of its own, beside unit_tests): while armed, allocation number
// fail_at of one call throws std::bad_alloc, as the nothrow forms give null. A walk over
// fail_at = 0, 1, 2, ... fails each allocation of one whole call in turn, from the
// pattern's directory through listings, a subdirectory, the way back, a refused file's
// notice, to the file picked, until the call makes no more and succeeds. Each failed call
// must give null with errno_ 2, the window layer's code for too little memory, and leave
// the screen, the window stack, the cursors, the pointer and an earlier result as they
// were; none may crash (an exception through a noexcept function would end the binary)
// or keep memory or a descriptor (the sanitizer build's leak check runs over it too).
#include "screen/keys.h"
#include "screen/pc/scancodes.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// ---- The allocator -------------------------------------------------------------------------
// Every form of the global operator new and delete but the aligned ones, which nothing
// here uses (they stay the library's). Nothing in it allocates: the live allocations
// made while armed are kept in a fixed table.

bool armed = false;
long fail_at = -1;        // the allocation, counted from 0 since armed, that fails
long allocations = 0;     // since armed
bool failed = false;      // the one at fail_at was refused

constexpr std::size_t table_size = 1 << 16;
void* live[table_size];   // allocations made while armed and not yet freed
std::size_t nlive = 0;
bool overflow = false;    // more live at once than the table holds: the count is wrong

void arm(long at) {
    armed = true;
    fail_at = at;
    allocations = 0;
    failed = false;
    nlive = 0;
    overflow = false;
}
void disarm() { armed = false; }

// Null for the one that fails, else malloc's.
void* allocate(std::size_t n) noexcept {
    if (armed && allocations++ == fail_at) {
        failed = true;
        return nullptr;
    }
    void* p = std::malloc(n != 0 ? n : 1);
    if (p != nullptr && armed) {
        if (nlive < table_size)
            live[nlive++] = p;
        else
            overflow = true;
    }
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    for (std::size_t i = nlive; i-- > 0;)
        if (live[i] == p) {
            live[i] = live[--nlive];
            break;
        }
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace vr::test {
namespace {

namespace fs = std::filesystem;

// Refuses a file whose name holds a blank, without allocating: it runs while armed.
const char* no_blanks(const char* path) noexcept {
    const bool blank = std::strchr(std::strrchr(path, '/') + 1, ' ') != nullptr;
    return blank ? "Blanks are refused here." : nullptr;
}

// The lowest free descriptor: a descriptor the call kept open raises it.
int lowest_free_fd() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

// What a failed call must leave as it was.
struct state {
    std::vector<uint16_t> screen;
    vr::_wrec_t* active;
    int total;
    int row, column;           // the active window's cursor
    std::string hardware;      // the hardware cursor
    int shows;                 // the pointer's show count
};

// A scratch tree with DATA/ the current directory: in DATA, ../ ./ A.TXT café.txt
// esc<1B>.txt my note.txt sub/ zz-a-long-name-for-this-list.txt, in sub/ ../ ./ IN.TXT.
struct nomem_pc : window_pc {
    fs::path old = fs::current_path();
    fs::path root;
    int waits = 0;             // waits for input in the call

    nomem_pc() {
        char tmpl[] = "/tmp/veririre-nomem-XXXXXX";
        root = fs::canonical(mkdtemp(tmpl));
        fs::create_directories(root / "DATA" / "sub");
        for (const char* f : {"A.TXT", "caf\xc3\xa9.txt", "esc\x1b.txt", "my note.txt",
                              "zz-a-long-name-for-this-list.txt", "sub/IN.TXT"})
            std::ofstream(root / "DATA" / f) << "text\n";
        fs::current_path(root / "DATA");
    }
    ~nomem_pc() {
        disarm();
        vpc().on_wait = nullptr;
        wpickfile_refuse(nullptr);
        fs::current_path(old);
        fs::remove_all(root);
    }

    static state now() {
        int r = 0, c = 0;
        pc_read_cursor(&r, &c);
        return {cells(), _winfo.active, _winfo.total, _winfo.active->row, _winfo.active->column,
                std::to_string(r) + "," + std::to_string(c), pc_mouse().show_count};
    }

    // A fresh machine with a window of the program's own under the picker, the mouse on
    // or off, and the keys of the whole walk: into sub/, back up, the refused file, a
    // key that ends its notice, then A.TXT.
    void set_up(bool mouse) {
        windows_reset();
        vpc_start();
        for (int r = 0; r < pc_rows; ++r)
            for (int c = 0; c < pc_cols; ++c) pc_vram[r * pc_cols + c] = background_cell(r, c);
        _mouse = 0;
        if (mouse) {
            msinit();
            mssupport(3);
        }
        wpickfile_refuse(no_blanks);   // after the reset, which takes it back
        wopen(2, 2, 20, 40, 0, 0x1E, 0x17);
        wputs("the program's own window");
        waits = 0;
        vpc().on_wait = [this] { ++waits; };   // allocates nothing
        for (uint16_t k : {bios_code_for_ascii('s'), key_enter, key_home, key_enter,
                           bios_code_for_ascii('m'), key_enter, bios_code_for_ascii('x'),
                           bios_code_for_ascii('a'), key_enter})
            vpc_script({vkey(k)});
    }
};

char* pick() { return wpickfile(6, 53, 17, 68, 0, 0x1E, 0x1B, 0x71, 1, "*.TXT", nullptr); }

TEST(pickfile_nomem, EachAllocationOfACallFailsInTurnAndLeavesAllAsItWas) {
    for (const bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with the mouse" : "keyboard alone");
        nomem_pc pc;

        // The walk's keys, no allocation failing: the call they make, and a result that
        // the failed calls must keep.
        pc.set_up(mouse);
        arm(-1);
        char* earlier = pick();
        disarm();
        ASSERT_NE(earlier, nullptr) << "errno_ " << _winfo.errno_;
        const std::string want = (pc.root / "DATA" / "A.TXT").string();
        ASSERT_EQ(std::string(earlier), want);
        ASSERT_EQ(pc.waits, 9) << "the walk's keys, one wait each";
        const long needed = allocations;
        ASSERT_GT(needed, 20);
        EXPECT_EQ(nlive, 0u) << "memory the call kept";
        std::strcpy(earlier, "an earlier result");

        int most_waits = 0;   // before a failure: how far into the walk failures reached
        for (long at = 0;; ++at) {
            SCOPED_TRACE("allocation " + std::to_string(at));
            ASSERT_LE(at, needed) << "more allocations than the call without failures made";
            pc.set_up(mouse);
            const state before = nomem_pc::now();
            const int fd = lowest_free_fd();
            arm(at);
            char* path = pick();
            disarm();
            EXPECT_FALSE(overflow);
            EXPECT_EQ(nlive, 0u) << "memory the call kept";
            EXPECT_EQ(lowest_free_fd(), fd) << "a descriptor the call kept";
            if (!failed) {   // fewer allocations than at: the walk is over
                EXPECT_EQ(at, needed);
                ASSERT_EQ(path, earlier);
                EXPECT_EQ(std::string(path), want);
                EXPECT_EQ(_winfo.errno_, 0);
                break;
            }
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(_winfo.errno_, 2);
            const state after = nomem_pc::now();
            EXPECT_EQ(differs_outside(before.screen, after.screen), "");
            EXPECT_EQ(after.active, before.active);
            EXPECT_EQ(after.total, before.total);
            EXPECT_EQ(after.row, before.row);
            EXPECT_EQ(after.column, before.column);
            EXPECT_EQ(after.hardware, before.hardware);
            EXPECT_EQ(after.shows, before.shows);
            EXPECT_STREQ(earlier, "an earlier result");
            if (pc.waits > most_waits) most_waits = pc.waits;
            if (HasFailure()) return;   // one allocation's account is enough
        }
        // Failures reached past the last key: the path asked of the refusal for A.TXT.
        EXPECT_EQ(most_waits, 9);
        std::strcpy(earlier, want.c_str());
    }
}

}  // namespace
}  // namespace vr::test
