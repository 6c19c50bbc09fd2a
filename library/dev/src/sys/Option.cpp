/*
 * Gives typed access to a configuration through one handle that the installed option handler
 * constructs. Opening replaces the handle, selecting a section directs the later reads and writes,
 * and the typed getters and setters only add a type tag and a count before passing the call on.
 * Without a handle, getters return their defaults and setters return false, so callers may go on
 * after a failed load. Text results share one member buffer. Override puts another configuration
 * in front of the current one.
 */
#include "library/dev/src/sys/Option.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

SYS_Option::SYS_Option()
{
    valueBuffer[0] = '\0';
}

SYS_Option::~SYS_Option()
{
    delete handle;
}

// The old handle is gone before the new one is requested, so a failed open leaves the object
// closed rather than on the previous configuration. The section name is cleared as well and has to
// be selected again.
bool SYS_Option::Open(const std::string& path, SYS_Option_AccessMode mode)
{
    delete handle;
    handle = nullptr;
    sectionName.clear();
    // The access mode occupies the low four bits and the other flags survive: flags 0x35 with a
    // mode of 2 give 0x32.
    flags = (flags & ~0xFu) | (static_cast<uint32_t>(mode) & 0xFu);
    if (SYS_OptionHandler* handler = SYS::GetOptionHandler())
        handle = handler->Construct(path.c_str(), mode);
    return handle != nullptr;
}

bool SYS_Option::Load(const std::string& path)
{
    return Open(path, SYS_OPTION_READ_ONLY);
}

bool SYS_Option::LoadWritable(const std::string& path)
{
    return Open(path, SYS_OPTION_NEW);
}

bool SYS_Option::LoadReadWrite(const std::string& path)
{
    return Open(path, SYS_OPTION_READ_WRITE);
}

// The name is recorded only after the handle accepts the section, so a failed call leaves
// sectionName as it was.
bool SYS_Option::SetSection(const std::string& name)
{
    if (!handle || !handle->SelectSection(name, false))
        return false;
    sectionName = name;
    return true;
}

bool SYS_Option::SetSection(const std::string& prefix, int number)
{
    // The number is appended in decimal without a separator: "Level" and 3 select "Level3".
    return SetSection(prefix + std::to_string(number));
}

// Differs from SetSection in the second argument to SelectSection, which is true here unless the
// configuration was opened read-only.
bool SYS_Option::UseSection(const std::string& name)
{
    if (!handle || !handle->SelectSection(name, GetAccessMode() != SYS_OPTION_READ_ONLY))
        return false;
    sectionName = name;
    return true;
}

bool SYS_Option::UseSection(const std::string& prefix, int number)
{
    return UseSection(prefix + std::to_string(number));
}

// The result points into valueBuffer and holds only until the next call that reads text, including
// GetBool and the std::string overload. Copy it to keep it. A null default counts as empty text.
const char* SYS_Option::GetString(const std::string& key, const char* defaultValue)
{
    if (!handle || !handle->Read(key, SYS_OPTION_TEXT, valueBuffer, kValueBufferSize)) {
        const char* text = defaultValue ? defaultValue : "";
        // A longer default is cut to kValueBufferSize - 1 characters, which leaves room for the
        // terminating zero.
        const std::size_t n = strnlen(text, kValueBufferSize - 1);
        // The default may itself be an earlier result that lies in valueBuffer; memmove allows
        // that overlap where memcpy would not.
        std::memmove(valueBuffer, text, n);
        valueBuffer[n] = '\0';
    }
    return valueBuffer;
}

std::string SYS_Option::GetString(const std::string& key, const std::string& defaultValue)
{
    return GetString(key, defaultValue.c_str());
}

// Only "1" and "true" in any letter case count as true. The default applies to a failed read
// alone: a stored "yes" gives false even when the default is true.
bool SYS_Option::GetBool(const std::string& key, bool defaultValue)
{
    std::string text = GetString(key, defaultValue ? "true" : "false");
    if (text == "1")
        return true;
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true";
}

// Reads into a local, so a failed read cannot disturb the returned default. For single values the
// last argument is the size in bytes, whereas GetArray passes a number of elements. The type tag
// must match T, because Read sees only an untyped pointer.
template <typename T>
T SYS_Option::GetValue(const std::string& key, SYS_Option_DataType type, T defaultValue)
{
    T value{};
    if (!handle || !handle->Read(key, type, &value, sizeof(T)))
        return defaultValue;
    return value;
}

