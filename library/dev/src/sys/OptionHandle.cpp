/*
 * Loads text configuration files into memory as sections of keys and text values, converts between
 * text and typed data on access, and writes a changed file back as a whole. A handler's Construct
 * parses a file into a handle; if the file has an "Include" section, the merging handler puts it
 * and the files it names behind one handle that asks them in order. Keys are looked up in the
 * section selected last, so SelectSection decides what Read, Write, ListKeys and DeleteKey act on.
 * Changes stay in memory until Save, which the file handle's destructor also calls.
 */
#include "library/dev/src/sys/OptionHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include <boost/filesystem/path.hpp>
#include <boost/lexical_cast.hpp>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/ValuelessKeysSkipped.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/OptionParser.h"

namespace {

// Includes deeper than this are refused: a chain of files that include each
// other would otherwise never end.
constexpr std::size_t kMaxIncludeDepth = 16;

// ---- file access -------------------------------------------------------------

enum class ContentState { Missing, Unreadable, Read };

// Parses the file in place; `fs` is the disk (read-write mode) or the multi
// file system (read-only mode).
ContentState ReadAndParse(SYS_FileSystem& fs, const std::string& path, SYS::OptionSections& sections,
                          SYS::OptionParseResult& parsed)
{
    // Missing is kept apart from Unreadable because read-write mode starts empty on a missing file
    // but refuses one that exists and cannot be opened.
    if (!fs.Exists(path))
        return ContentState::Missing;
    std::unique_ptr<SYS_MemFile> file(fs.OpenReadOnlyMem(path));
    if (!file)
        return ContentState::Unreadable;
    const char* data = file->GetData();
    parsed = data ? SYS::ParseOptionText(data, file->GetDataEnd(), sections) : SYS::OptionParseResult();
    return ContentState::Read;
}

bool WriteContent(const std::string& path, const std::string& content)
{
    SYS_FileSystem* disk = SYS::GetDiskFileSystem();
    std::unique_ptr<SYS_File> file(disk ? disk->Open(path, SYS_File::eWrite) : nullptr);
    if (!file)
        return false;
    const unsigned size = static_cast<unsigned>(content.size());
    // Empty content skips the write call, so a new configuration relies on the open and the flush
    // alone to leave an empty file.
    if (size > 0 && file->Write(content.data(), size) != size)
        return false;
    return file->Flush();
}

// ---- typed values ------------------------------------------------------------

std::string FormatInt(long long v)
{
    // The callers pass values that fit in int, so the cast loses nothing. The longest text,
    // "-2147483648", takes 12 bytes with its terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v));
    return buffer;
}

// "%g" plus the float suffix: 1.5 -> 1.5f, 2 -> 2.f
std::string FormatFloat(float v)
{
    // %g keeps six significant digits: 1234567 is saved as 1.23457e+06f and reads back as 1234570.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    std::string text(buffer);
    text += std::strchr(buffer, '.') ? "f" : ".f";
    return text;
}

template <typename T>
void AppendInts(std::string& text, const void* data, unsigned count, const char* format)
{
    // Elements become int before formatting, so a uint32_t of 4294967295 is written as -1, the
    // signed form that LeadingIntegerAs<uint32_t> takes back. The text is appended to, so the
    // caller passes an empty string.
    const T* values = static_cast<const T*>(data);
    char buffer[40];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, format, static_cast<int>(values[i]));
        text += buffer;
    }
}

