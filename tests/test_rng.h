// A fixed, seedable generator for the randomised tests: the same sequence on every
// machine and library, so a failing seed can be run again.
#pragma once

#include <cstdint>

namespace vr::test {

struct rng_t {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool one_in(int n) { return below(n) == 0; }
    char byte() { return static_cast<char>(1 + below(255)); }   // never the zero
    char printable() { return static_cast<char>(' ' + below(95)); }
};

}  // namespace vr::test
