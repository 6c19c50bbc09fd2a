/*
 * Fills the short club record from the full one: id, name and emblem.
 */
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace ZoneMessages {

ClubSummary::ClubSummary(const ZoneManagement::StringData& club)
    : id(club.id)
    , name(club.name)
    , texts(club.texts)
{
}

} // namespace ZoneMessages
