#pragma once

#include "nfw/MatchRecords.h"

namespace Racqel {

// A status of the running tennis match.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    IngameStatus();
    ~IngameStatus() override;

    // The tennis status carries the aftermatch flag and nothing more.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override;
};

} // namespace Racqel
