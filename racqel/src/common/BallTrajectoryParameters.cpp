#include "common/BallTrajectoryParameters.h"

namespace Racqel {
namespace Common {

bool BallTrajectoryParameters::LoadFromFile(const std::string&)
{
    return false;
}

bool LoadLobHeights(const std::string&)
{
    return false;
}

} // namespace Common
} // namespace Racqel
