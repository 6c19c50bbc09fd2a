/*
 * Maps a bonus type to its constant's spelling through a switch without a default, so an unlisted
 * value reaches the null return.
 */
#include "library/dev/src/avatar/ExperienceRecords.h"

namespace MESSAGE {

const char* ExperienceBonusTypeName(ExperienceBonusType type)
{
    switch (type) {
    case BUFF_ITEM: return "BUFF_ITEM";
    case BOOST_ITEM: return "BOOST_ITEM";
    case BUFF_BONUS_CERTIFICATE: return "BUFF_BONUS_CERTIFICATE";
    case PREMIUM: return "PREMIUM";
    case SCHEDULED: return "SCHEDULED";
    }
    return nullptr;
}

} // namespace MESSAGE