template <typename T>
bool SYS_Option::GetArray(const std::string& key, SYS_Option_DataType type, T* values, unsigned count,
                          const T* defaults)
{
    // The scratch copy keeps the caller's array untouched until the whole read has succeeded; on
    // failure without defaults it keeps its old contents.
    std::vector<T> read(count);
    if (handle && handle->Read(key, type, read.data(), count)) {
        std::copy(read.begin(), read.end(), values);
        return true;
    }
    if (defaults)
        std::copy(defaults, defaults + count, values);
    // False is returned even when the defaults were copied, so the caller can tell stored values
    // from defaults.
    return false;
}

int8_t SYS_Option::Get(const std::string& key, int8_t defaultValue)
{
    return GetValue(key, SYS_OPTION_INT8, defaultValue);
}

// Has no default parameter: a missing key gives 0, the same as a stored 0.
uint8_t SYS_Option::Get(const std::string& key)
{
    return GetValue<uint8_t>(key, SYS_OPTION_UINT8, 0);
}

int16_t SYS_Option::Get(const std::string& key, int16_t defaultValue)
{
    return GetValue(key, SYS_OPTION_INT16, defaultValue);
}

uint16_t SYS_Option::Get(const std::string& key, uint16_t defaultValue)
{
    return GetValue(key, SYS_OPTION_UINT16, defaultValue);
}

int32_t SYS_Option::Get(const std::string& key, int32_t defaultValue)
{
    return GetValue(key, SYS_OPTION_INT32, defaultValue);
}

uint32_t SYS_Option::Get(const std::string& key, uint32_t defaultValue)
{
    return GetValue(key, SYS_OPTION_UINT32, defaultValue);
}

float SYS_Option::Get(const std::string& key, float defaultValue)
{
    return GetValue(key, SYS_OPTION_FLOAT, defaultValue);
}

std::array<uint8_t, 4> SYS_Option::Get(const std::string& key, const std::array<uint8_t, 4>& defaultValue)
{
    std::array<uint8_t, 4> value;
    // The result can be ignored because the defaults are given, so all four bytes are filled
    // either way.
    GetArray(key, SYS_OPTION_UINT8_ARRAY, value.data(), 4, defaultValue.data());
    return value;
}

std::array<uint8_t, 16> SYS_Option::Get(const std::string& key, const std::array<uint8_t, 16>& defaultValue)
{
    std::array<uint8_t, 16> value;
    // The 16-byte form uses a different tag from the 4-byte one; the matching Set uses the same
    // tag, and the two must stay in step.
    GetArray(key, SYS_OPTION_BYTE_ARRAY, value.data(), 16, defaultValue.data());
    return value;
}

bool SYS_Option::Get(const std::string& key, int16_t* values, unsigned count, const int16_t* defaults)
{
    return GetArray(key, SYS_OPTION_INT16_ARRAY, values, count, defaults);
}

bool SYS_Option::Get(const std::string& key, uint16_t* values, unsigned count, const uint16_t* defaults)
{
    return GetArray(key, SYS_OPTION_UINT16_ARRAY, values, count, defaults);
}

bool SYS_Option::Get(const std::string& key, int32_t* values, unsigned count, const int32_t* defaults)
{
    return GetArray(key, SYS_OPTION_INT32_ARRAY, values, count, defaults);
}

bool SYS_Option::Get(const std::string& key, uint32_t* values, unsigned count, const uint32_t* defaults)
{
    return GetArray(key, SYS_OPTION_UINT32_ARRAY, values, count, defaults);
}

bool SYS_Option::Get(const std::string& key, float* values, unsigned count, const float* defaults)
{
    return GetArray(key, SYS_OPTION_FLOAT_ARRAY, values, count, defaults);
}

// The count is in bytes here, as in GetValue, so callers pass sizeof value.
template <typename T>
bool SYS_Option::SetValue(const std::string& key, SYS_Option_DataType type, const T& value, unsigned count)
{
    return Write(key, type, &value, count);
}

bool SYS_Option::SetString(const std::string& key, const std::string& text)
{
    // The length leaves out the terminating zero.
    return Write(key, SYS_OPTION_TEXT, text.c_str(), static_cast<unsigned>(text.size()));
}

bool SYS_Option::SetBool(const std::string& key, bool value)
{
    // Writes the words that GetBool recognises.
    return SetString(key, value ? "true" : "false");
}

