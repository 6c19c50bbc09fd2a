/*
 * Sets up what the starter can run. Seven data directories go to the shared file system first,
 * then seven modules are registered, each as a factory under the name that selects it. Quillon's
 * factory also carries the DDE application name.
 */
#include "GameModules.h"

#include "client/AlpenaInitializer.h"
#include "client/GolaraInitializer.h"
#include "client/HoopraInitializer.h"
#include "client/RacqelInitializer.h"
#include "client/SledraInitializer.h"
#include "client/StridaInitializer.h"
#include "gaf/GameModules.h"
#include "gaf/Starter.h"
#include "quillon/Initializer.h"
#include "quillon/QuillonDdeName.h"
#include "sys/MultiFileSystem.h"

namespace Arbor {

void RegisterGameModules(GAF::Starter& starter)
{
    static const char* const dataDirectories[] = {
        "Interface/Textures", "Interface/Training/Textures", "Interface/Arbor/Textures", "Models/Textures",
        "Models/LowTextures", "Music",                       "Sounds",
    };
    // Added once for the whole program; the modules share these directories.
    for (const char* directory : dataDirectories)
        SYS::MultiFileSystem::Instance().AddDiskDirectory(directory);

    // Registered first: the first factory becomes the pending one.
    starter.RegisterInitializerFactory(
        "Quillon", new GAF::GameFactory<Quillon::Initializer>(0, kQuillonDdeApplicationName));
    starter.RegisterInitializerFactory("Hoopra", new GAF::GameFactory<Hoopra::Initializer>);
    starter.RegisterInitializerFactory("Golara", new GAF::GameFactory<Golara::Initializer>);
    starter.RegisterInitializerFactory("Racqel", new GAF::GameFactory<Racqel::Initializer>);
    // Sledra and Alpena pass kLongMaxFrameDuration, while the factories without arguments keep
    // their default.
    starter.RegisterInitializerFactory("Sledra", new GAF::GameFactory<Sledra::Initializer>(GAF::kLongMaxFrameDuration));
    starter.RegisterInitializerFactory("Alpena", new GAF::GameFactory<Alpena::Initializer>(GAF::kLongMaxFrameDuration));
    starter.RegisterInitializerFactory("Strida", new GAF::GameFactory<Strida::Initializer>);
    // The same text as the first registration's key, so a renamed module has to change in both
    // places.
    starter.SetNextInitializer("Quillon");
}

} // namespace Arbor
