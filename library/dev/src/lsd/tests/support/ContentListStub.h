#pragma once

// Header only: the content-list fuzz target uses it too.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "library/dev/src/lsd/DynamicContentList.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace LSDTest {

// A site whose downloader answers at once with fixed bytes, and which
// records what was fetched and posted.
class ContentListStub : public LSD::DynamicContentSite
{
public:
    explicit ContentListStub(std::string answer = "x") : answer(std::move(answer)) {}

    bool IsStopping() const override { return false; }
    void Fetch(const std::string& relativeName) override
    {
        fetched.push_back(relativeName);
        if (list)
            list->Store(relativeName, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    }
    // Every answer came at once: a wait that still finds nothing is a stop.
    bool WaitForSignal() override { return false; }
    bool WaitForEngine() override { return true; }
    void RecordPropertyFile(const std::string& path) override { properties.push_back(path); }
    void Post(const Call& call) override { posted.push_back(call); }

    LSD::DynamicContentList* list = nullptr;
    std::string answer;
    std::vector<std::string> fetched;
    std::vector<std::string> properties;
    std::vector<Call> posted;
};

inline bool IsInside(const std::string& path, const std::string& folder)
{
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    const std::string base = std::filesystem::path(folder).lexically_normal().string();
    return normal.compare(0, base.size(), base) == 0 &&
           (normal.size() == base.size() || normal[base.size()] == '/');
}

// The three passes over the text as a content list with a cache under the
// folder; false when a decision left the cache (a fetched or posted name
// outside it, a file written elsewhere).
inline bool RunContentList(const std::string& text, const std::string& folder)
{
    const std::string cache = folder + "/DynamicContent";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(cache);
    const std::unique_ptr<XML::Document> document(
        XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    if (!document || !document->GetRoot())
        return true;
    ContentListStub site;
    LSD::DynamicContentList list(*document->GetRoot(), cache, "Models/Textures");
    site.list = &list;
    try {
        if (list.FetchPass(site)) {
            list.CleanUpPass();
            list.ApplyPass(site);
        }
    } catch (const std::exception&) {
        // A refused name or a folder that cannot be made ends the cycle.
    }
    for (const std::string& name : site.fetched)
        if (!IsInside(list.LocalPath(name), cache))
            return false;
    for (const LSD::DynamicContentSite::Call& call : site.posted) {
        const std::string& path =
            call.operation == LSD::DynamicContentSite::Call::AddSearchPath ||
                    call.operation == LSD::DynamicContentSite::Call::SetDynamicSublevels
                ? call.second
                : call.first;
        if (!IsInside(path, cache))
            return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "DynamicContent" && name != "DynamicContent.incoming")
            return false;
    }
    return true;
}

} // namespace LSDTest
