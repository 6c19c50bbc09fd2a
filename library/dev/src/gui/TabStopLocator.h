#pragma once

#include <string>

namespace GUI {

// Where a widget stands in the tab order of its screen file: the names
// before and after its own in the file's list, empty at either end.
class TabStopLocator
{
public:
    TabStopLocator() = default;
    TabStopLocator(const std::string& previousName, const std::string& nextName);
    virtual ~TabStopLocator();

    const std::string& GetPrevious() const { return previousName; }
    const std::string& GetNext() const { return nextName; }
    void SetPrevious(const std::string& name) { previousName = name; }
    void SetNext(const std::string& name) { nextName = name; }

    // An empty neighbour matches no name, not even the empty one.
    bool MatchesPrevious(const std::string& name) const;
    bool MatchesNext(const std::string& name) const;

private:
    std::string previousName;
    std::string nextName;
};

} // namespace GUI
