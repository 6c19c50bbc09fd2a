#pragma once

#include "library/dev/src/sys/Symbol.h"

namespace Meridel {

// The attribute names city levels and scripts put on elements.
struct CityKeys
{
    SYS::Symbol invisibleOnMap = SYS::Symbol::FromCString("InvisibleOnMap");
    SYS::Symbol destinationLevel = SYS::Symbol::FromCString("DestinationLevel");
    SYS::Symbol launchGame = SYS::Symbol::FromCString("LaunchGame");
    SYS::Symbol agentCollide = SYS::Symbol::FromCString("AgentCollide");
    SYS::Symbol cameraCollide = SYS::Symbol::FromCString("CameraCollide");
    SYS::Symbol zoneName = SYS::Symbol::FromCString("ZoneName");
    SYS::Symbol isIdle = SYS::Symbol::FromCString("IsIdle");
    SYS::Symbol idleType = SYS::Symbol::FromCString("IdleType");
    SYS::Symbol namePositionY = SYS::Symbol::FromCString("NamePositionY");
    SYS::Symbol height = SYS::Symbol::FromCString("Height");
    SYS::Symbol muscularShape = SYS::Symbol::FromCString("MuscularShape");
    SYS::Symbol no3DName = SYS::Symbol::FromCString("No3DName");
    SYS::Symbol dontLookAtPlayer = SYS::Symbol::FromCString("DontLookAtPlayer");
};

// Interned on first use and kept for the process.
const CityKeys& GetCityKeys();

} // namespace Meridel
