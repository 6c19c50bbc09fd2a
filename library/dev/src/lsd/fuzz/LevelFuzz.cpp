// Level files come with the game's data and with dynamic content: any bytes
// load what they can or are refused with a logged error, and never crash.
// The input is every file of the level "input": its ".lvl", ".agt", ".clk"
// and ".snd" files, the sublevel "sub" with its files, and the
// dynamic-sublevel list, so one input runs the whole reader. The files are
// scratch files on disk: the XML parser reads documents from the disk only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/Parameters.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/SceneGraph.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/xml/Parser.h"

namespace {

const char* const kLevelFileNames[] = {"input.lvl", "input.agt", "input.clk", "input.snd", "sub.lvl",
                                       "sub.agt",   "sub.clk",   "sub.snd",   "dynamic.xml"};

// The input under every name the reader opens; answers the folder.
const std::string& WriteLevelFiles(const uint8_t* data, std::size_t size)
{
    static const SYSTEST::FuzzInputFile quiet("unused");
    static const std::string folder = SYSTEST::MakeFuzzScratchDir("lumen-level-fuzz");
    for (const char* name : kLevelFileNames) {
        FILE* const file = std::fopen((folder + "/" + name).c_str(), "wb");
        if (!file || (size && std::fwrite(data, 1, size, file) != size))
            std::abort();
        std::fclose(file);
    }
    return folder;
}

// The tests' loader information, with a factory of its own.
struct LevelInformation : LSDTest::TestLoaderInformation
{
    LevelInformation() { factory = &ownFactory; }
    LSD::Factory ownFactory;
};

class LevelScene : public Renderer::SceneGraph
{
public:
    void OnPartitionChanged() override {}
    void VisitElements(WLD::ElementList&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = XML::Initialize();
    if (!started)
        return 0;
    const std::string& folder = WriteLevelFiles(data, size);
    static LevelScene scene;
    LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
    LevelInformation information;
    information.state = LuaPlus::LuaState::Create(false);
    information.roots["Levels"] = folder;
    {
        LSD::LevelEngine engine(information, nullptr, nullptr, nullptr);
        engine.InitializeWithoutFile("Crate");
        auto* const agent = new LSD::AgentDef(&information, nullptr, nullptr);
        agent->InitializeWithoutFile("Bob");
        if (!engine.RegisterAgent(agent))
            delete agent;
        engine.CreateLuaObject(information.state);
        const std::string dynamic = folder + "/dynamic.xml";
        LSD::LevelEngine::SetDynamicSublevels("input", dynamic, nullptr);
        engine.ClearLevel();
        engine.LoadLevel("input");
        // Again: the first load's elements are taken over.
        engine.ClearLevel();
        engine.LoadLevel("input");
        engine.AppendDynamicSublevels(dynamic);
        engine.ClearLevel();
        LSD::LevelEngine::ClearDynamicSublevels();
    }
    LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
    LuaPlus::LuaState::Destroy(information.state);
    return 0;
}
