#include "arbor/src/training/CommonMessageHandler.h"

#include <exception>

#include "arbor/src/training/TrainingLog.h"

namespace training {
namespace common {

CommonMessageHandler::CommonMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, const void* tag)
    : NET::MessageHandler(owner, code, 0, false)
    , tag(tag)
{
}

void CommonMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry)
        return;
    NET::Data body = entry->second;
    NET::Message packet = message;
    try {
        HandleData(streamId, body, packet);
    } catch (const std::exception& exception) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "CommonMessageHandler", "Exception [%c, %s]", static_cast<char>(GetType()),
                          exception.what());
    }
}

} // namespace common
} // namespace training
