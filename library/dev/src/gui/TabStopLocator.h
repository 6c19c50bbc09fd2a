#pragma once

#include <string>

namespace GUI {

// The names of a widget's neighbours in its document's tab order.
class TabStopLocator
{
public:
    TabStopLocator(const std::string& previous, const std::string& next) : previous(previous), next(next) {}

    const std::string& GetPrevious() const { return previous; }
    const std::string& GetNext() const { return next; }

private:
    std::string previous;
    std::string next;
};

} // namespace GUI
