#include "dpy/ShadingEffectHandler.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include "dpy/DpyLog.h"
#include "sys/Log.h"

namespace DPY {

void ShadingEffectHandler::SetCacheDirectory(const std::string& directory)
{
    cacheDirectory = directory;
    CheckCacheVersion();
}

void ShadingEffectHandler::CheckCacheVersion()
{
    if (cacheDirectory.empty())
        return;
    CreateCacheDirectory();
}

void ShadingEffectHandler::CreateCacheDirectory()
{
    boost::system::error_code error;
    boost::filesystem::create_directories(cacheDirectory, error);
    if (error || !boost::filesystem::is_directory(cacheDirectory, error))
        SYS_LOG_ERROR(logger, "ShadingEffectHandler", "%s", ("Unable to create Shader cache directory : " + cacheDirectory).c_str());
}

} // namespace DPY
