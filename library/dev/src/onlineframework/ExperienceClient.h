/*
 * Declares the script-facing client of the experience service and the handler for its events. The
 * handler calls functions in a table, not globals, so it can reach a script once RegisterLua has
 * created that table and adopted it. The request goes out through the base class, and its answer,
 * error or timeout comes back to the handler under the correlator.
 */
#pragma once

#include <cstdint>
#include <string>

#include "javanet/ExperienceService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

namespace OnlineFramework {

// The experience service's answers go to functions of the "Experience" table.
class ExperienceClientHandler : public JavaNET::ExperienceService::ExperienceServiceResponseHandler,
                                public TableCallbacks
{
public:
    void GetAvatarProgressionByActivity(unsigned int correlator,
                                        const JavaNET::ExperienceService::Progression& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using ExperienceClientHandlerContainer = BackEndClientHandlerContainer<ExperienceClientHandler>;

// "Experience" in "Client": an avatar's progression in an activity.
class ExperienceClient
    : public BackEndClient<JavaNET::ExperienceService::ExperienceService,
                           JavaNET::ExperienceService::ExperienceServiceResponseHandler, ExperienceClientHandler>
{
public:
    // The name is the key of the client's table in the parent given to RegisterLua.
    explicit ExperienceClient(const char* tableName = "Experience") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
};

} // namespace OnlineFramework
