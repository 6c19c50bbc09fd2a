/*
 * Keeps one process-wide set of accessibility records behind a mutex. The getters and setters all
 * go through the same checked copy, only with source and destination swapped.
 */
#include "platform/winuser/Accessibility.h"

#include <mutex>

namespace WinUser {

namespace {

// The initial flags are 0x4 | 0x8 = 0xC, which leaves the feature bit 0x1 clear.
struct Desktop
{
    std::mutex mutex;
    StickyKeys sticky{sizeof(StickyKeys), kHotKeyActive | kConfirmHotKey};
    ToggleKeys toggle{sizeof(ToggleKeys), kHotKeyActive | kConfirmHotKey};
    FilterKeys filter{sizeof(FilterKeys), kHotKeyActive | kConfirmHotKey, 0, 0, 0, 0};
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

// Both size fields must match before anything is written, so a rejected Set leaves the stored
// record, and its valid size, intact.
template <class Record>
bool Copy(Record& to, const Record& from)
{
    if (from.size != sizeof(Record) || to.size != sizeof(Record))
        return false;
    std::lock_guard<std::mutex> lock(TheDesktop().mutex);
    to = from;
    return true;
}

} // namespace

bool GetStickyKeys(StickyKeys& record)
{
    return Copy(record, TheDesktop().sticky);
}

bool SetStickyKeys(const StickyKeys& record)
{
    return Copy(TheDesktop().sticky, record);
}

bool GetToggleKeys(ToggleKeys& record)
{
    return Copy(record, TheDesktop().toggle);
}

bool SetToggleKeys(const ToggleKeys& record)
{
    return Copy(TheDesktop().toggle, record);
}

bool GetFilterKeys(FilterKeys& record)
{
    return Copy(record, TheDesktop().filter);
}

bool SetFilterKeys(const FilterKeys& record)
{
    return Copy(TheDesktop().filter, record);
}

} // namespace WinUser
