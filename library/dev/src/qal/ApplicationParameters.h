#pragma once

#include <functional>
#include <string>

#include "library/dev/src/sys/Singleton.h"

namespace QAL {

// What crash dumps and bug reports need of the running application.
class ApplicationParameters : public SYS::Singleton<ApplicationParameters>
{
public:
    using ScreenshotHook = std::function<std::string(const std::string&)>;

    const std::string& GetApplicationName() const { return applicationName; }
    void SetApplicationName(const std::string& name) { applicationName = name; }

    void SetScreenshotHook(const ScreenshotHook& hook) { screenshotHook = hook; }
    bool HasScreenshotHook() const { return static_cast<bool>(screenshotHook); }
    // The saved file's path, or empty; throws std::bad_function_call without a hook.
    std::string TakeScreenshot(const std::string& directory) { return screenshotHook(directory); }

    // The application name of the live parameters, empty without them.
    static std::string CurrentApplicationName();

private:
    std::string applicationName;
    ScreenshotHook screenshotHook;
};

} // namespace QAL