// `data` must point to the C++ type that `type` stands for. Scalar cases ignore `count`; array
// cases read `count` elements, so int16 values {1, 2} give "1 2 " and bytes {10, 255} give "0A FF
// ".
bool FormatValue(SYS_Option_DataType type, const void* data, unsigned count, std::string& text)
{
    switch (type) {
    case SYS_OPTION_INT8: text = FormatInt(*static_cast<const int8_t*>(data)); return true;
    case SYS_OPTION_UINT8: text = FormatInt(*static_cast<const uint8_t*>(data)); return true;
    case SYS_OPTION_INT16: text = FormatInt(*static_cast<const int16_t*>(data)); return true;
    case SYS_OPTION_UINT16: text = FormatInt(*static_cast<const uint16_t*>(data)); return true;
    case SYS_OPTION_INT32: text = FormatInt(*static_cast<const int32_t*>(data)); return true;
    case SYS_OPTION_UINT32: text = FormatInt(static_cast<int32_t>(*static_cast<const uint32_t*>(data))); return true;
    case SYS_OPTION_FLOAT: text = FormatFloat(*static_cast<const float*>(data)); return true;
    case SYS_OPTION_TEXT:
        // Stops at the first null or after `count` characters, whichever comes first, so `data`
        // needs no terminator; the result is then held to kOptionValueLimit.
        text.assign(static_cast<const char*>(data),
                    std::min<std::size_t>(strnlen(static_cast<const char*>(data), count), SYS::kOptionValueLimit));
        return true;
    case SYS_OPTION_INT8_ARRAY: AppendInts<int8_t>(text, data, count, "%d "); return true;
    case SYS_OPTION_UINT8_ARRAY: AppendInts<uint8_t>(text, data, count, " %d "); return true;
    case SYS_OPTION_INT16_ARRAY: AppendInts<int16_t>(text, data, count, "%d "); return true;
    case SYS_OPTION_UINT16_ARRAY: AppendInts<uint16_t>(text, data, count, "%d "); return true;
    case SYS_OPTION_INT32_ARRAY: AppendInts<int32_t>(text, data, count, "%d "); return true;
    case SYS_OPTION_UINT32_ARRAY: AppendInts<uint32_t>(text, data, count, "%d "); return true;
    case SYS_OPTION_FLOAT_ARRAY:
        for (unsigned i = 0; i < count; ++i)
            text += FormatFloat(static_cast<const float*>(data)[i]) + " ";
        return true;
    case SYS_OPTION_BYTE_ARRAY: AppendInts<uint8_t>(text, data, count, "%02X "); return true;
    }
    return false;
}

// The leading integer of `text` when T holds it; out of range (a negative
// count, a 16-bit port of 70000) is refused instead of wrapped.
template <typename T>
bool LeadingIntegerAs(const char* text, T& out)
{
    // strtoll does not reset errno on success, so an old ERANGE would refuse a good value. Parsing
    // ends at the first character that is not a digit: "12abc" gives 12, and text without a
    // leading number gives 0.
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(value);
    return true;
}

// Unsigned 32-bit values are saved in their signed form ("-1" for the
// largest): negative texts down to INT32_MIN are that form. lexical_cast
// would wrap anything lower as well.
bool BelowSavedForm(std::string_view text)
{
    // Blank text is not "below"; lexical_cast is left to reject it. "-1" passes here and becomes
    // 4294967295 later, while "-2147483649" is reported as too low.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] != '-')
        return false;
    // Only texts with a minus sign get this far, so ERANGE can only mean a value too low for long
    // long.
    errno = 0;
    const long long value = std::strtoll(std::string(text.substr(first)).c_str(), nullptr, 10);
    return errno == ERANGE || value < std::numeric_limits<int32_t>::min();
}

// The same rule for the elements of unsigned 32-bit arrays.
template <>
bool LeadingIntegerAs<uint32_t>(const char* text, uint32_t& out)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > static_cast<long long>(std::numeric_limits<uint32_t>::max()))
        return false;
    // Conversion is modulo 2^32: -1 becomes 4294967295 and -2147483648 becomes 2147483648, while
    // texts already in unsigned form keep their value.
    out = static_cast<uint32_t>(value);
    return true;
}

unsigned LeadingHexByte(const char* text)
{
    // The second character is read only if the first is not the terminator, so an empty token is
    // not overrun. "0A" gives 10 and "1234" gives 18, from its first two digits; the mask matters
    // for a sign, as "-1" gives 255.
    char digits[3] = {text[0], text[0] ? text[1] : '\0', '\0'};
    return static_cast<unsigned>(std::strtoul(digits, nullptr, 16)) & 0xFFu;
}

template <typename T>
void StoreElement(void* out, unsigned i, T v)
{
    static_cast<T*>(out)[i] = v;
}

