#pragma once

#include <cstdint>

// The accessibility records of the desktop in their Windows layouts, the size
// field first. Nothing here reaches the real desktop: the records live in the
// process, start with every feature off and every hot key on, and whoever
// reads them back sees what was last written.
namespace WinUser {

constexpr uint32_t kFeatureOn = 0x1;
constexpr uint32_t kHotKeyActive = 0x4;
constexpr uint32_t kConfirmHotKey = 0x8;

struct StickyKeys
{
    uint32_t size = sizeof(StickyKeys);
    uint32_t flags = 0;
};

struct ToggleKeys
{
    uint32_t size = sizeof(ToggleKeys);
    uint32_t flags = 0;
};

struct FilterKeys
{
    uint32_t size = sizeof(FilterKeys);
    uint32_t flags = 0;
    uint32_t waitMs = 0;
    uint32_t delayMs = 0;
    uint32_t repeatMs = 0;
    uint32_t bounceMs = 0;
};

static_assert(sizeof(StickyKeys) == 8 && sizeof(ToggleKeys) == 8 && sizeof(FilterKeys) == 24,
              "accessibility records keep the Windows layouts");

// False, the record unchanged, when its size field is not the record's size.
bool GetStickyKeys(StickyKeys& record);
bool SetStickyKeys(const StickyKeys& record);
bool GetToggleKeys(ToggleKeys& record);
bool SetToggleKeys(const ToggleKeys& record);
bool GetFilterKeys(FilterKeys& record);
bool SetFilterKeys(const FilterKeys& record);

} // namespace WinUser
