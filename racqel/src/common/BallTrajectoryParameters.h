#pragma once

#include <string>

namespace Racqel {
namespace Common {

// The stroke coefficients of the game design, one row a stroke kind.
class BallTrajectoryParameters
{
public:
    // Whether the file was found and loaded; nothing is read yet.
    static bool LoadFromFile(const std::string& fileName);
};

// The lob heights of the game design; false until they are read.
bool LoadLobHeights(const std::string& fileName);

} // namespace Common
} // namespace Racqel
