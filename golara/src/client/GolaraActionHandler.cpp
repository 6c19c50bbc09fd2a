#include "client/GolaraActionHandler.h"

#include <exception>

#include "client/GolaraNetwork.h"
#include "common/GolaraLog.h"
#include "common/IngameStatus.h"
#include "net/Serializer.h"

namespace Golara {

ActionHandler::ActionHandler(Network& network)
    : Zandor::ActionHandler(network), soccerNetwork(network)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    try {
        // Its own buffer: the stream aligns from the body's first byte.
        const NET::Data copy(body.GetSize(), body.GetBytes());
        IngameStatus status;
        NET::Serializer::IArchive ar(copy, NET::Serializer::Borrowed());
        NET::Serializer::ReadVersion(ar);
        status.serialize(ar, ar.version);
        soccerNetwork.OnIngameStatus(status);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
    }
}

} // namespace Golara
