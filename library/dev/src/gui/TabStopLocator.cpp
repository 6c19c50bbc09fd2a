/*
 * Compares a name exactly with the stored neighbour on either side.
 */
#include "library/dev/src/gui/TabStopLocator.h"

namespace GUI {

TabStopLocator::TabStopLocator(const std::string& previousName, const std::string& nextName)
    : previousName(previousName), nextName(nextName)
{
}

TabStopLocator::~TabStopLocator() = default;

bool TabStopLocator::MatchesPrevious(const std::string& name) const
{
    // Without the empty test, an unnamed widget would match at the ends of the order.
    return !previousName.empty() && previousName == name;
}

bool TabStopLocator::MatchesNext(const std::string& name) const
{
    return !nextName.empty() && nextName == name;
}

} // namespace GUI
