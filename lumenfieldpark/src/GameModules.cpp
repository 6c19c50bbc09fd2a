/*
 * Adds the shared data directories to the process-wide file system, then hands the starter one
 * factory for each game module and names the module to begin with. It has to run before the
 * starter is started, as main does.
 */
#include "lumenfieldpark/src/GameModules.h"

#include "alpena/src/client/AlpenaInitializer.h"
#include "golara/src/client/GolaraInitializer.h"
#include "hoopra/src/client/HoopraInitializer.h"
#include "racqel/src/client/RacqelInitializer.h"
#include "sledra/src/client/SledraInitializer.h"
#include "strida/src/client/StridaInitializer.h"
#include "library/dev/src/gaf/GameModules.h"
#include "library/dev/src/gaf/Starter.h"
#include "arbor/src/quillon/Initializer.h"
#include "arbor/src/quillon/QuillonDdeName.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace LumenfieldPark {

void RegisterGameModules(GAF::Starter& starter)
{
    static const char* const dataDirectories[] = {
        "Interface/Textures", "Interface/Training/Textures", "Interface/Arbor/Textures", "Models/Textures",
        "Models/LowTextures", "Music",                       "Sounds",
    };
    // The paths are relative, with low and full resolution textures as separate roots.
    for (const char* directory : dataDirectories)
        SYS::MultiFileSystem::Instance().AddDiskDirectory(directory);

    // Registered first: the first factory becomes the pending one.
    starter.RegisterInitializerFactory(
        "Quillon", new GAF::GameFactory<Quillon::Initializer>(0, Arbor::kQuillonDdeApplicationName));
    // Modules are picked by these names, for instance from a script's StartGame call, so changing
    // one breaks its callers.
    starter.RegisterInitializerFactory("Hoopra", new GAF::GameFactory<Hoopra::Initializer>);
    starter.RegisterInitializerFactory("Golara", new GAF::GameFactory<Golara::Initializer>);
    starter.RegisterInitializerFactory("Racqel", new GAF::GameFactory<Racqel::Initializer>);
    // Sledra and Alpena ask for the long frame limit; factories made without arguments keep the
    // default.
    starter.RegisterInitializerFactory("Sledra", new GAF::GameFactory<Sledra::Initializer>(GAF::kLongMaxFrameDuration));
    starter.RegisterInitializerFactory("Alpena", new GAF::GameFactory<Alpena::Initializer>(GAF::kLongMaxFrameDuration));
    starter.RegisterInitializerFactory("Strida", new GAF::GameFactory<Strida::Initializer>);
    // Names the first module outright, so the start does not hang on the order of the
    // registrations above.
    starter.SetNextInitializer("Quillon");
}

} // namespace LumenfieldPark
