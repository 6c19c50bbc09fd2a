/*
 * Joins locations as plain text and turns them into paths through the path helpers; of these
 * methods only MakeAbsolute changes its object.
 */
#include "library/dev/src/sys/Uri.h"

#include "library/dev/src/sys/DiskFileSystem.h"

namespace SYS {

Uri Uri::Combine(const Uri& base, const Uri& relative)
{
    if (base.text.empty())
        return relative;
    const char last = base.text.back();
    if (last == '/' || last == '\\')
        return Uri(base.text + relative.text);
    return Uri(base.text + "/" + relative.text);
}

std::string Uri::ToPath() const
{
    return MakePath(text);
}

void Uri::MakeAbsolute()
{
    const std::string path = ToPath();
    // An absolute location keeps its text as it was, separators included.
    if (!path.empty() && path[0] == '/')
        return;
    text = JoinPath(GetCurrentPath(), path);
}

} // namespace SYS
