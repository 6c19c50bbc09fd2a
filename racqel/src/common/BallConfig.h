#pragma once

#include <string>

namespace Racqel {
namespace Common {

// The ball's game-design numbers of a tennis level.
class BallConfig
{
public:
    BallConfig();
    virtual ~BallConfig();
    BallConfig(const BallConfig&) = delete;
    BallConfig& operator=(const BallConfig&) = delete;

    // True once the file's numbers are read; nothing is read yet.
    bool LoadFromFile(const std::string& fileName);
};

} // namespace Common
} // namespace Racqel
