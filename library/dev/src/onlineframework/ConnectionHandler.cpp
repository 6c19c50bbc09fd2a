/*
 * Reacts to the life of a connection by keeping the hub's connection flag up to date and by
 * settling a login that was waiting for the connection. Completion runs the waiting login, while
 * an error, a failed attempt or a drop ends it with the not-connected status.
 */
#include "library/dev/src/onlineframework/ConnectionHandler.h"

#include <libintl.h>

#include <algorithm>

#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

namespace {

// The text is also the key gettext looks up, so changing a letter of it loses the translation.
const char* const kConnectErrorText = "An error occured while trying to connect to the server, try again later.";

} // namespace

void ConnectionHandler::FailDeferredLogin()
{
    if (!hub.HasDeferredLogin())
        return;
    // Dropped before the failure is told, so that a login deferred in reaction to LoginFailed is
    // not wiped by this call.
    hub.DropDeferredLogin();
    loginClient.LoginFailed(LoginClient::kStatusNotConnected);
}

void ConnectionHandler::ConnectionError(std::uint32_t)
{
    loginClient.SetLastErrorText(gettext(kConnectErrorText));
    hub.SetConnectionUp(false);
    FailDeferredLogin();
}

void ConnectionHandler::ConnectionAttemptFailed(std::uint32_t streamId)
{
    ConnectionError(streamId);
}

void ConnectionHandler::ConnectionDrop(std::uint32_t streamId)
{
    if (streamId == hub.GetConnectionId()) {
        // Zone and avatar data are cleared just for the main connection's id; the drop of another
        // stream leaves them as they are.
        hub.GetZoneClient().Reset();
        hub.GetAvatarClient().UncacheAll();
        loginClient.HandleConnectionDrop();
        if (hub.IsLoginInProgress()) {
            SYS_LOG_ERROR(GetLogger(), "ConnectionHandler", "Server disconnected [StreamId %u]", streamId);
            loginClient.PopServerErrorMessage(gettext(kConnectErrorText), gettext("Server disconnected"));
        }
    }
    if (SpecificBehavior* const behavior = hub.GetSpecificBehavior())
        behavior->OnConnectionDrop(streamId);
    hub.SetConnectionUp(false);
    FailDeferredLogin();
}

void ConnectionHandler::ConnectionComplete(std::uint32_t)
{
    loginClient.SetLastErrorText(std::string());
    // Raised before Authentication below, so that the login runs with the connection already
    // marked as up.
    hub.SetConnectionUp(true);
    if (!hub.HasDeferredLogin())
        return;
    // The hub's copies go before the login runs: nothing of the password stays there.
    OnlineClient::DeferredLogin deferred = hub.GetDeferredLogin();
    hub.DropDeferredLogin();
    loginClient.Authentication(deferred.login, deferred.password, deferred.extra);
    std::fill(deferred.password.begin(), deferred.password.end(), '\0');
    std::fill(deferred.extra.begin(), deferred.extra.end(), '\0');
}

} // namespace OnlineFramework
