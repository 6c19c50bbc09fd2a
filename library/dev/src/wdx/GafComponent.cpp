/*
 * Ties the web view to the game's start-up: it declares and reads the browser options, takes the
 * shared start-up state and the GUI window handler, and registers a web display. Options have to
 * be read before Initialize for a disabled browser to be known when the display is registered. Two
 * flags record which singletons are held, and Release gives back just those.
 */
#include "library/dev/src/wdx/GafComponent.h"

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/wdx/WebDisplay.h"
#include "library/dev/src/wdx/WebServices.h"

namespace WDX {

GafComponent::~GafComponent()
{
    Release();
}

void GafComponent::DeclareCommandLineOptions(boost::program_options::options_description& description)
{
    description.add_options()("transparentbrowser", "Use transparent browser (default)")(
        "notransparentbrowser", "Disable transparent browser")("nobrowser", "Disable browser");
}

void GafComponent::ReadCommandLineOptions(const boost::program_options::variables_map& variables)
{
    // Repeated reads take the instance once, to match the single ReleaseInstance in Release.
    if (!holdsInitialization) {
        Initialization::GetInstance();
        holdsInitialization = true;
    }
    if (variables.count("transparentbrowser"))
        transparent = true;
    // Tested last, so it wins when both options are given; with neither, the current value stays.
    if (variables.count("notransparentbrowser"))
        transparent = false;
    if (variables.count("nobrowser"))
        Initialization::PeekInstance()->SetBrowserEnabled(false);
}

bool GafComponent::Initialize(GAF::GameInitializer& initializer)
{
    if (!holdsWindowHandler) {
        GUI::WindowHandler::GetInstance();
        holdsWindowHandler = true;
    }
    SetGameInitializer(&initializer);
    const Initialization* const state = Initialization::PeekInstance();
    // A missing state counts as an enabled browser, the same as the state's own default.
    if (!state || state->IsBrowserEnabled())
        return GetWebDisplayRegister() != nullptr;
    RegisterWebDisplayWithoutProperties();
    return true;
}

void GafComponent::Release()
{
    // Each flag is cleared as its singleton is released, so a second call, such as the
    // destructor's, releases nothing twice.
    if (holdsWindowHandler) {
        holdsWindowHandler = false;
        GUI::WindowHandler::ReleaseInstance();
    }
    if (holdsInitialization) {
        holdsInitialization = false;
        Initialization::ReleaseInstance();
    }
    SetGameInitializer(nullptr);
}

} // namespace WDX
