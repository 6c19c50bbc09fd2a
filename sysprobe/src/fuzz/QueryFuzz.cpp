// Installer stacks through the exports over the management stand-in, and
// WQL texts through its reader. The first byte picks the export; the rest,
// cut at line ends, are the strings pushed (the first on top).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/nsis/PluginApi.h"
#include "platform/wmi/Wmi.h"

extern "C" {
void Request(void*, int, wchar_t*, NSIS::StackNode**, void*);
void RequestWhere(void*, int, wchar_t*, NSIS::StackNode**, void*);
void UserSID(void*, int, wchar_t*, NSIS::StackNode**, void*);
void FullOS(void*, int, wchar_t*, NSIS::StackNode**, void*);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    WMI::Query query;
    (void)WMI::ParseQuery(text, query);

    std::vector<std::string> strings;
    std::size_t at = 0;
    while (at <= text.size() && strings.size() < 6) {
        const std::size_t end = text.find('\n', at);
        strings.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    using Export = void (*)(void*, int, wchar_t*, NSIS::StackNode**, void*);
    const Export exports[] = {Request, RequestWhere, UserSID, FullOS};
    const int stringSize = data[0] % 2 ? 16 : 1024;
    NSIS::StackNode* top = nullptr;
    for (auto s = strings.rbegin(); s != strings.rend(); ++s)
        NSIS::PushString(&top, stringSize, NSIS::ToWide(*s));
    exports[(data[0] >> 1) % 4](nullptr, stringSize, nullptr, &top, nullptr);
    NSIS::FreeStack(&top);
    return 0;
}
