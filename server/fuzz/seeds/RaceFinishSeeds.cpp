// Rewrites the race result fuzzer's seeds: race-finish-seeds <folder>, e.g.
// server/fuzz/corpus/RaceFinishFuzz.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "strida/src/common/Records.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "server/testing/RaceFinishes.h"

// Writes five small files into an existing folder, replacing those of the same name. Exits with 0
// when done or asked for help, 2 on a wrong argument count and 1 when a file cannot be written.
int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: %s <seed folder>\n", argv[0]);
        return argc == 2 ? 0 : 2;
    }
    using BriskServer::SkiFinish;
    auto bytes = [](const auto& value) {
        NET::Data body;
        NET::Serializer::ToData(value, body);
        // The size is passed along because a body may contain zero bytes, at which a plain C
        // string would end.
        return std::string(body.GetBytes(), body.GetSize());
    };
    const std::string ski = bytes(SkiFinish{1001, 5.1, 2, 0});
    // The two bad times and the half body are there to be refused: the fuzzer traps if a reader
    // accepts a time that is not finite or is below zero.
    const std::pair<const char*, std::string> seeds[] = {
        {"ski", ski},
        {"athletics", bytes(Strida::Common::GameResult(1003, 5.24))},
        {"nan-time", bytes(SkiFinish{1001, std::nan(""), 2, 0})},
        {"negative-time", bytes(SkiFinish{1001, -1.0, 0, 0})},
        {"cut", ski.substr(0, ski.size() / 2)},
    };
    for (const auto& [name, content] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.good()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
