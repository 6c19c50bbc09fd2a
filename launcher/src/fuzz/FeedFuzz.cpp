// Update feeds come from the update server: any bytes through the reader
// and the package making must give packages or a refusal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/src/UpdatePackage.h"
#include "launcher/src/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Launcher::XmlDocument document;
    if (!document.LoadBytes(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    Launcher::UpdateFeed feed;
    if (!Launcher::ReadUpdateFeed(document, feed))
        return 0;
    Launcher::PackageList packages;
    if (Launcher::MakeUpdatePackages(feed.items, 1228, "/updates/", "/game", packages))
        for (const Launcher::UpdatePackage& package : packages)
            if (package.name == "." || package.name == ".." || package.name.find('/') != std::string::npos ||
                package.localFile != "/updates/" + package.name)
                __builtin_trap();
    return 0;
}
