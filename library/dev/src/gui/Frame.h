#pragma once

#include <set>

#include "gui/Widget.h"
#include "sys/Symbol.h"

namespace GUI {

// The textured widget; its looks come in named texture sets, of which
// "default" always exists.
class Frame : public Widget
{
public:
    Frame();

    const char* GetLuaClassName() const override { return "Frame"; }

    void AddTextureSet(SYS::Symbol set) { textureSets.insert(set); }
    bool HasTextureSet(SYS::Symbol set) const { return textureSets.count(set) != 0; }
    // A set the frame does not have is ignored.
    void SetTextureSet(SYS::Symbol set);
    SYS::Symbol GetTextureSet() const { return currentSet; }

    static SYS::Symbol DefaultTextureSet();

private:
    std::set<SYS::Symbol> textureSets;
    SYS::Symbol currentSet;
};

} // namespace GUI
