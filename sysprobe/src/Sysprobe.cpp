/*
 * Answers requests of an NSIS installer script by reading WMI properties and pushing the outcome
 * as text onto the script's stack. The request functions pop any arguments they take, run one or
 * more queries and push the value or error text first and "ok" or "error" last, so the script pops
 * the status first. SetCall must supply the stack before any of them runs. The result and error
 * buffers are shared by the whole file, and each query overwrites the result, so answers made of
 * several parts copy it out in between.
 */
#include "sysprobe/src/Sysprobe.h"

#include <cwchar>
#include <memory>
#include <vector>

#include "platform/wmi/Wmi.h"

namespace Sysprobe {

namespace {

// Context of the current call. The pointers belong to the caller; nothing here frees them.
struct CallState
{
    int stringSize = 1024;
    wchar_t* variables = nullptr;
    NSIS::StackNode** stackTop = nullptr;
};

CallState call;
wchar_t resultBuffer[kBufferSize];
wchar_t errorBuffer[kBufferSize];

const wchar_t kSqlNamespace[] = L"Microsoft\\SqlServer\\ComputerManagement";
const wchar_t kSqlClass[] = L"SqlServiceAdvancedProperty";
const wchar_t kSqlProperty[] = L"PropertyStrValue";

// Cuts the text to kBufferSize - 1 characters to leave room for the terminator; buffer must hold
// kBufferSize characters.
void Store(wchar_t* buffer, const std::wstring& text)
{
    const std::size_t length = std::min(text.size(), kBufferSize - 1);
    std::wmemcpy(buffer, text.data(), length);
    buffer[length] = L'\0';
}

// Appends the code in hexadecimal, so 26 reads "Error code = 0x1A". It returns false so that Query
// can fail in a single statement.
bool Fail(const wchar_t* text, uint32_t code)
{
    wchar_t line[kBufferSize];
    std::swprintf(line, kBufferSize, L"%ls Error code = 0x%X", text, static_cast<unsigned>(code));
    Store(errorBuffer, line);
    return false;
}

std::wstring Converted(const WMI::Value& value)
{
    wchar_t number[64];
    switch (value.type) {
    case WMI::Value::kEmpty:
    case WMI::Value::kNull:
        // Null becomes empty text, which callers such as Resolution and FullOS take as "no value".
        return std::wstring();
    case WMI::Value::kInt16:
    case WMI::Value::kInt32:
        std::swprintf(number, 64, L"%i", static_cast<int>(value.number));
        return number;
    case WMI::Value::kText:
        return NSIS::ToWide(value.text);
    case WMI::Value::kBoolean:
        return value.number ? L"TRUE" : L"FALSE";
    case WMI::Value::kUInt8:
    case WMI::Value::kUInt16:
    case WMI::Value::kUInt32:
        std::swprintf(number, 64, L"%u", static_cast<unsigned>(value.number));
        return number;
    // An unexpected type produces a marker text, not a failure, so the script still receives "ok"
    // with it.
    default:
        std::swprintf(number, 64, L"UNHANDLED VARIANT TYPE (%i)", static_cast<int>(value.type));
        return number;
    }
}

// Reads the shared buffers, so it must run before another Query changes them.
void Answer(bool ok)
{
    PushString(ok ? GetResult() : GetError());
    PushString(ok ? L"ok" : L"error");
}

// For texts put together by the caller, when the result buffer holds at most one part of the
// answer.
void AnswerText(const std::wstring& text)
{
    PushString(text);
    PushString(L"ok");
}

} // namespace

void SetCall(int stringSize, wchar_t* variables, NSIS::StackNode** stackTop)
{
    call.stringSize = stringSize;
    call.variables = variables;
    call.stackTop = stackTop;
}

std::wstring PopString()
{
    wchar_t buffer[kBufferSize];
    NSIS::PopString(call.stackTop, buffer, kBufferSize);
    return buffer;
}

void PushString(const std::wstring& text)
{
    NSIS::PushString(call.stackTop, call.stringSize, text);
}

// Selects from the class in ROOT\nameSpace and keeps one property. The where text is appended as
// written, so values inside it must already be quoted. When several objects match, the last one's
// value remains; when none does, the result is empty and the call still succeeds.
bool Query(const std::wstring& nameSpace, const std::wstring& className, const std::wstring& where,
           const std::wstring& property)
{
    // Cleared first, so that a failure or an empty answer cannot show the value of an earlier
    // query.
    resultBuffer[0] = L'\0';
    std::unique_ptr<WMI::Services> services;
    const uint32_t connected = WMI::ConnectServer("ROOT\\" + NSIS::ToUtf8(nameSpace), services);
    if (connected != WMI::kOk)
        return Fail(L"Could not connect.", connected);
    std::wstring text = L"SELECT * FROM " + className;
    if (!where.empty())
        text += L" WHERE " + where;
    std::vector<WMI::Object> objects;
    const uint32_t queried = services->ExecQuery("WQL", NSIS::ToUtf8(text), objects);
    if (queried != WMI::kOk)
        return Fail(L"Query failed.", queried);
    const std::string name = NSIS::ToUtf8(property);
    for (const WMI::Object& object : objects) {
        WMI::Value value;
        const uint32_t read = object.Get(name, value);
        if (read != WMI::kOk)
            return Fail(L"Unable to find requested value.", read);
        Store(resultBuffer, Converted(value));
    }
    return true;
}

const wchar_t* GetResult()
{
    return resultBuffer;
}

const wchar_t* GetError()
{
    return errorBuffer;
}

// Puts a backslash before quotes and backslashes: O'Neil becomes 'O\'Neil'. Without it the inner
// quote would end the literal early.
std::wstring WqlStringLiteral(const std::wstring& text)
{
    std::wstring literal = L"'";
    for (const wchar_t c : text) {
        if (c == L'\'' || c == L'\\')
            literal += L'\\';
        literal += c;
    }
    return literal + L"'";
}

void Simple(const std::wstring& nameSpace, const std::wstring& className, const std::wstring& where,
            const std::wstring& property)
{
    Answer(Query(nameSpace, className, where, property));
}

void Request()
{
    // The order of the pops is the script's calling convention: the namespace is on top of the
    // stack, then the class, then the property.
    const std::wstring nameSpace = PopString();
    const std::wstring className = PopString();
    const std::wstring property = PopString();
    Simple(nameSpace, className, L"", property);
}

void RequestWhere()
{
    const std::wstring nameSpace = PopString();
    const std::wstring className = PopString();
    const std::wstring property = PopString();
    // The condition lies deepest, below the three arguments that Request also takes.
    const std::wstring where = PopString();
    Simple(nameSpace, className, where, property);
}

void FullOS()
{
    std::wstring values[4];
    const wchar_t* properties[4] = {L"Caption", L"Version", L"ServicePackMajorVersion", L"ServicePackMinorVersion"};
    for (int i = 0; i < 4; ++i) {
        if (!Query(L"CIMV2", L"Win32_OperatingSystem", L"", properties[i])) {
            Answer(false);
            return;
        }
        // Copied at once, because the next round's Query clears the buffer.
        values[i] = GetResult();
    }
    std::wstring text = values[0] + L" version : " + values[1];
    // Major 1 and minor 0 give " service pack : 1.0", and an empty minor also reads ".0". Without
    // a major number the whole part is left out.
    if (!values[2].empty())
        text += L" service pack : " + values[2] + (values[3].empty() ? L".0" : L"." + values[3]);
    AnswerText(text);
}

void Resolution()
{
    if (!Query(L"CIMV2", L"Win32_DesktopMonitor", L"", L"ScreenWidth")) {
        Answer(false);
        return;
    }
    const std::wstring width = GetResult();
    // The query worked but gave no width, so the answer is "Unknown" with status "ok", and the
    // height is not asked for.
    if (width.empty()) {
        AnswerText(L"Unknown");
        return;
    }
    if (!Query(L"CIMV2", L"Win32_DesktopMonitor", L"", L"ScreenHeight")) {
        Answer(false);
        return;
    }
    AnswerText(width + L"x" + GetResult());
}

void FullSQLVersion()
{
    if (!Query(kSqlNamespace, kSqlClass, L"SQLServiceType = 1 AND PropertyName = 'VERSION'", kSqlProperty)) {
        Answer(false);
        return;
    }
    std::wstring text = std::wstring(L"SQL version : ") + GetResult();
    // Level and edition are optional: if the query fails or the value is empty, the part is
    // dropped and the answer stays "ok". The buffer is tested after Query in the same condition,
    // so it holds the new value.
    if (Query(kSqlNamespace, kSqlClass, L"SQLServiceType = 1 AND PropertyName = 'SPLEVEL'", kSqlProperty) &&
        *GetResult())
        text += std::wstring(L" Level : ") + GetResult();
    if (Query(kSqlNamespace, kSqlClass, L"SQLServiceType = 1 AND PropertyName = 'SKUNAME'", kSqlProperty) &&
        *GetResult())
        text += std::wstring(L" Edition : ") + GetResult();
    AnswerText(text);
}

void ShortUserName()
{
    if (!Query(L"CIMV2", L"Win32_ComputerSystem", L"", L"UserName")) {
        Answer(false);
        return;
    }
    const std::wstring name = GetResult();
    const std::size_t slash = name.find(L'\\');
    AnswerText(slash == std::wstring::npos ? std::wstring() : name.substr(slash + 1));
}

void UserSID()
{
    // The name comes from the script, so it is escaped and quoted before it enters the condition.
    const std::wstring name = PopString();
    Simple(L"CIMV2", L"Win32_UserAccount", L"Name = " + WqlStringLiteral(name), L"SID");
}

} // namespace Sysprobe
