// A scratch directory of its own, made current for as long as it lives, for tests of
// what the pickers list and how the poster's line names a file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vr::test {

struct scratch_dir {
    std::filesystem::path old = std::filesystem::current_path(), root;
    scratch_dir() {
        char tmpl[] = "/tmp/veririre-run-XXXXXX";
        root = std::filesystem::canonical(mkdtemp(tmpl));
        std::filesystem::current_path(root);
    }
    ~scratch_dir() {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(root);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    // An empty-ish text file at rel, with the directories on its way.
    void file(const std::string& rel) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << "text\n";
    }
};

}  // namespace vr::test
