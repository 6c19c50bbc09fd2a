// The data of a style-sheet declaration comes from the document, downloads included.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/xml/StyleSheetDeclaration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const XML::StyleSheetDeclaration declaration = XML::StyleSheetDeclaration::Read("xml-stylesheet", text);
    const std::string resolved = declaration.ResolveAgainst("Data/Screens/menu.xml");
    // A usable declaration is well formed and names something.
    if (declaration.IsXslt() && (resolved.empty() || !declaration.IsWellFormed()))
        __builtin_trap();
    return 0;
}
