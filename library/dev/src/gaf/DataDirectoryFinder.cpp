#include "library/dev/src/gaf/DataDirectoryFinder.h"

#include <exception>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/ProcessServices.h"

namespace fs = boost::filesystem;

namespace GAF {

DataDirFinder::DataDirFinder(const std::string& name_) : name(name_)
{
}

void DataDirFinder::Push(std::vector<std::string>& list, const std::string& directory)
{
    try {
        list.push_back(SYS::MakePath(directory));
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "DataDirFinder", "%s: %s", e.what(), directory.c_str());
    }
}

void DataDirFinder::PushDirToTryFirst(const std::string& directory)
{
    Push(dirsToTryFirst, directory);
}

void DataDirFinder::PushDirToTryInTheLate(const std::string& directory)
{
    Push(dirsToTryLate, directory);
}

std::vector<std::string> DataDirFinder::GetCandidates() const
{
    std::vector<std::string> candidates(dirsToTryFirst);
    const fs::path executable(SYS::GetExecutablePath());
    const std::string fileName = executable.filename().string();
    const std::string::size_type dot = fileName.rfind('.');
    candidates.push_back(dot == std::string::npos ? fileName : fileName.substr(0, dot));
    candidates.push_back(executable.parent_path().generic_string());
    candidates.push_back("../deliverable");
    candidates.push_back("deliverable");
    candidates.insert(candidates.end(), dirsToTryLate.begin(), dirsToTryLate.end());
    return candidates;
}

bool DataDirFinder::Holds(const std::string& candidate) const
{
    const fs::path marker(name);
    if (marker.has_root_directory())
        return fs::exists(marker);
    return fs::exists(fs::path(candidate) / marker);
}

void DataDirFinder::Find()
{
    found = false;
    for (const std::string& candidate : GetCandidates()) {
        if (!Holds(candidate))
            continue;
        const fs::path full = fs::absolute(candidate);
        boost::system::error_code ec;
        fs::path resolved = fs::canonical(full, ec);
        if (ec)
            resolved = full.lexically_normal();
        // One root here: the change to the drive's root first has no purpose,
        // and a failed second change would leave the process at "/".
        SYS_DiskFileSystem::ChangeCurrentDirectory(resolved.generic_string());
        found = true;
        return;
    }
}

} // namespace GAF
