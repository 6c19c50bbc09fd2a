#pragma once

#include <string>

namespace TST {

// A fresh directory under the system temporary folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    // Path of `relative` inside the directory ('/' separated).
    std::string Join(const std::string& relative) const;
    // Writes `content` to `relative`, creating parent directories; returns the full path.
    std::string WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    std::string MakeDir(const std::string& relative) const;

private:
    std::string path;
};

// A fresh private (0700) folder for per-user sockets. Socket paths hold at most
// 107 bytes, so it lies in the test program's own short runtime folder rather
// than under the deep temporary ones; it goes with that folder at exit.
std::string MakePrivateRuntimeFolder();

// Runs a scope with another current directory, restoring the previous one.
class ScopedCurrentDir
{
public:
    explicit ScopedCurrentDir(const std::string& dir);
    ~ScopedCurrentDir();

private:
    std::string previous;
};

// Sets (or, with a null value, unsets) an environment variable for a scope.
class ScopedEnv
{
public:
    ScopedEnv(const std::string& name, const char* value);
    ~ScopedEnv();

private:
    std::string name;
    bool hadValue = false;
    std::string oldValue;
};

} // namespace TST
