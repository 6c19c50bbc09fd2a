#pragma once

#include <string>
#include <vector>

namespace GAF {

// Finds the directory that holds a marker file among a few candidates and
// makes the first one that does the current directory. Candidates: the
// directories pushed first, a directory named after the executable (without
// extension), the executable's directory, "../deliverable", "deliverable",
// then the directories pushed late.
class DataDirFinder
{
public:
    // `name` may be relative (looked up in each candidate) or absolute.
    explicit DataDirFinder(const std::string& name);
    virtual ~DataDirFinder() = default;

    void PushDirToTryFirst(const std::string& directory);
    void PushDirToTryInTheLate(const std::string& directory);

    // A file-system error other than absence is thrown.
    void Find();
    bool IsFound() const { return found; }

private:
    std::vector<std::string> GetCandidates() const;
    void Push(std::vector<std::string>& list, const std::string& directory);
    bool Holds(const std::string& candidate) const;

    std::string name;
    std::vector<std::string> dirsToTryFirst;
    std::vector<std::string> dirsToTryLate;
    bool found = false;
};

} // namespace GAF