template <typename T>
bool StoreRanged(void* out, unsigned i, const char* text)
{
    // For uint32_t this picks the specialization above, which has to be declared before the first
    // use of this template with that type. A refused element leaves its slot in `out` untouched.
    T value{};
    if (!LeadingIntegerAs(text, value))
        return false;
    StoreElement(out, i, value);
    return true;
}

// Needs at least `count` tokens and ignores further ones. With three tokens and a count of 4, the
// first three elements are stored before false is returned, so the caller cannot take `out` as
// unchanged after a failure.
bool ParseArray(SYS_Option_DataType type, std::string_view text, void* out, unsigned count)
{
    SYS::OptionScanner scanner(text.data(), text.data() + text.size(), false);
    SYS::OptionToken token;
    // The first token is fetched ahead of the loop, so text without tokens fails even when `count`
    // is 0; the loop then fetches from the second element on.
    if (!scanner.Next(token, SYS::kOptionValueLimit))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0 && !scanner.Next(token, SYS::kOptionValueLimit))
            return false;
        const char* t = token.text.c_str();
        switch (type) {
        case SYS_OPTION_INT8_ARRAY: if (!StoreRanged<int8_t>(out, i, t)) return false; break;
        case SYS_OPTION_UINT8_ARRAY: if (!StoreRanged<uint8_t>(out, i, t)) return false; break;
        case SYS_OPTION_INT16_ARRAY: if (!StoreRanged<int16_t>(out, i, t)) return false; break;
        case SYS_OPTION_UINT16_ARRAY: if (!StoreRanged<uint16_t>(out, i, t)) return false; break;
        case SYS_OPTION_INT32_ARRAY: if (!StoreRanged<int32_t>(out, i, t)) return false; break;
        case SYS_OPTION_UINT32_ARRAY: if (!StoreRanged<uint32_t>(out, i, t)) return false; break;
        // atof reports no error: a token that is not a number is stored as 0, whereas a single
        // float that cannot be parsed makes Read fail.
        case SYS_OPTION_FLOAT_ARRAY: StoreElement(out, i, static_cast<float>(std::atof(t))); break;
        case SYS_OPTION_BYTE_ARRAY: StoreElement(out, i, static_cast<uint8_t>(LeadingHexByte(t))); break;
        default: return false;
        }
    }
    return true;
}

} // namespace

// ---- SYS_FileOptionHandle ------------------------------------------------------

SYS_FileOptionHandle::SYS_FileOptionHandle(const std::string& path_) : path(path_)
{
    // `current` is dereferenced without a null check in the other methods, so it points to the
    // unnamed section from the start.
    current = &SYS::SectionSlot(sections, std::string_view());
}

SYS_FileOptionHandle::~SYS_FileOptionHandle()
{
    // Releasing a changed handle is enough to store it; for an unchanged one Save returns at once
    // without touching the disk.
    if (!Save())
        SYS_LOG_DEBUG(SYS::SysLogger(), "OptionHandle", "%s",
                      ">>> Brisk_ERROR: SYS_FileOptionHandle_Destruct() - Can't save file, so don't destruct SYS_Option.\n");
}

bool SYS_FileOptionHandle::SelectSection(const std::string& name, bool create)
{
    // On failure `current` and `currentName` stay as they were, so the handle remains on its
    // previous section. Creating a section does not set `modified`: it reaches the file only if
    // something else is changed too.
    const auto it = sections.find(name);
    if (it == sections.end() && !create)
        return false;
    current = it != sections.end() ? &it->second : &SYS::SectionSlot(sections, name);
    currentName = name;
    return true;
}

bool SYS_FileOptionHandle::HasKey(const std::string& key)
{
    return current->find(key) != current->end();
}

