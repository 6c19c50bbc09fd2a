#include "nfw/MatchRecords.h"

namespace NFW {
namespace Common {

ActionBase::~ActionBase() = default;
ResultBase::~ResultBase() = default;
StartLoadBase::~StartLoadBase() = default;
AbstractIngameStatus::~AbstractIngameStatus() = default;

} // namespace Common
} // namespace NFW
