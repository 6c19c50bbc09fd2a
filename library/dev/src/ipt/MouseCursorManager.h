#pragma once

#include <string>
#include <vector>

#include "library/dev/src/ipt/MouseCursor.h"
#include "library/dev/src/sys/ResourceManager.h"
#include "library/dev/src/sys/Unicode.h"

namespace IPT {

class MouseDevice;

// The named cursors of one mouse, found without case: files from the
// directories in order, then the four standard names compared exactly.
class MouseCursorManager : public SYS::ResourceManager<MouseCursor, std::string, SYS::CaseInsensitiveLess>
{
public:
    explicit MouseCursorManager(MouseDevice& mouse);
    ~MouseCursorManager() override;

    // An unknown name logs and keeps the previous choice.
    void SetCurrentCursor(const std::string& name);
    // Applied instead of the current cursor in the next frame only.
    void SetFrameCursor(const std::string& name);
    void AddDirectory(const std::string& path) { directories.push_back(path); }
    const std::vector<std::string>& GetDirectories() const { return directories; }

    // The mouse applies the pending frame cursor, else the current one.
    void ApplyCursor();
    MouseCursor* GetCurrentCursor() const { return current; }
    MouseCursor* GetAppliedCursor() const { return applied; }
    MouseCursor* GetFrameCursor() const { return pending; }

protected:
    MouseCursor* Load(const std::string& name) override;

private:
    MouseCursor* Find(const std::string& name);

    // The heap scans these: cursors from files live as long as the manager,
    // the standard ones while chosen.
    std::vector<MouseCursor*> createdCursors;
    MouseDevice& mouse;
    std::vector<std::string> directories;
    MouseCursor* applied = nullptr;
    MouseCursor* current = nullptr;
    MouseCursor* pending = nullptr;
};

} // namespace IPT
