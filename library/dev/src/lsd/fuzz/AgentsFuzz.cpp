// "Agents.xml" and the agent files it lists come with the game's data: any
// bytes preload what they can, are refused with a logged error, and never
// crash. The input is read both as the list and as an agent file.
#include <cstddef>
#include <cstdint>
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

// The tests' loader information, with a factory of its own.
struct AgentsInformation : LSDTest::TestLoaderInformation
{
    AgentsInformation() { factory = &ownFactory; }
    LSD::Factory ownFactory;
};

class AgentsScene : public Renderer::SceneGraph
{
public:
    void OnPartitionChanged() override {}
    void VisitElements(WLD::ElementList&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("Agents.xml");
    static const bool started = XML::Initialize();
    if (!started)
        return 0;
    const std::string& path = input.Write(data, size);
    static AgentsScene scene;
    LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
    AgentsInformation information;
    information.state = LuaPlus::LuaState::Create(false);
    {
        LSD::LevelEngine engine(information, nullptr, nullptr, nullptr);
        auto* const agent = new LSD::AgentDef(&information, nullptr, nullptr);
        agent->InitializeWithoutFile("Bob");
        if (!engine.RegisterAgent(agent))
            delete agent;
        engine.InitializeWithoutFile("Crate");
        engine.PreloadAllAgents(path.substr(0, path.find_last_of('/')));
        engine.PreloadAgent(path);
    }
    LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
    LuaPlus::LuaState::Destroy(information.state);
    return 0;
}
