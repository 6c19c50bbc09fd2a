#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace XML { class Element; }

namespace LSD {

// What the passes over the content list need of the worker around them.
// The manager is one; the fuzz target stubs it.
class DynamicContentSite
{
public:
    // A call for the main loop, named by its operation.
    struct Call
    {
        enum Operation
        {
            AddSearchPath,
            SetDynamicSublevels,
            AddDynamicProperties,
            AddItems,
        };
        Operation operation;
        std::string first;
        std::string second;
    };

    virtual ~DynamicContentSite() = default;
    virtual bool IsStopping() const = 0;
    // Queues the download of the name under the content base.
    virtual void Fetch(const std::string& relativeName) = 0;
    // Blocks until a download ended or a stop; false on a stop.
    virtual bool WaitForSignal() = 0;
    // Blocks until a game engine exists; false on a stop.
    virtual bool WaitForEngine() = 0;
    // Kept for the life of the process, before its call is posted.
    virtual void RecordPropertyFile(const std::string& path) = 0;
    // Hands the call to the main loop without waiting for it.
    virtual void Post(const Call& call) = 0;
};

// The decisions over one "main.xml": which files to fetch, which cached ones
// to keep or delete, and which calls to hand to the main loop, in document
// order. A bad name throws "Invalid Dynamic Content" when its pass reaches it.
class DynamicContentList
{
public:
    struct Expectation
    {
        uint32_t length = 0;
        std::string md5;
    };

    DynamicContentList(const XML::Element& root, const std::string& cacheDirectory,
                       const std::string& preferredTexturePath);

    // Textures, then files: up-to-date copies are kept, others deleted and
    // fetched. False on a stop.
    bool FetchPass(DynamicContentSite& site);
    // Deletes every regular file of the cache that the fetch pass did not
    // expect ("main.xml" stays); links are neither followed nor taken.
    void CleanUpPass();
    // Every entry in document order; waits for listed files. False on a stop.
    bool ApplyPass(DynamicContentSite& site);

    // A downloaded file: written under a temporary name and renamed into the
    // cache when its size and digest match the list; else nothing is kept,
    // the mismatch is logged and the file counts as refused. Any thread.
    bool Store(const std::string& relativeName, const uint8_t* data, std::size_t size);
    // Stored by Store since the fetch pass, or refused by it.
    bool IsRefused(const std::string& relativeName) const;
    std::string LocalPath(const std::string& relativeName) const;

    // Throws for "..", an absolute name or a drive name.
    static void CheckName(const std::string& name);
    // Exactly 32 digits and the bytes' digest; other characters count as 0.
    static bool MatchesDigest(const uint8_t* data, std::size_t size, const std::string& md5);
    // A regular file (not a link) of the length and digest; a length of 0
    // never matches.
    static bool IsUpToDate(const std::string& path, const Expectation& expectation);
    // Unsigned 32-bit decimal; anything else is 0.
    static uint32_t ParseLength(const std::string& text);

    const std::set<std::string>& GetExpectedFiles() const { return expected; }

private:
    bool IsSelectedTexture(const XML::Element& entry) const;
    // False on a stop; `present` false for a refused file.
    bool WaitFor(DynamicContentSite& site, const std::string& relativeName, bool& present);

    const XML::Element& root;
    std::string cache;
    std::string preferredTexturePath;
    // No texture of the list has the preferred path: all are fetched, none awaited.
    bool fetchAllTextures = true;
    std::set<std::string> expected;
    mutable std::mutex expectationsMutex;
    std::map<std::string, Expectation> expectations;
    std::set<std::string> refused;
};

} // namespace LSD
