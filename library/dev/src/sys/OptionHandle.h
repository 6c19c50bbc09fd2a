#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/sys/OptionParser.h"

namespace SYS { class MergedOptionHandle; }

enum SYS_Option_AccessMode : uint32_t
{
    SYS_OPTION_READ_WRITE = 0, // disk; a missing file gives an empty configuration
    SYS_OPTION_READ_ONLY = 1,  // must exist in the multi file system
    SYS_OPTION_NEW = 2         // created or truncated on disk at once
};

enum SYS_Option_DataType : uint32_t
{
    SYS_OPTION_INT8 = 0,
    SYS_OPTION_UINT8 = 1,
    SYS_OPTION_INT16 = 2,
    SYS_OPTION_UINT16 = 3,
    SYS_OPTION_INT32 = 4,
    SYS_OPTION_UINT32 = 5,
    SYS_OPTION_FLOAT = 6,
    SYS_OPTION_TEXT = 7,
    SYS_OPTION_INT8_ARRAY = 8,
    SYS_OPTION_UINT8_ARRAY = 9,
    SYS_OPTION_INT16_ARRAY = 10,
    SYS_OPTION_UINT16_ARRAY = 11,
    SYS_OPTION_INT32_ARRAY = 12,
    SYS_OPTION_UINT32_ARRAY = 13,
    SYS_OPTION_FLOAT_ARRAY = 14,
    SYS_OPTION_BYTE_ARRAY = 15
};

// One open configuration. For reads of type 7, count is the capacity of the
// output buffer (the text is cut and zero-terminated); for writes of type 7 it
// is the text length; for arrays it is the number of elements.
class SYS_OptionHandle
{
public:
    virtual ~SYS_OptionHandle() = default;
    virtual bool SelectSection(const std::string& name, bool create) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    virtual bool Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count) = 0;
    virtual bool Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count) = 0;
    virtual bool Save() = 0;
    virtual void ListSections(std::set<std::string>& names) = 0;
    virtual void ListKeys(std::set<std::string>& keys) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
};

// The INI-like text file.
class SYS_FileOptionHandle : public SYS_OptionHandle
{
public:
    using Section = SYS::OptionSection;

    explicit SYS_FileOptionHandle(const std::string& path);
    ~SYS_FileOptionHandle() override;

    bool SelectSection(const std::string& name, bool create) override;
    bool HasKey(const std::string& key) override;
    bool Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count) override;
    bool Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count) override;
    bool Save() override;
    void ListSections(std::set<std::string>& names) override;
    void ListKeys(std::set<std::string>& keys) override;
    void DeleteKey(const std::string& key) override;

    const std::string& GetPath() const { return path; }
    const std::string& GetCurrentSectionName() const { return currentName; }
    bool IsModified() const { return modified; }
    SYS::OptionSections& GetSections() { return sections; }
    // The text Save writes.
    std::string Serialize() const;

private:
    // Logs the key whose integer does not fit its type; false.
    bool RefuseOutOfRange(const std::string& key, const char* text) const;

    std::pmr::monotonic_buffer_resource arena; // before the maps that use it
    SYS::OptionSections sections{&arena};
    Section* current = nullptr;
    std::string currentName;
    std::string path;
    bool modified = false;
};

namespace SYS {

// Several handles seen as one: earlier members win on reads and take writes.
class MergedOptionHandle : public SYS_OptionHandle
{
public:
    MergedOptionHandle() = default;
    ~MergedOptionHandle() override;
    MergedOptionHandle(const MergedOptionHandle&) = delete;
    MergedOptionHandle& operator=(const MergedOptionHandle&) = delete;

    // Takes ownership. An appended member is selected at once; one put first
    // takes part from the next section selection on.
    void Append(SYS_OptionHandle* member);
    void InsertFirst(SYS_OptionHandle* member);
    const std::vector<SYS_OptionHandle*>& GetMembers() const { return members; }

    bool SelectSection(const std::string& name, bool create) override;
    bool HasKey(const std::string& key) override;
    bool Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count) override;
    bool Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count) override;
    bool Save() override;
    void ListSections(std::set<std::string>& names) override;
    void ListKeys(std::set<std::string>& keys) override;
    void DeleteKey(const std::string& key) override;

private:
    std::vector<SYS_OptionHandle*> members;
    std::vector<SYS_OptionHandle*> selected;
};

} // namespace SYS

class SYS_OptionHandler
{
public:
    virtual ~SYS_OptionHandler() = default;
    // A new handle owned by the caller, or null.
    virtual SYS_OptionHandle* Construct(const char* path, SYS_Option_AccessMode mode) = 0;
};

class SYS_FileOptionHandler : public SYS_OptionHandler
{
public:
    SYS_OptionHandle* Construct(const char* path, SYS_Option_AccessMode mode) override;
    // The handle itself, for callers that need the file type.
    SYS_FileOptionHandle* ConstructFile(const char* path, SYS_Option_AccessMode mode);
};

namespace SYS {

// The file handler plus the [Include] rule.
class MergedOptionHandler : public SYS_OptionHandler
{
public:
    explicit MergedOptionHandler(SYS_FileOptionHandler& fileHandler);
    SYS_OptionHandle* Construct(const char* path, SYS_Option_AccessMode mode) override;

private:
    SYS_OptionHandle* ConstructIncluding(const std::string& path, SYS_Option_AccessMode mode,
                                         std::vector<std::string>& chain);

    SYS_FileOptionHandler& fileHandler;
};

// The process's option handler; until one is set, the merged handler over the
// static file handler.
SYS_OptionHandler* GetOptionHandler();
void SetOptionHandler(SYS_OptionHandler* handler);
// The handler SYS::Initialize installs.
SYS_OptionHandler& GetDefaultOptionHandler();

} // namespace SYS
