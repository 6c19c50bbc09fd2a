// "Agents.xml" and the agent files it lists come with the game's data: any
// bytes preload what they can, are refused with a logged error, and never
// crash. The input is read both as the list and as an agent file.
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
    static const TST::FuzzInputFile input("Agents.xml");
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
