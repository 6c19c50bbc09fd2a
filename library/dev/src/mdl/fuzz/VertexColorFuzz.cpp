// Vertex-colour files come with levels and downloads: whatever their bytes,
// loading one leaves the mapper with buffers that can be read and freed.
#include <cstdint>
#include <string>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/mdl/VertexColorMapper.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/xml/Parser.h"

// Writes the input as a vertex-colour file, loads it into a fresh mapper, then locks and unlocks
// each buffer that has vertices. The null renderer and the XML library are set up once, before the
// first load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("level.vtxColor");
    static const bool ready = [] {
        DPY::NullRenderer* const renderer = new DPY::NullRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        return XML::Initialize();
    }();
    (void)ready;
    std::string path = input.Write(data, size);
    // LoadFromXML is given the path without its extension: nine characters are cut, so
    // "level.vtxColor" becomes "level".
    path.resize(path.size() - std::string(".vtxColor").size());
    MDL::VertexColorMapper mapper;
    mapper.LoadFromXML(path);
    // Null and empty buffers are passed over before locking.
    for (const auto& entry : mapper.GetBuffers())
        if (entry.second && entry.second->GetVertexCount()) {
            entry.second->LockAll(0);
            entry.second->Unlock();
        }
    return 0;
}
