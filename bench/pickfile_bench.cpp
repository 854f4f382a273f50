// How long the file picker takes from its call to the first drawn list, for a directory
// of 100,000 entries (99,900 files, half of them matching, and 100 subdirectories), on
// the virtual PC so that only the picker's own work is timed.
#include "screen/pc/virt/virt.h"
#include "windows/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    char tmpl[] = "/tmp/veririre-bench-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    for (int i = 0; i < 100; ++i) fs::create_directory(dir / ("dir" + std::to_string(i)));
    for (int i = 100; i < entries; ++i) {
        const std::string name = "file" + std::to_string(i) + (i % 2 ? ".txt" : ".dat");
        close(open((dir / name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    const std::string pattern = (dir / "*.TXT").string();
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        vr::vpc_start();
        vr::windows_reset();
        clock_type::time_point start, drawn;
        vr::vpc().on_wait = [&] { drawn = clock_type::now(); };
        vr::vpc_script({vr::vkey(0x011B)});
        start = clock_type::now();
        vr::wpickfile(6, 53, 17, 68, 0, 0x1E, 0x1B, 0x71, 1, pattern.c_str(), nullptr);
        ms.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
        vr::vpc().on_wait = nullptr;
    }
    fs::remove_all(dir);
    std::sort(ms.begin(), ms.end());
    std::printf("file picker, %d entries: first list drawn after %.1f ms (median of %d; %.1f - %.1f)\n",
                entries, ms[ms.size() / 2], runs, ms.front(), ms.back());
    return 0;
}
