/*
 * Brings the level library into the game's start-up: its components set up and release singletons,
 * and the LSD component also turns command-line options into settings. Initializer owns the
 * Parameters object, lends it to the LSD component by reference and registers the components after
 * those of the base class. Search paths are built from directories registered by name, with an
 * external root as an optional extra.
 */
#include "library/dev/src/lsd/Initializer.h"

#include <boost/program_options.hpp>

#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/sys/DiskFileSystem.h"

namespace po = boost::program_options;

namespace LSD {

namespace {

// The registered external root; empty when there is none.
std::string ExternalRoot(const GAF::GameInitializer& initializer)
{
    return initializer.GetDirectory("ExternalRoot");
}

} // namespace

bool CosPlayInitializer::Initialize(GAF::GameInitializer& initializer)
{
    CosPlay::DollManager* const manager = CosPlay::DollManager::GetInstance();
    const std::string external = ExternalRoot(initializer);
    if (!external.empty())
        manager->AddSearchPath(external);
    return true;
}

void CosPlayInitializer::Release()
{
    CosPlay::DollManager::ReleaseInstance();
}

bool PhyInitializer::Initialize(GAF::GameInitializer& initializer)
{
    PHY::ElementDefSerializer* const definitions = PHY::ElementDefSerializer::GetInstance();
    PHY::PhysicManager* const physics = PHY::PhysicManager::GetInstance();
    // A module still holding the manager keeps its world.
    if (!physics->GetWorld())
        physics->Init();
    const std::string bin = SYS::JoinPath(initializer.GetDirectory("Models"), "bin");
    const std::string external = ExternalRoot(initializer);
    // The external directory is added ahead of the plain one. With models in "M" and an external
    // root "X", the calls add "X/M/bin" and then "M/bin"; without a root just the second is added.
    if (!external.empty())
        definitions->AddSearchDirectory(SYS::JoinPath(external, bin));
    definitions->AddSearchDirectory(bin);
    return true;
}

void PhyInitializer::Release()
{
    // The instance is peeked at because there may be none, in which case there is no world to
    // release. The world has to go first, while the manager can still be reached.
    if (PHY::PhysicManager* const manager = PHY::PhysicManager::PeekInstance())
        manager->ReleaseWorld();
    PHY::PhysicManager::ReleaseInstance();
    PHY::ElementDefSerializer::ReleaseInstance();
}

bool LsdInitializer::Initialize(GAF::GameInitializer& initializer)
{
    const std::string& address = initializer.GetServerConfig().GetEventsUrl();
    // A second start registers the recorded search paths again.
    if (!address.empty())
        DynamicContentManager::Create(address, initializer);
    AsyncTextureUploader::GetInstance();
    return true;
}

void LsdInitializer::Release()
{
    AsyncTextureUploader::ReleaseInstance();
}

void LsdInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("profiling", "add profiler info")
        ("framerate", "display framerate")
        ("firstlevel", po::value<std::string>(), "set first level to load")
        ("nomenu", "disable initial menu")
        ("deferred-level-loading", "use deferred level loading");
}

// Writes a setting only when its option was given. An absent option leaves the earlier value
// alone, so without "nomenu" StartInGameState stays as it was rather than becoming false.
void LsdInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("framerate"))
        parameters[Parameters::DisplayDebugInfo] = Parameters::Value::Of(true);
    // The count check must come first, since reading an absent option as a string throws. The type
    // asked for must also match the one declared for the option.
    if (variables.count("firstlevel"))
        parameters.firstLevel = variables["firstlevel"].as<std::string>();
    if (variables.count("nomenu"))
        parameters[Parameters::StartInGameState] = Parameters::Value::Of(true);
    if (variables.count("deferred-level-loading"))
        parameters.SetDeferedLevelLoading();
}

bool ElementDisplayInitializer::Initialize(GAF::GameInitializer&)
{
    return RegisterElementDisplay();
}

Initializer::Initializer() : parameters(new Parameters) {}

Initializer::~Initializer()
{
    // LsdInitializer still holds a reference to this object, so nothing may read settings through
    // it from here on.
    delete parameters;
}

void Initializer::RegisterComponents()
{
    GAF::GameInitializer::RegisterComponents();
    RegisterComponent(new CosPlayInitializer);
    RegisterComponent(new PhyInitializer);
    // The component shares this object's parameters, so what it reads from the command line shows
    // in GetParameters and in later clones.
    RegisterComponent(new LsdInitializer(*parameters));
    RegisterComponent(new ElementDisplayInitializer);
}

void Initializer::RegisterDirectories()
{
    GAF::GameInitializer::RegisterDirectories();
    SetDirectory("Levels", "Levels");
    SetDirectory("Videos", "Videos");
}

// Copies the settings as they stand at the call: a clone taken before the command line is read
// lacks those options, and later changes do not reach it.
Parameters* Initializer::CloneParameters() const
{
    return new Parameters(*parameters);
}

} // namespace LSD
