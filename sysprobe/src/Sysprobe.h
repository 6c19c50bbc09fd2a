#pragma once

#include <string>

#include "platform/nsis/PluginApi.h"

// The installer plug-in's queries of the machine: each export pops its
// inputs from the installer's stack and leaves there its value and "ok", or
// an error text and "error".
namespace Sysprobe {

// Characters of the result and error texts and of a popped text, end included.
constexpr std::size_t kBufferSize = 1024;

// Every export first keeps the call's stack, string size and variables.
void SetCall(int stringSize, wchar_t* variables, NSIS::StackNode** stackTop);
std::wstring PopString();
void PushString(const std::wstring& text);

// One query of a property; true with the last instance's value in the
// result text, false with the error text (and " Error code = 0x...").
bool Query(const std::wstring& nameSpace, const std::wstring& className, const std::wstring& where,
           const std::wstring& property);
const wchar_t* GetResult();
const wchar_t* GetError();

// The text as a WQL string literal: in single quotes, with every quote and
// backslash escaped by a backslash.
std::wstring WqlStringLiteral(const std::wstring& text);

// The exports' bodies.
void Simple(const std::wstring& nameSpace, const std::wstring& className, const std::wstring& where,
            const std::wstring& property);
void Request();
void RequestWhere();
void FullOS();
void Resolution();
void FullSQLVersion();
void ShortUserName();
void UserSID();

} // namespace Sysprobe
