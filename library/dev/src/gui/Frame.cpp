#include "gui/Frame.h"

namespace GUI {

Frame::Frame() : currentSet(DefaultTextureSet())
{
    textureSets.insert(currentSet);
}

SYS::Symbol Frame::DefaultTextureSet()
{
    return SYS::Symbol::FromCString("default");
}

void Frame::SetTextureSet(SYS::Symbol set)
{
    if (HasTextureSet(set))
        currentSet = set;
}

} // namespace GUI
