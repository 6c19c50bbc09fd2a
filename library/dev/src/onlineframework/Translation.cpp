/*
 * Looks a text up with gettext and puts the name in place of the first "%s", if there is one.
 */
#include "library/dev/src/onlineframework/Translation.h"

#include <libintl.h>

namespace OnlineFramework {

std::string FormatWithName(const char* text, const std::string& name)
{
    std::string translated = gettext(text);
    const std::size_t at = translated.find("%s");
    if (at != std::string::npos)
        translated.replace(at, 2, name);
    return translated;
}

} // namespace OnlineFramework
