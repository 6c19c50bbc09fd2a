#pragma once

#include <string>
#include <vector>

#include "sys/Singleton.h"

namespace IPT {

class MouseCursorManager : public SYS::Singleton<MouseCursorManager>
{
public:
    void SetCurrentCursor(const std::string& name);
    const std::string& GetCurrentCursor() const { return current; }
    // Where cursor files are looked for, in the order added.
    void AddDirectory(const std::string& path) { directories.push_back(path); }
    const std::vector<std::string>& GetDirectories() const { return directories; }

private:
    std::string current = "Default";
    std::vector<std::string> directories;
};

} // namespace IPT
