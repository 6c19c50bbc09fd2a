/*
 * Gives tests scoped changes to the process: a constructor makes the change and the matching
 * destructor takes it back, so nested objects must end in reverse order. The file helpers resolve
 * their names against the folder that TempDir made. The current directory and the environment
 * belong to the whole process, so other threads see those changes too.
 */
#include "library/dev/src/testsupport/TempDir.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem.hpp>

#include "library/dev/src/sys/FileStream.h"

namespace fs = boost::filesystem;

namespace TST {

TempDir::TempDir()
{
    const fs::path p = fs::temp_directory_path() / fs::unique_path("lumen-test-%%%%-%%%%-%%%%");
    fs::create_directories(p);
    path = p.generic_string();
}

TempDir::~TempDir()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    boost::system::error_code ec;
    fs::remove_all(path, ec);
}

std::string TempDir::Join(const std::string& relative) const
{
    return path + "/" + relative;
}

std::string TempDir::WriteFile(const std::string& relative, const std::string& content) const
{
    const fs::path full = fs::path(path) / relative;
    fs::create_directories(full.parent_path());
    SYS::OutputFileStream out(full.string(), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write test file " + full.string());
    return full.generic_string();
}

std::string TempDir::ReadFile(const std::string& relative) const
{
    SYS::InputFileStream in(Join(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TempDir::MakeDir(const std::string& relative) const
{
    const fs::path full = fs::path(path) / relative;
    fs::create_directories(full);
    return full.generic_string();
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir)
    : previous(fs::current_path().string())
{
    fs::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    boost::system::error_code ec;
    fs::current_path(previous, ec);
}

ScopedEnv::ScopedEnv(const std::string& n, const char* value)
    : name(n)
{
    if (const char* old = std::getenv(name.c_str())) {
        // Tells a variable that was set but empty from one that was not set, so the destructor can
        // restore either state.
        hadValue = true;
        // Copied, because the pointer from getenv may go stale once the variable is changed below.
        oldValue = old;
    }
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        setenv(name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv(name.c_str());
}

std::string MakePrivateRuntimeFolder()
{
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* const temporary = std::getenv("TMPDIR");
    // Only absolute paths count: an empty or relative value falls through to the next choice.
    std::string pattern = runtime && runtime[0] == '/' ? runtime : (temporary && temporary[0] == '/' ? temporary : "/tmp");
    // mkdtemp replaces the six X characters in place, so the pattern itself becomes the path of
    // the new folder.
    pattern += "/sXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a runtime folder under " + pattern);
    return pattern;
}

} // namespace TST
