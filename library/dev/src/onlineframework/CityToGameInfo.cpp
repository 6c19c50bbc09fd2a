#include "onlineframework/CityToGameInfo.h"

namespace OnlineFramework {

CityToGameInfo::~CityToGameInfo() = default;

} // namespace OnlineFramework
