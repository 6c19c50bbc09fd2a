#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "library/dev/src/sys/OptionHandle.h"

// Accessor of one configuration: the open handle, the current section and a
// value buffer. Getters give their default when there is no handle or the key
// cannot be read; setters refuse an empty key.
class SYS_Option
{
public:
    static constexpr unsigned kValueBufferSize = 2048;

    SYS_Option();
    ~SYS_Option(); // deletes the handle, which saves a changed file
    SYS_Option(const SYS_Option&) = delete;
    SYS_Option& operator=(const SYS_Option&) = delete;

    bool Load(const std::string& path);         // read only
    bool LoadWritable(const std::string& path); // new (created or truncated)
    bool LoadReadWrite(const std::string& path);
    bool Open(const std::string& path, SYS_Option_AccessMode mode);

    bool SetSection(const std::string& name);
    bool SetSection(const std::string& prefix, int number);
    // Creates the section unless the configuration is read only.
    bool UseSection(const std::string& name);
    bool UseSection(const std::string& prefix, int number);
    const std::string& GetSectionName() const { return sectionName; }

    const char* GetString(const std::string& key, const char* defaultValue);
    std::string GetString(const std::string& key, const std::string& defaultValue);
    bool GetBool(const std::string& key, bool defaultValue);

    int8_t Get(const std::string& key, int8_t defaultValue);
    uint8_t Get(const std::string& key); // 0 when the key cannot be read
    int16_t Get(const std::string& key, int16_t defaultValue);
    uint16_t Get(const std::string& key, uint16_t defaultValue);
    int32_t Get(const std::string& key, int32_t defaultValue);
    uint32_t Get(const std::string& key, uint32_t defaultValue);
    float Get(const std::string& key, float defaultValue);
    std::array<uint8_t, 4> Get(const std::string& key, const std::array<uint8_t, 4>& defaultValue);
    std::array<uint8_t, 16> Get(const std::string& key, const std::array<uint8_t, 16>& defaultValue);
    // Arrays: `values` gets the elements read, or a copy of `defaults`; true when read.
    bool Get(const std::string& key, int16_t* values, unsigned count, const int16_t* defaults);
    bool Get(const std::string& key, uint16_t* values, unsigned count, const uint16_t* defaults);
    bool Get(const std::string& key, int32_t* values, unsigned count, const int32_t* defaults);
    bool Get(const std::string& key, uint32_t* values, unsigned count, const uint32_t* defaults);
    bool Get(const std::string& key, float* values, unsigned count, const float* defaults);

    bool SetString(const std::string& key, const std::string& text);
    bool SetBool(const std::string& key, bool value);
    bool Set(const std::string& key, bool value) = delete; // SetBool writes "true"/"false"
    bool Set(const std::string& key, int8_t value);
    bool Set(const std::string& key, uint8_t value);
    bool Set(const std::string& key, int16_t value);
    bool Set(const std::string& key, uint16_t value);
    bool Set(const std::string& key, int32_t value);
    bool Set(const std::string& key, uint32_t value);
    bool Set(const std::string& key, float value);
    bool Set(const std::string& key, const std::array<uint8_t, 4>& value);
    bool Set(const std::string& key, const std::array<uint8_t, 16>& value);
    bool Set(const std::string& key, const int8_t* values, unsigned count);
    bool Set(const std::string& key, const int16_t* values, unsigned count);
    bool Set(const std::string& key, const uint16_t* values, unsigned count);
    bool Set(const std::string& key, const int32_t* values, unsigned count);
    bool Set(const std::string& key, const uint32_t* values, unsigned count);
    bool Set(const std::string& key, const float* values, unsigned count);

    bool Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count);
    bool Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count);

    bool HasKey(const std::string& key);
    bool Save();
    void ListSections(std::set<std::string>& names);
    void ListKeys(std::set<std::string>& keys);
    // (key, value text) of every entry of the current section, in key order.
    void ForEachEntry(const std::function<void(const std::string& key, const std::string& value)>& callback);
    void DeleteKey(const std::string& key);

    // Lays the configuration at `path` over this one: its values win from the
    // next section selection on.
    bool Override(const std::string& path);

    SYS_OptionHandle* GetHandle() const { return handle; }
    SYS_Option_AccessMode GetAccessMode() const { return static_cast<SYS_Option_AccessMode>(flags & 0xFu); }

private:
    template <typename T>
    T GetValue(const std::string& key, SYS_Option_DataType type, T defaultValue);
    template <typename T>
    bool GetArray(const std::string& key, SYS_Option_DataType type, T* values, unsigned count, const T* defaults);
    template <typename T>
    bool SetValue(const std::string& key, SYS_Option_DataType type, const T& value, unsigned count);

    SYS_OptionHandle* handle = nullptr;
    std::string sectionName;
    char valueBuffer[kValueBufferSize];
    uint32_t flags = SYS_OPTION_READ_ONLY;
};
