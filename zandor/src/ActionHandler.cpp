/*
 * Passes the match host's messages on to the ball game. Starts go to the engine, results and the
 * match end to the network object, and event actions are decoded first and then split into avatar
 * and referee events. The loading message may run the base client's handling before the sport's
 * own handler. All of it goes through the one Network reference kept here, so that object must
 * outlive the handler.
 */
#include "zandor/src/ActionHandler.h"

#include <cstdio>
#include <exception>

#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/net/Serializer.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/Network.h"
#include "zandor/src/StartLoadGameHandler.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

// The base is given the parameter's address because it is initialised before the network member.
ActionHandler::ActionHandler(Network& network_)
    : Arbor::Client::ActionHandler(&network_), network(network_)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Start received for avatar: %u", avatarId);
    // Without an engine the start is logged and otherwise dropped.
    if (GameEngine* const engine = network.GetEngine())
        engine->StartMatchOnline(avatarId, dateToStart);
}

void ActionHandler::HandlePlayerEntry(std::uint32_t avatarId)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "Entry from: %u", avatarId);
}

void ActionHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t)
{
    // Checked before decoding, so a body of another type is only printed, never read as an event.
    if (type != Network::kServerEventAction && type != Network::kAvatarEventAction) {
        SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Unknown action received: %s",
                     PrintablePayload(body).c_str());
        return;
    }
    // Its own aligned copy of the bytes.
    const NET::Data payload(body.GetSize(), body.GetBytes());
    GameTools::EventMessage message;
    NET::Serializer::FromData(payload, message);
    if (type == Network::kAvatarEventAction)
        network.HandleAvatarEvent(message);
    else
        network.HandleRefereeEvent(message);
}

void ActionHandler::HandleGameResult(const NET::Data& body, std::uint32_t)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Result");
    network.OnMatchResult(body);
}

void ActionHandler::HandleGameFinished()
{
    network.OnMatchEnd();
}

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    HSM::Dispatcher* const dispatcher = network.GetDispatcher();
    // This branch does not return: the sport's handler below runs whether or not the base handled
    // the message.
    if (!dispatcher || !dispatcher->FindAgent("Referee_LUA"))
        Arbor::Client::ActionHandler::HandleStartLoadGame(body);
    StartLoadGameHandler* const handler = network.GetStartLoadGameHandler();
    if (!handler)
        return;
    // Covers the sport's handler only; an exception from the base call above goes to the caller.
    try {
        handler->Handle(*this, body);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
    }
}

std::string ActionHandler::PrintablePayload(const NET::Data& body)
{
    static constexpr unsigned kMaxBytes = 256;
    const unsigned size = body.GetSize() < kMaxBytes ? body.GetSize() : kMaxBytes;
    std::string text;
    text.reserve(size);
    for (unsigned i = 0; i < size; ++i) {
        // Unsigned, so that a byte such as 0x8A prints as \x8A and is not sign-extended to eight
        // digits.
        const auto byte = static_cast<unsigned char>(body.GetBytes()[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            // Four characters and the end. The backslash is escaped as well, so a payload that
            // spells out \x41 appears as \x5Cx41 and cannot be mistaken for an escaped byte.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

} // namespace Zandor
