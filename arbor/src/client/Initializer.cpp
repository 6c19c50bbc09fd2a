#include "client/Initializer.h"

#include "client/SessionInfo.h"
#include "gaf/TimeModifier.h"
#include "net/Synchronizer.h"
#include "onlineframework/Initializer.h"
#include "src/CensorshipComponent.h"
#include "wdx/GafComponent.h"

namespace Arbor {
namespace Client {

Initializer::Initializer()
    : synchronizer(std::make_shared<NET::Synchronizer>()), session(SessionInfo::GetInstance())
{
}

Initializer::~Initializer()
{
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