bool SYS_Option::Set(const std::string& key, int8_t value)
{
    return SetValue(key, SYS_OPTION_INT8, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, uint8_t value)
{
    return SetValue(key, SYS_OPTION_UINT8, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, int16_t value)
{
    return SetValue(key, SYS_OPTION_INT16, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, uint16_t value)
{
    return SetValue(key, SYS_OPTION_UINT16, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, int32_t value)
{
    return SetValue(key, SYS_OPTION_INT32, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, uint32_t value)
{
    return SetValue(key, SYS_OPTION_UINT32, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, float value)
{
    return SetValue(key, SYS_OPTION_FLOAT, value, sizeof value);
}

bool SYS_Option::Set(const std::string& key, const std::array<uint8_t, 4>& value)
{
    return Write(key, SYS_OPTION_UINT8_ARRAY, value.data(), 4);
}

bool SYS_Option::Set(const std::string& key, const std::array<uint8_t, 16>& value)
{
    return Write(key, SYS_OPTION_BYTE_ARRAY, value.data(), 16);
}

bool SYS_Option::Set(const std::string& key, const int8_t* values, unsigned count)
{
    // From here on the array setters pass a number of elements, not bytes.
    return Write(key, SYS_OPTION_INT8_ARRAY, values, count);
}

bool SYS_Option::Set(const std::string& key, const int16_t* values, unsigned count)
{
    return Write(key, SYS_OPTION_INT16_ARRAY, values, count);
}

bool SYS_Option::Set(const std::string& key, const uint16_t* values, unsigned count)
{
    return Write(key, SYS_OPTION_UINT16_ARRAY, values, count);
}

bool SYS_Option::Set(const std::string& key, const int32_t* values, unsigned count)
{
    return Write(key, SYS_OPTION_INT32_ARRAY, values, count);
}

bool SYS_Option::Set(const std::string& key, const uint32_t* values, unsigned count)
{
    return Write(key, SYS_OPTION_UINT32_ARRAY, values, count);
}

bool SYS_Option::Set(const std::string& key, const float* values, unsigned count)
{
    return Write(key, SYS_OPTION_FLOAT_ARRAY, values, count);
}

// Unlike the typed getters this offers no default: on false, the contents of out are whatever the
// handle left there.
bool SYS_Option::Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count)
{
    return handle && handle->Read(key, type, out, count);
}

// The setters all end here, so this one test makes them fail on a missing handle or an empty key.
bool SYS_Option::Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count)
{
    return handle && !key.empty() && handle->Write(key, type, data, count);
}

bool SYS_Option::HasKey(const std::string& key)
{
    return handle && handle->HasKey(key);
}

bool SYS_Option::Save()
{
    return handle && handle->Save();
}

void SYS_Option::ListSections(std::set<std::string>& names)
{
    // Without a handle the set is left as it came, not cleared.
    if (handle)
        handle->ListSections(names);
}

void SYS_Option::ListKeys(std::set<std::string>& keys)
{
    if (handle)
        handle->ListKeys(keys);
}

void SYS_Option::ForEachEntry(const std::function<void(const std::string& key, const std::string& value)>& callback)
{
    // The name is empty after Open until a section is selected, and then there is nothing to list.
    if (sectionName.empty())
        return;
    std::set<std::string> keys;
    ListKeys(keys);
    // The keys were collected beforehand and come in sorted order from the set. Each value is
    // passed as a string of its own, so the callback may call GetString without changing it.
    for (const std::string& key : keys)
        callback(key, GetString(key, std::string()));
}

void SYS_Option::DeleteKey(const std::string& key)
{
    if (handle)
        handle->DeleteKey(key);
}

bool SYS_Option::Override(const std::string& path)
{
    if (!handle)
        return false;
    SYS_OptionHandler* handler = SYS::GetOptionHandler();
    // The overlay is opened with the same access mode as the current configuration, which stays in
    // place if this fails.
    SYS_OptionHandle* overlay = handler ? handler->Construct(path.c_str(), GetAccessMode()) : nullptr;
    if (!overlay)
        return false;
    // A configuration without [Include] is a plain file handle: it becomes the
    // only member of a merged one so that the overlay applies all the same.
    auto* merged = dynamic_cast<SYS::MergedOptionHandle*>(handle);
    if (!merged) {
        merged = new SYS::MergedOptionHandle;
        merged->Append(handle);
        // From now on the destructor and Open delete the merged handle, and the old one is reached
        // only through it.
        handle = merged;
    }
    // The overlay goes ahead of the existing members, so after two calls the second overlay stands
    // before the first.
    merged->InsertFirst(overlay);
    return true;
}
