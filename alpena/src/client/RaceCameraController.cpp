#include "client/RaceCameraController.h"

namespace Alpena {

RaceCameraController::RaceCameraController(const LuaPlus::LuaObject& configuration) : configuration(configuration)
{
    ++liveCount;
}

RaceCameraController::~RaceCameraController()
{
    --liveCount;
}

} // namespace Alpena
