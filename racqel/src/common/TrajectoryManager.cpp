#include "common/TrajectoryManager.h"

namespace Racqel {
namespace Common {

TrajectoryManager::TrajectoryManager() = default;
TrajectoryManager::~TrajectoryManager() = default;

} // namespace Common
} // namespace Racqel
