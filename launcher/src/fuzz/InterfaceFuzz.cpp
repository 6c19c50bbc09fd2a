// The interface file comes from the launch server: any bytes through the
// interface reader, the drawing of its bars and spans, and its areas.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/src/SkinInterface.h"
#include "launcher/src/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Launcher::XmlDocument document;
    if (!document.LoadBytes(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    Launcher::SkinInterface skin;
    std::string error;
    if (!skin.Parse(document.SelectSingleNode("/launcher/interface"), error))
        return 0;
    for (int y = 0; y < skin.Height(); y += 37)
        for (int x = 0; x < skin.Width(); x += 37)
            skin.AreaAt(x, y);
    // Big pictures are right but slow to fuzz.
    if (static_cast<long>(skin.Width()) * skin.Height() > 256L * 256L)
        return 0;
    Launcher::SkinState state;
    state.received = 5;
    state.total = 10;
    state.downloadLength = 7;
    state.installLength = 3;
    state.installingUpdate = true;
    Launcher::ArgbImage picture;
    skin.Draw(state, picture);
    if (picture.Width() != skin.Width() || picture.Height() != skin.Height())
        __builtin_trap();
    return 0;
}
