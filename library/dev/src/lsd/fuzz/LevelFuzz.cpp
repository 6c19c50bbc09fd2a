// Level files come with the game's data and with dynamic content: any bytes
// load what they can or are refused with a logged error, and never crash.
// The input is read as a ".lvl" file and as a dynamic-sublevel list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lsd/Element.h"
#include "lsd/EltDef.h"
#include "lsd/Factory.h"
#include "lsd/LevelEngine.h"
#include "lsd/LoaderInformationInterface.h"
#include "lsd/Parameters.h"
#include "luaplus/LuaState.h"
#include "renderer/SceneGraph.h"
#include "testsupport/FuzzInputFile.h"
#include "../tests/support/TestLoaderInformation.h"
#include "xml/Parser.h"

namespace {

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
    static const TST::FuzzInputFile input("input.lvl");
    static const bool started = XML::Initialize();
    if (!started)
        return 0;
    const std::string& path = input.Write(data, size);
    static LevelScene scene;
    LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
    LevelInformation information;
    information.state = LuaPlus::LuaState::Create(false);
    information.roots["Levels"] = path.substr(0, path.find_last_of('/'));
    {
        LSD::LevelEngine engine(information, nullptr, nullptr, nullptr);
        engine.InitializeWithoutFile("Crate");
        auto* const agent = new LSD::AgentDef(&information, nullptr, nullptr);
        agent->InitializeWithoutFile("Bob");
        if (!engine.RegisterAgent(agent))
            delete agent;
        engine.CreateLuaObject(information.state);
        engine.ClearLevel();
        engine.LoadLevel("input");
        engine.AppendDynamicSublevels(path);
        engine.ClearLevel();
    }
    LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
    LuaPlus::LuaState::Destroy(information.state);
    return 0;
}
