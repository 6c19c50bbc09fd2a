/*
 * Resolves cursor names to cursor objects and decides which one the window shows. The setters only
 * record a choice; ApplyCursor, called from the mouse's ReadHardwareState, puts it into effect.
 */
#include "library/dev/src/ipt/MouseCursorManager.h"

#include "library/dev/src/ipt/IptLog.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"

namespace IPT {

MouseCursorManager::MouseCursorManager(MouseDevice& mouse) : mouse(mouse) {}

MouseCursorManager::~MouseCursorManager()
{
    // The pointers are dropped, not deleted, because the cursor objects are left to the collector.
    directories.clear();
    createdCursors.clear();
    applied = current = pending = nullptr;
    Clear();
}

MouseCursor* MouseCursorManager::Find(const std::string& name)
{
    MouseCursor* const cursor = Get(name);
    if (!cursor)
        SYS_LOG_ERROR(logger, "MouseCursorManager", "Trying to set mouse cursor %s (not found)", name.c_str());
    return cursor;
}

void MouseCursorManager::SetCurrentCursor(const std::string& name)
{
    if (MouseCursor* const cursor = Find(name))
        current = cursor;
}

void MouseCursorManager::SetFrameCursor(const std::string& name)
{
    if (MouseCursor* const cursor = Find(name))
        pending = cursor;
}

void MouseCursorManager::ApplyCursor()
{
    // The frame choice is used up here: with Default current and Wait set for the frame, this call
    // shows Wait and the next one Default. With neither set, no cursor is applied.
    if (pending) {
        pending->Apply();
        applied = pending;
        pending = nullptr;
    } else if (current) {
        current->Apply();
        applied = current;
    }
}

MouseCursor* MouseCursorManager::Load(const std::string& name)
{
    // The first directory that yields a cursor wins, and a file named like a standard cursor takes
    // precedence over it.
    for (const std::string& directory : directories) {
        if (MouseCursor* const cursor = mouse.LoadCursorFile(SYS::JoinPath(directory, name))) {
            createdCursors.push_back(cursor);
            return cursor;
        }
    }
    // Exactly: "wait" is no standard name.
    if (name == "Default")
        return mouse.CreateArrowCursor();
    if (name == "AppStarting")
        return mouse.CreateAppStartingCursor();
    if (name == "Wait")
        return mouse.CreateWaitCursor();
    if (name == "Text")
        return mouse.CreateTextCursor();
    return nullptr;
}

} // namespace IPT
