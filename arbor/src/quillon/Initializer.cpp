#include "arbor/src/quillon/Initializer.h"

#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/gaf/GameModules.h"
#include "arbor/src/quillon/GameEngine.h"
#include "arbor/src/quillon/QuillonDdeName.h"
#include "library/dev/src/wdx/GafComponent.h"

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
    GameEngine* const engine = new GameEngine(*this);
    // The city's avatars come dressed in the models their dolls name; the
    // inventory changes them from there. A manager made here lasts for the
    // process, so that the flag does too.
    CosPlay::DollManager* dolls = CosPlay::DollManager::PeekInstance();
    if (!dolls)
        dolls = CosPlay::DollManager::GetInstance();
    dolls->SetLoadSlotModels();
    return engine;
}

void Initializer::RegisterComponents()
{
    Arbor::Client::Initializer::RegisterComponents();
    RegisterComponent(new BrowserLuaInitializer);
}

} // namespace Quillon
