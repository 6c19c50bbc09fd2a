// Rewrites the ghost file fuzzer's seeds: ghost-file-seeds <folder>, e.g.
// library/dev/src/ghostandreplay/fuzz/corpus/GhostFileFuzz.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/ghostandreplay/tests/support/GhostForge.h"

int main(int argc, char** argv)
{
    // Asking for help counts as success: with the single argument --help the usage goes to stdout
    // and the status is 0. A wrong argument count, such as none, prints the same line on stderr
    // and returns 2.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: %s <seed folder>\n", argv[0]);
        return argc == 2 ? 0 : 2;
    }
    using GhostAndReplay::Ghost;
    const Ghost ghost = GHOSTTEST::SampleGhost();
    const std::string whole = GHOSTTEST::WrittenGhost(ghost);
    // Each name becomes a file name in the folder, so names must stay unique or a later seed would
    // overwrite an earlier one.
    const std::pair<const char*, std::string> seeds[] = {
        {"written", whole},
        {"empty", GHOSTTEST::WrittenGhost(Ghost())},
        {"cut-after-header", GHOSTTEST::HeaderOnly(ghost)},
        {"class-3", GHOSTTEST::ForgeGhostFile<3>(ghost, 2)},
        {"level-5", GHOSTTEST::ForgeGhostFile<2>(ghost, 5)},
        {"magic-count-16", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, std::string(Ghost::kMagic, Ghost::kMagicSize) + 'x')},
        {"other-magic", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, std::string("OtherGamePark\0\0", 15))},
        {"huge-count", GHOSTTEST::ForgeGhostFile<2>(ghost, 2, std::string(Ghost::kMagic, Ghost::kMagicSize),
                                                    0xFFFFFFFFu)},
    };
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        // Binary mode keeps the bytes as built, and truncation lets a rerun replace longer old
        // seeds.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        // A missing folder ends here, as opening a file does not create one; seeds written before
        // the failure stay.
        if (!out.good()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
