/*
 * Sets up what a client module shares: it makes a clock synchroniser, takes a hold on the session,
 * registers the start-up components and builds the loop's time modifier.
 */
#include "arbor/src/client/Initializer.h"

#include "arbor/src/client/SessionInfo.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/onlineframework/Initializer.h"
#include "meridel/src/CensorshipComponent.h"
#include "library/dev/src/wdx/GafComponent.h"

namespace Arbor {
namespace Client {

Initializer::Initializer()
    : synchronizer(std::make_shared<NET::Synchronizer>()), session(SessionInfo::GetInstance())
{
}

Initializer::~Initializer()
{
    // Only this reference is dropped: the synchroniser lives on while another shared_ptr holds it.
    // The session is released afterwards, matching the constructor's GetInstance.
    synchronizer.reset();
    if (session)
        SessionInfo::ReleaseInstance();
}

void Initializer::RegisterComponents()
{
    LSD::Initializer::RegisterComponents();
    RegisterComponent(new OnlineFramework::Initializer);
    RegisterComponent(new Meridel::CensorshipComponent);
    auto* const webView = new WDX::GafComponent;
    webView->SetTransparent(true);
    RegisterComponent(webView);
}

GAF::AbstractTimeModifier* Initializer::CreateLoopTimeModifier()
{
    return new GAF::GraphicLoopTimeModifier;
}

} // namespace Client
} // namespace Arbor
