#include "client/MultiplayerPhysics.h"

#include "client/AlpenaLuaAccessor.h"
#include "client/AlpenaPhysics.h"

namespace Alpena {

MultiplayerPhysics::MultiplayerPhysics(AlpenaLuaAccessor& designParameters) : designParameters(designParameters) {}

MultiplayerPhysics::~MultiplayerPhysics() = default;

void MultiplayerPhysics::RegisterLuaMethods(LuaPlus::LuaObject& engineTable)
{
    if (!engineTable.IsTable())
        return;
    LuaPlus::LuaObject table = engineTable.CreateTable("PhysicsManager");
    table.SetLightUserData("__object", this);
    table.RegisterObjectDirect("StopComputing", this, &MultiplayerPhysics::StopComputing);
    table.RegisterObjectDirect("ResumeComputing", this, &MultiplayerPhysics::ResumeComputing);
    table.RegisterObjectDirect("IsComputing", this, &MultiplayerPhysics::IsComputing);
    table.RegisterObjectDirect("ClearAllPlayers", this, &MultiplayerPhysics::ClearAllPlayers);
}

void MultiplayerPhysics::ClearAllPlayers()
{
    for (Physics* const player : players)
        delete player;
    players.clear();
    designParameters.ClearLoaded();
    accumulatedTime = 0;
}

} // namespace Alpena
