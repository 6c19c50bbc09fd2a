// user-dirs.dirs is a text file of the user's, edited by hand or by tools.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/sys/UserFolders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"XDG_PICTURES_DIR", "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR"}) {
        const std::string dir = SYS::FindUserDirInConfig(content, key, "/home/user");
        // Only absolute folders come out, never the home folder itself.
        if (!dir.empty() && (dir[0] != '/' || dir == "/home/user"))
            __builtin_trap();
    }
    return 0;
}