// `out` must match `type`, and `count` matters only for text and arrays. A missing key returns
// false with `out` untouched, which lets a caller fall back to a default.
bool SYS_FileOptionHandle::Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count)
{
    const auto it = current->find(key);
    if (it == current->end())
        return false;
    const std::pmr::string& text = it->second;
    switch (type) {
    case SYS_OPTION_INT8:
        if (LeadingIntegerAs(text.c_str(), *static_cast<int8_t*>(out)))
            return true;
        return RefuseOutOfRange(key, text.c_str());
    case SYS_OPTION_UINT8:
        if (LeadingIntegerAs(text.c_str(), *static_cast<uint8_t*>(out)))
            return true;
        return RefuseOutOfRange(key, text.c_str());
    case SYS_OPTION_INT16:
        if (LeadingIntegerAs(text.c_str(), *static_cast<int16_t*>(out)))
            return true;
        return RefuseOutOfRange(key, text.c_str());
    case SYS_OPTION_UINT16:
        if (LeadingIntegerAs(text.c_str(), *static_cast<uint16_t*>(out)))
            return true;
        return RefuseOutOfRange(key, text.c_str());
    // Unlike the smaller types, lexical_cast needs the whole text to be a number: "12abc" is
    // refused here but reads as 12 for an int16.
    case SYS_OPTION_INT32:
    case SYS_OPTION_UINT32:
        // This check has to precede the cast: lexical_cast would turn "-4294967295" into 1 without
        // an error.
        if (type == SYS_OPTION_UINT32 && BelowSavedForm(std::string_view(text.data(), text.size())))
            return RefuseOutOfRange(key, text.c_str());
        try {
            if (type == SYS_OPTION_INT32)
                *static_cast<int32_t*>(out) = boost::lexical_cast<int32_t>(text.data(), text.size());
            else
                *static_cast<uint32_t*>(out) = boost::lexical_cast<uint32_t>(text.data(), text.size());
            return true;
        } catch (const boost::bad_lexical_cast&) {
            SYS_LOG_ERROR(SYS::SysLogger(), "OptionHandle", "In config file %s, section '%s', key '%s' should be an integer, found '%s'",
                          path.c_str(), currentName.c_str(), key.c_str(), text.c_str());
            return false;
        }
    case SYS_OPTION_FLOAT: {
        float v = 0.f;
        // Scanning stops at the suffix that FormatFloat adds, so "1.5f" gives 1.5.
        if (std::sscanf(text.c_str(), "%g", &v) != 1)
            return false;
        *static_cast<float*>(out) = v;
        return true;
    }
    case SYS_OPTION_TEXT: {
        if (count == 0)
            return false;
        // One byte is kept for the terminator: "hello" read with a count of 4 gives "hel" and
        // still counts as read.
        const std::size_t n = std::min<std::size_t>(text.size(), count - 1);
        std::memcpy(out, text.data(), n);
        static_cast<char*>(out)[n] = '\0';
        return true;
    }
    default:
        break;
    }
    // Relies on the enum order: an array type numbered above SYS_OPTION_BYTE_ARRAY would be
    // refused here before reaching ParseArray.
    if (type > SYS_OPTION_BYTE_ARRAY)
        return false;
    if (ParseArray(type, text, out, count))
        return true;
    // Float and byte elements are not range checked, so a range message would be misleading for
    // them.
    if (type != SYS_OPTION_FLOAT_ARRAY && type != SYS_OPTION_BYTE_ARRAY)
        RefuseOutOfRange(key, text.c_str());
    return false;
}

// The result is false in every case, so that Read can log and fail in one return statement.
bool SYS_FileOptionHandle::RefuseOutOfRange(const std::string& key, const char* text) const
{
    SYS_LOG_ERROR(SYS::SysLogger(), "OptionHandle",
                  "In config file %s, section '%s', key '%s' is out of range for its type, found '%s'", path.c_str(),
                  currentName.c_str(), key.c_str(), text);
    return false;
}

bool SYS_FileOptionHandle::Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count)
{
    // An empty key would be written as a line the parser reads differently.
    if (key.empty())
        return false;
    std::pmr::string& value = SYS::ValueSlot(*current, key);
    value.clear();
    // Old and new values are not compared, so writing the same value again still causes a save.
    modified = true;
    std::string text;
    if (!FormatValue(type, data, count, text))
        return false;
    value.assign(text);
    return true;
}

