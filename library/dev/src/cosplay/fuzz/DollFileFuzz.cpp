// Doll files come with the data and with downloads: whatever their bytes,
// reading one answers null or a definition that can be walked and freed.
#include <cstdint>
#include <string>

#include "library/dev/src/cosplay/DollDef.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/xml/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.doll");
    static const bool ready = XML::Initialize();
    (void)ready;
    std::string path = input.Write(data, size);
    path.resize(path.size() - std::string(".doll").size());
    CosPlay::DollDefCacheManager cache;
    if (const CosPlay::DollDef* const doll = cache.Load(SYS::Symbol::FromString(path)))
        for (const auto& entry : doll->GetUnionSlots())
            (void)entry.second.size();
    cache.ClearCache();
    return 0;
}
