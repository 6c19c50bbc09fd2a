/*
 * Translates a creation request's avatar kind between text and number through the process-wide
 * bimap held by AvatarCharacteristicsMessage, so that bimap has to be set before either direction
 * works.
 */
#include "library/dev/src/msg/AvatarCreateMessage.h"

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"

namespace MESSAGE {

void AvatarCreateMessage::SetKindName(const std::string& kindName)
{
    if (const AvatarBiMap* const bimap = AvatarCharacteristicsMessage::GetBimap())
        kindId = static_cast<std::int32_t>(bimap->GetAvatarTypeId(kindName));
}

std::string AvatarCreateMessage::GetKindName() const
{
    const AvatarBiMap* const bimap = AvatarCharacteristicsMessage::GetBimap();
    return bimap ? bimap->GetAvatarTypeName(static_cast<std::uint32_t>(kindId)) : std::string();
}

} // namespace MESSAGE
