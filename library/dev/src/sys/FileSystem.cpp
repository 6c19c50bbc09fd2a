/*
 * Supplies the fallback lookup, which ignores its path and finds nothing.
 */
#include "library/dev/src/sys/FileSystem.h"

std::string SYS_FileSystem::FindCaseInsensitive(const std::string&)
{
    return std::string();
}
