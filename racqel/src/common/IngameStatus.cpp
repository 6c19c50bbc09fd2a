#include "common/IngameStatus.h"

namespace Racqel {

IngameStatus::IngameStatus() = default;
IngameStatus::~IngameStatus() = default;

void IngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int) const
{
    ar & isInAftermatch;
}

void IngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int)
{
    ar & isInAftermatch;
}

} // namespace Racqel
