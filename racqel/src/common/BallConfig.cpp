#include "common/BallConfig.h"

namespace Racqel {
namespace Common {

BallConfig::BallConfig() = default;
BallConfig::~BallConfig() = default;

bool BallConfig::LoadFromFile(const std::string&)
{
    return false;
}

} // namespace Common
} // namespace Racqel
