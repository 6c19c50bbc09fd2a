#include "quillon/Initializer.h"

#include "gaf/GameModules.h"
#include "quillon/GameEngine.h"
#include "quillon/QuillonDdeName.h"
#include "wdx/GafComponent.h"

namespace Quillon {

BrowserLuaInitializer::~BrowserLuaInitializer()
{
    Release();
}

bool BrowserLuaInitializer::Initialize(GAF::GameInitializer&)
{
    if (!acquired) {
        WDX::Initialization::GetInstance();
        acquired = true;
    }
    return true;
}

void BrowserLuaInitializer::Release()
{
    if (!acquired)
        return;
    acquired = false;
    WDX::Initialization::ReleaseInstance();
}

Initializer::Initializer()
{
    GAF::SetWindowDdeApplicationName(Arbor::kQuillonDdeApplicationName);
}

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new GameEngine(*this);
}

void Initializer::RegisterComponents()
{
    Arbor::Client::Initializer::RegisterComponents();
    RegisterComponent(new BrowserLuaInitializer);
}

} // namespace Quillon
