/*
 * Receives the match server's messages, decodes each binary body into a local object and passes
 * that to the network object, which does the real work. Where a body is decoded, the try block
 * covers the network call too, so an exception from either step ends in the log. Game start and
 * player entry carry no body and have no such guard. The handler keeps no state between messages
 * beyond its reference to the network object.
 */
#include "racqel/src/client/ActionHandler.h"

#include <exception>

#include "racqel/src/client/Match.h"
#include "racqel/src/client/Network.h"
#include "racqel/src/client/RacqelGameEngine.h"
#include "racqel/src/common/IngameStatus.h"
#include "racqel/src/common/MatchResult.h"
#include "racqel/src/common/RacqelLog.h"
#include "racqel/src/common/StartLoading.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/net/Serializer.h"

namespace Racqel {

namespace {

void LogException(const std::exception& exception)
{
    SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
}

// The version is copied out before ReleaseInstance, so the dictionary pointer is not used once it
// has been given back.
std::uint32_t ClientDictionaryVersion()
{
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    const std::uint32_t version = dictionary->GetVersion();
    HSM::Dictionary::ReleaseInstance();
    return version;
}

} // namespace

// Both the base and this class keep hold of the network object without owning it, so it must
// outlive the handler.
ActionHandler::ActionHandler(Network& network_)
    : Arbor::Client::ActionHandler(&network_), network(network_)
{
}

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleGameStart(std::uint32_t avatarId, std::uint64_t date)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Start received for avatar: %u", avatarId);
    GameEngine::StartGame(network.GetLuaState(), avatarId, date);
}

void ActionHandler::HandlePlayerEntry(std::uint32_t avatarId)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Entry from avatar: %u", avatarId);
    network.OnPlayerEntry(avatarId);
}

void ActionHandler::HandleGameResult(const NET::Data& body, std::uint32_t)
{
    try {
        MatchResult result(0);
        NET::Serializer::FromData(body, result);
        SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Match results");
        network.OnMatchResult(result);
    } catch (const std::exception& exception) {
        LogException(exception);
    }
}

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    // The base reads the same body first and outside the try: its exceptions go to the caller, and
    // its work is done even when the dictionary check below refuses the start.
    Arbor::Client::ActionHandler::HandleStartLoadGame(body);
    try {
        StartLoading startLoading;
        NET::Serializer::FromData(body, startLoading);
        // With server version 12 and client version 11 this logs 12 and returns, leaving the
        // match's rules as they were.
        if (startLoading.GetDictionaryVersion() != ClientDictionaryVersion()) {
            SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Event dictionary mismatch: server version is %u",
                          startLoading.GetDictionaryVersion());
            return;
        }
        // The rules go in before OnStartLoading, so whatever that call sets off finds them in
        // place. Without a match only the rules are skipped.
        if (Match* const match = network.GetMatch())
            match->SetRules(startLoading.GetRules());
        network.OnStartLoading(startLoading);
    } catch (const std::exception& exception) {
        LogException(exception);
    }
}

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    try {
        IngameStatus status;
        NET::Serializer::FromData(body, status);
        network.OnIngameStatus(status);
    } catch (const std::exception& exception) {
        LogException(exception);
    }
}

void ActionHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t)
{
    // Other types are turned away before decoding, so their bodies never reach the serializer, and
    // the else branch below can only mean an avatar event.
    if (type != Network::kServerEvent && type != Network::kAvatarEvent) {
        // The body is binary: its size, never its bytes as text.
        SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Unknown action received: type %u, %u bytes",
                     static_cast<unsigned>(type), static_cast<unsigned>(body.GetSize()));
        return;
    }
    try {
        GameTools::EventMessage message;
        NET::Serializer::FromData(body, message);
        if (type == Network::kServerEvent)
            network.HandleRefereeEvent(message);
        else
            network.HandleAvatarEvent(message);
    } catch (const std::exception& exception) {
        LogException(exception);
    }
}

} // namespace Racqel
