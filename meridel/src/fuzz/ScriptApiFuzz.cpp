// What scripts can hand the city level engine: every function of "universe"
// (the level engine's table with the city's own registrations), of the camera
// manager and its trajectory manager, and of the two minimaps, as the engine
// binds them over a small level, called with arguments from the bytes
// (hostile numbers, strings, other objects' tables and userdata as self and
// as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <log4cxx/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lua/testing/ScriptApiDriver.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "meridel/src/LevelEngine.h"
#include "meridel/src/tests/support/AgentFixtures.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/Parser.h"

namespace {

const char* const kBody = "<physicmodel><actor name='a'><sphere name='s'/></actor></physicmodel>";

// The tables the engine binds only when a script hands them over: made here,
// so that the walk finds them.
const char* const kBindScript =
    "CameraManager = {}\n"
    "universe:RegisterCameraManager(CameraManager)\n"
    "CityMinimap, RaceMinimap = { _type = 'city' }, { _type = 'race' }\n"
    "universe:RegisterMinimap('city', CityMinimap)\n"
    "universe:RegisterMinimap('other', RaceMinimap)\n"
    "TrajectoryManager = CameraManager:GetTrajectoryManager()\n";

class CityInformation : public MeridelTest::AgentLoaderInformation
{
public:
    LSD::Factory* GetFactory() override { return &factory; }
    LSD::Factory factory;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        SYS::InitPreciseTime();
        if (!XML::Initialize())
            std::abort();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        char scratch[] = "/tmp/meridel-fuzz-XXXXXX";
        if (!mkdtemp(scratch) || chdir(scratch) != 0)
            std::abort();
        const std::string levels = std::string(scratch) + "/Levels";
        mkdir(levels.c_str(), 0700);
        WriteFile(levels + "/Definitions.def",
                  std::string("<defs><def type='object' name='Block'>") + kBody + "</def><def type='NPC' name='Walker'>" +
                      kBody + "</def><def type='agent' name='Avatar'>" + kBody + "</def></defs>");
        WriteFile(levels + "/City.lvl",
                  "<level format='3'><element name='gate' class='Block'><attributes><attr name='IsTrigger' "
                  "value='1'/></attributes></element><element name='npc' class='Walker'><attributes><attr "
                  "name='IsNPC' value='1'/></attributes></element><element name='hero' class='Avatar'/></level>");
        PHY::PhysicManager::GetInstance()->Init();
        information.state = LuaPlus::LuaState::Create(true);
        information.roots["Levels"] = "Levels";
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
        engine = std::make_unique<Meridel::LevelEngine>(information, &computations, &render, nullptr);
        engine->CreateLuaObject(information.state);
        // The game's scripts define the hook every level load calls.
        if (information.state->DoString("function InitNPCOnMaps(name) end") != 0)
            std::abort();
        engine->InitializeLevelEngine("City", information.roots, information.state, nullptr);
        if (information.state->DoString(kBindScript) != 0)
            std::abort();
        driver = new LUATEST::ScriptApiDriver(information.state, {"universe", "CameraManager", "CityMinimap",
                                                                  "RaceMinimap", "TrajectoryManager"});
        LUATEST::ListWhenAsked(*driver);
        LUATEST::WriteSeedsWhenAsked(*driver);
    }

    CityInformation information;
    MeridelTest::CityComputations computations;
    MeridelTest::CityRender render;
    MeridelTest::CitySceneGraph scene;
    std::unique_ptr<Meridel::LevelEngine> engine;
    LUATEST::ScriptApiDriver* driver = nullptr;
};

Fixture& TheFixture()
{
    static Fixture* const fixture = new Fixture;
    return *fixture;
}

} // namespace

// The start is made here, before any input: on a loaded machine it would
// otherwise count against the first input's time limit. It moves into a
// scratch folder, so the corpus folders and files named on the command line
// (read after this) are made absolute first.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> absolute;
    absolute.reserve(*argc);
    for (int i = 1; i < *argc; ++i) {
        const char* const argument = (*argv)[i];
        if (argument[0] == '-' || argument[0] == '/')
            continue;
        std::error_code error;
        absolute.push_back(std::filesystem::absolute(argument, error).string());
        if (!error)
            (*argv)[i] = absolute.back().data();
    }
    TheFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TheFixture().driver->Run(data, size);
    return 0;
}
