#include "library/dev/src/net/Network.h"

#include <mutex>

#include <ace/Init_ACE.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/SelectReactorInThread.h"

namespace NET {

namespace {

std::mutex initializeMutex;
bool started = false;

} // namespace

void Initialize()
{
    // The clock synchroniser's thread and the loop thread both start the layer.
    std::lock_guard<std::mutex> lock(initializeMutex);
    ACE::init();
    if (started)
        return;
    ACE_Reactor* const reactor = CreateReactor(0, nullptr);
    ACE_Reactor::close_singleton();
    ACE_Reactor::instance(reactor, true);

    ProtocolRepository* const repository = ProtocolRepository::GetInstance();
    repository->AddProtocol("NET", Protocol::CreateDefault());
    // A "NET" added before start-up stays the default.
    repository->SetDefaultProtocol(repository->GetProtocol("NET"));
    started = true;
}

} // namespace NET
