#pragma once

#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Match.h"

namespace Golara {

// The soccer match: the ball games' match as it is.
class Match : public Zandor::Match
{
public:
    ~Match() override;
};

// The referee, with the corner-kick flag the soccer ghosts read.
class HsmReferee : public Zandor::HsmReferee
{
public:
    using Zandor::HsmReferee::HsmReferee;
    ~HsmReferee() override;

    bool IsInCornerKick() const { return inCornerKick; }
    void SetInCornerKick(bool value) { inCornerKick = value; }

private:
    bool inCornerKick = false;
};

// A player whose aura stays off while the match's referee is in a corner kick.
class HsmGhost : public Zandor::HsmGhost
{
public:
    using Zandor::HsmGhost::HsmGhost;
    ~HsmGhost() override;

    // Allowed too before the scripts made a referee.
    bool IsAuraAllowed() const override;
};

// The soccer referee's Lua table: "IsInCornerKick", "SetInCornerKick".
class HsmRefereeHolderLua : public Zandor::HsmRefereeHolderLua
{
public:
    using Zandor::HsmRefereeHolderLua::HsmRefereeHolderLua;

    void RegisterMethods(LuaPlus::LuaObject& table) override;

private:
    HsmReferee* GetReferee() const;
};

} // namespace Golara
