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
#include "xml/Parser.h"

namespace {

class AgentsInformation : public LSD::LoaderInformationInterface
{
public:
    LSD::Factory* GetFactory() override { return &factory; }
    const DataRoots& GetDataRoots() const override { return roots; }
    const std::string& GetUserDirectory() const override { return user; }
    LuaPlus::LuaState* GetLuaState() override { return state; }
    LSD::Parameters& GetParameters() override { return parameters; }
    const LSD::Parameters& GetParameters() const override { return parameters; }

    LSD::Factory factory;
    DataRoots roots;
    std::string user;
    LuaPlus::LuaState* state = nullptr;
    LSD::Parameters parameters;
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