// A section A holding x = 1 becomes "[A]", "x = 1" and a blank line, each ended by CR LF. The
// unnamed section has no header, so it has to come first in `sections`; after another header its
// entries would be read back as part of that section.
std::string SYS_FileOptionHandle::Serialize() const
{
    std::string text;
    for (const auto& section : sections) {
        if (!section.first.empty())
            text.append("[").append(section.first).append("]\r\n");
        if (section.second.empty())
            continue;
        for (const auto& entry : section.second) {
            text.append(entry.first).append(" = ");
            text += SYS::EscapeOptionValue(entry.second);
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

bool SYS_FileOptionHandle::Save()
{
    if (!modified)
        return true;
    // The whole text is built first so that a failed write is reported as one.
    if (!WriteContent(path, Serialize()))
        return false;
    // Cleared only after a successful write, so a failed save can be tried again, at the latest by
    // the destructor.
    modified = false;
    return true;
}

void SYS_FileOptionHandle::ListSections(std::set<std::string>& names)
{
    // Adds to the caller's set without clearing it, which lets a merged handle collect from its
    // members in turn. The unnamed section is listed as an empty string.
    for (const auto& section : sections)
        names.emplace(section.first);
}

void SYS_FileOptionHandle::ListKeys(std::set<std::string>& keys)
{
    for (const auto& entry : *current)
        keys.emplace(entry.first);
}

void SYS_FileOptionHandle::DeleteKey(const std::string& key)
{
    // A removal is a change like any other: it is saved on release.
    const auto it = current->find(key);
    if (it != current->end()) {
        current->erase(it);
        modified = true;
    }
}

// ---- SYS::MergedOptionHandle ---------------------------------------------------

namespace SYS {

MergedOptionHandle::~MergedOptionHandle()
{
    // The members are owned from Append or InsertFirst on; deleting a file member also saves its
    // changes.
    for (SYS_OptionHandle* member : members)
        delete member;
}

void MergedOptionHandle::Append(SYS_OptionHandle* member)
{
    members.push_back(member);
    // A new member can be read at once, before any SelectSection, from the section it currently
    // stands on. It ranks behind the earlier ones.
    selected.push_back(member);
}

void MergedOptionHandle::InsertFirst(SYS_OptionHandle* member)
{
    // `selected` is left alone, so the new member is not asked until the next SelectSection, which
    // then puts it ahead of the others.
    members.insert(members.begin(), member);
}

// Each member keeps its own current section, so all are told to switch. A member without the
// section still stands on its old one and must be left out of `selected`. If none has it, reads
// and writes fail until another section is selected. With `create`, the section is requested in
// every member, not just the first.
bool MergedOptionHandle::SelectSection(const std::string& name, bool create)
{
    selected.clear();
    for (SYS_OptionHandle* member : members)
        if (member->SelectSection(name, create))
            selected.push_back(member);
    return !selected.empty();
}

bool MergedOptionHandle::HasKey(const std::string& key)
{
    return std::any_of(selected.begin(), selected.end(), [&](SYS_OptionHandle* m) { return m->HasKey(key); });
}

bool MergedOptionHandle::Read(const std::string& key, SYS_Option_DataType type, void* out, unsigned count)
{
    // Member order is priority, and the search ends at the first success. A value that does not
    // fit also counts as failure: with 70000 in the first file and 80 in the second, a uint16 read
    // logs an error and gives 80.
    return std::any_of(selected.begin(), selected.end(),
                       [&](SYS_OptionHandle* m) { return m->Read(key, type, out, count); });
}

bool MergedOptionHandle::Write(const std::string& key, SYS_Option_DataType type, const void* data, unsigned count)
{
    // Only the first selected member that accepts the value is changed. If the main file lacks the
    // selected section, that is an included file.
    return std::any_of(selected.begin(), selected.end(),
                       [&](SYS_OptionHandle* m) { return m->Write(key, type, data, count); });
}

bool MergedOptionHandle::Save()
{
    bool first = true;
    bool result = true;
    // The loop goes on after a failure so that the other files are still saved; the return value
    // is the first member's alone.
    for (SYS_OptionHandle* member : members) {
        const bool saved = member->Save();
        if (first)
            result = saved;
        first = false;
    }
    return result;
}

void MergedOptionHandle::ListSections(std::set<std::string>& names)
{
    for (SYS_OptionHandle* member : members)
        member->ListSections(names);
}

void MergedOptionHandle::ListKeys(std::set<std::string>& keys)
{
    for (SYS_OptionHandle* member : selected)
        member->ListKeys(keys);
}

void MergedOptionHandle::DeleteKey(const std::string& key)
{
    // Removed from every selected member, since a copy left in a later one would show up in the
    // next Read.
    for (SYS_OptionHandle* member : selected)
        member->DeleteKey(key);
}

} // namespace SYS

// ---- handlers ------------------------------------------------------------------

SYS_OptionHandle* SYS_FileOptionHandler::Construct(const char* path, SYS_Option_AccessMode mode)
{
    return ConstructFile(path, mode);
}

// Read-only mode looks in the multi file system and returns null for a missing file. Read-write
// mode uses the disk, and a missing file gives an empty handle whose file is first written when a
// change is saved. The caller owns the result.
SYS_FileOptionHandle* SYS_FileOptionHandler::ConstructFile(const char* path, SYS_Option_AccessMode mode)
{
    if (!path)
        return nullptr;
    ContentState state = ContentState::Missing;
    auto handle = std::make_unique<SYS_FileOptionHandle>(path);
    SYS::OptionParseResult parsed;
    if (mode == SYS_OPTION_NEW) {
        // Writing the empty file now makes an unwritable path fail here instead of on release.
        if (!WriteContent(path, std::string()))
            return nullptr;
    } else if (mode == SYS_OPTION_READ_ONLY) {
        state = ReadAndParse(SYS::MultiFileSystem::Instance(), path, handle->GetSections(), parsed);
        if (state == ContentState::Missing)
            return nullptr;
    } else if (SYS_FileSystem* disk = SYS::GetDiskFileSystem()) {
        state = ReadAndParse(*disk, path, handle->GetSections(), parsed);
    } else {
        state = ContentState::Unreadable;
    }
    // An existing file that cannot be read is refused even in read-write mode:
    // taken as empty, it would be written over on release.
    bool readable = state != ContentState::Unreadable;
    if (state == ContentState::Read) {
        if (!parsed.ok) {
            SYS_LOG_WARN(SYS::SysLogger(), "OptionHandle", "SYS_Option: %s, line %u: %s", path, parsed.line, parsed.error.c_str());
            readable = false;
        } else if (SYS::ValuelessKeysSkipped* const skipped = SYS::ValuelessKeysSkipped::Current()) {
            for (const auto& [line, key] : skipped->GetNoted())
                SYS_LOG_WARN(SYS::SysLogger(), "OptionHandle", "SYS_Option: %s, key '%s' without a value before line %u, ignored",
                             path, key.c_str(), line);
            // A file of nothing else costs one more line.
            if (skipped->GetCount() > skipped->GetNoted().size())
                SYS_LOG_WARN(SYS::SysLogger(), "OptionHandle", "SYS_Option: %s: %zu more keys without a value, ignored",
                             path, skipped->GetCount() - skipped->GetNoted().size());
        }
        // Cleared after a failed parse as well, so that keys noted for this file are not reported
        // under the path of the next one.
        if (SYS::ValuelessKeysSkipped* const skipped = SYS::ValuelessKeysSkipped::Current())
            skipped->Clear();
        if (parsed.ok && parsed.cutValues > 0) {
            SYS_LOG_WARN(SYS::SysLogger(), "OptionHandle", "SYS_Option: %s: %u value(s) longer than %u bytes were cut", path,
                         parsed.cutValues, static_cast<unsigned>(SYS::kOptionValueLimit));
        }
    }
    if (!readable) {
        SYS_LOG_ERROR(SYS::SysLogger(), "OptionHandle", "SYS_Option: File %s could not be read", path);
        return nullptr;
    }
    // The handle starts on the unnamed section, so keys above the first header can be read without
    // selecting anything.
    handle->SelectSection(std::string(), mode != SYS_OPTION_READ_ONLY);
    return handle.release();
}

namespace SYS {

MergedOptionHandler::MergedOptionHandler(SYS_FileOptionHandler& fileHandler_) : fileHandler(fileHandler_)
{
}

SYS_OptionHandle* MergedOptionHandler::Construct(const char* path, SYS_Option_AccessMode mode)
{
    if (!path)
        return nullptr;
    // Holds the paths from the first file down to the one being opened, not all files opened so
    // far.
    std::vector<std::string> chain;
    return ConstructIncluding(path, mode, chain);
}

SYS_OptionHandle* MergedOptionHandler::ConstructIncluding(const std::string& path, SYS_Option_AccessMode mode,
                                                          std::vector<std::string>& chain)
{
    SYS_FileOptionHandle* file = fileHandler.ConstructFile(path.c_str(), mode);
    // A failed SelectSection leaves the file on its unnamed section, so it can be returned as it
    // is, without a merged handle around it.
    if (!file || !file->SelectSection("Include", false))
        return file;

    // The set sorts the keys, so includes rank by key text and not by their order in the file: key
    // "10" comes before "2". Only the values are used as file names.
    std::set<std::string> keys;
    file->ListKeys(keys);
    std::vector<std::string> includes;
    for (const std::string& key : keys) {
        char name[kOptionValueLimit + 1];
        if (file->Read(key, SYS_OPTION_TEXT, name, sizeof name))
            includes.emplace_back(name);
    }
    // Append marks the file as selected at once, so it has to be back on the unnamed section by
    // then.
    file->SelectSection(std::string(), false);

    auto merged = std::make_unique<MergedOptionHandle>();
    // Added first, so the including file's own values win over those of its includes.
    merged->Append(file);
    // Paths are compared as normalized text, so "a/../b.ini" and "b.ini" count as the same file.
    const std::string normal = boost::filesystem::path(path).lexically_normal().generic_string();
    chain.push_back(normal);
    // Relative includes start from the including file's directory: with directory "cfg",
    // "sub\net.ini" becomes "cfg/sub/net.ini".
    const boost::filesystem::path directory = boost::filesystem::path(SYS::MakePath(path)).parent_path();
    for (std::string name : includes) {
        std::replace(name.begin(), name.end(), '\\', '/');
        const boost::filesystem::path relative(name);
        const std::string included = (relative.is_absolute() ? relative : directory / relative).generic_string();
        const std::string includedNormal = boost::filesystem::path(included).lexically_normal().generic_string();
        // Only files still being opened are in `chain`, so two includes may both name a third
        // file; just loops are refused. The first file has depth 1, and one at depth 16 is still
        // opened but its own includes are ignored.
        if (chain.size() >= kMaxIncludeDepth
            || std::find(chain.begin(), chain.end(), includedNormal) != chain.end()) {
            SYS_LOG_ERROR(SYS::SysLogger(), "OptionHandle", "SYS_Option: File %s includes %s again, include ignored",
                          path.c_str(), included.c_str());
            continue;
        }
        // An include that cannot be opened is left out, and the rest of the configuration still
        // loads. It gets the same mode, so in read-write mode included files can be changed and
        // saved too.
        if (SYS_OptionHandle* member = ConstructIncluding(included, mode, chain))
            merged->Append(member);
    }
    // Taken off again so that a sibling include may name this file without being mistaken for a
    // loop.
    chain.pop_back();
    return merged.release();
}

namespace {

SYS_OptionHandler* globalHandler = nullptr;

} // namespace

SYS_OptionHandler& GetDefaultOptionHandler()
{
    // Built on the first call, the file handler first because the merging handler keeps a
    // reference to it; destruction runs in reverse order.
    static SYS_FileOptionHandler fileHandler;
    static MergedOptionHandler mergedHandler(fileHandler);
    return mergedHandler;
}

SYS_OptionHandler* GetOptionHandler()
{
    // Null stands for the default, so SetOptionHandler(nullptr) brings the default handler back.
    return globalHandler ? globalHandler : &GetDefaultOptionHandler();
}

void SetOptionHandler(SYS_OptionHandler* handler)
{
    // Only the pointer is kept: the handler stays the caller's and must outlive its use here.
    // Handles that already exist are not affected.
    globalHandler = handler;
}

} // namespace SYS
