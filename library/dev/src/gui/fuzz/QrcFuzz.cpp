// Resource collections are data files: a collection and the one it
// references, both from the input (split at the first NUL), load or are
// refused with a log line, and every declared style and category is found.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

// Set once at start-up; each input then overwrites the same two files in this folder.
std::string scratchFolder;

// Mode "wb" truncates, so nothing of a longer earlier input stays behind. A failed open or short
// write aborts instead of letting the run go on with wrong files.
void WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    FILE* const file = std::fopen((scratchFolder + "/" + name).c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size))
        std::abort();
    std::fclose(file);
}

// Accepts null, so the caller can pass on a collection that did not load. The lookup results are
// dropped: only the lookups themselves are exercised.
void FindDeclared(GUI::implementation::XMLResourceContainer* container)
{
    if (!container)
        return;
    for (const auto& entry : container->GetClassStyles())
        container->FindStyle(entry.first);
    for (const auto& entry : container->GetStyleCategories())
        container->FindStyleCategory(entry.first);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const SYSTEST::FuzzInputFile input("a.qrc");
    scratchFolder = SYSTEST::MakeFuzzScratchDir("lumen-qrc");
    GUI::WindowHandler::GetInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    WriteScratch("a.qrc", data, split);
    // For the five bytes 'a' 'b' 0 'c' 'd', split is 2 and rest is 3, so each file gets two bytes.
    // Without a NUL, rest equals size and b.qrc is written empty; later NULs stay in b.qrc.
    const std::size_t rest = split < size ? split + 1 : size;
    WriteScratch("b.qrc", data + rest, size - rest);
    GUI::implementation::ResourceFileHandler* const handler = GUI::implementation::ResourceFileHandler::PeekInstance();
    GUI::implementation::XMLResourceContainer* const first = handler->Get(scratchFolder + "/a.qrc");
    GUI::implementation::XMLResourceContainer* const second = handler->Get(scratchFolder + "/b.qrc");
    FindDeclared(first);
    FindDeclared(second);
    if (first && second)
        first->ResolveStyleReferences({second, first}, 1);
    // The next input reuses both paths, so its collections must not be met by these; first and
    // second are not used past this point.
    handler->ReleaseAll();
    return 0;
}
