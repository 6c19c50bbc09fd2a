#include "gaf/GameModules.h"

#include "gaf/Starter.h"
#include "sys/MultiFileSystem.h"
#include "sys/Window.h"

namespace GAF {

void SetWindowDdeApplicationName(const char* name)
{
    SYS::Win32::Window::SetDdeApplicationName(name);
}

void Starter::RegisterGameFactories()
{
    static const char* const dataDirectories[] = {
        "Interface/Textures", "Interface/Training/Textures", "Interface/Arbor/Textures", "Models/Textures",
        "Models/LowTextures", "Music",                       "Sounds",
    };
    for (const char* directory : dataDirectories)
        SYS::MultiFileSystem::Instance().AddDiskDirectory(directory);

    RegisterInitializerFactory("Hoopra", new GameFactory<Hoopra::Initializer>);
    RegisterInitializerFactory("Golara", new GameFactory<Golara::Initializer>);
    RegisterInitializerFactory("Racqel", new GameFactory<Racqel::Initializer>);
    RegisterInitializerFactory("Sledra", new GameFactory<Sledra::Initializer>(kLongMaxFrameDuration));
    RegisterInitializerFactory("Alpena", new GameFactory<Alpena::Initializer>(kLongMaxFrameDuration));
    RegisterInitializerFactory("Strida", new GameFactory<Strida::Initializer>);
    SetNextInitializer("Quillon");
}

} // namespace GAF
