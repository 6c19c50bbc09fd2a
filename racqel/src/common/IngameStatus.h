#pragma once

#include "nfw/MatchRecords.h"

namespace Racqel {

// A status of the running tennis match.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    IngameStatus();
    ~IngameStatus() override;

    // "isInAftermatch".
    void ToLua(LuaPlus::LuaObject& table) const override;

    bool IsInAftermatch() const { return inAftermatch; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & inAftermatch;
    }

private:
    bool inAftermatch = false;
};

} // namespace Racqel
