// UTF-8 arrives from files, XML values, Lua strings and the network.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Unicode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Log::GetLogger("Quarrow.SYS.Unicode")->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace U = SYS::Unicode;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::u16string wide;
    const bool valid = U::Utf8ToWide(bytes, wide);
    std::string latin1;
    U::Utf8ToLatin1(bytes, latin1);
    if (valid) {
        // Valid UTF-8 survives the round trip and gives one Latin-1 byte per character.
        if (U::ToUtf8(wide) != bytes)
            __builtin_trap();
        if (latin1.size() > wide.size() || (size && latin1.empty()))
            __builtin_trap();
    } else if (!wide.empty() || !latin1.empty()) {
        __builtin_trap();
    }

    std::u16string either;
    U::Utf8OrLatin1ToWide(bytes, either);
    if (!valid && either.size() != size)
        __builtin_trap();

    std::string ansi;
    U::Utf8ToAnsi(bytes, ansi);
    U::AnsiToUtf8(bytes, ansi);

    // The same bytes taken as UTF-16 units, unpaired surrogates included.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    std::string narrow;
    U::ToUtf8(units, narrow);
    std::u16string back;
    if (!U::Utf8ToWide(narrow, back))
        __builtin_trap();
    U::WideToAnsi(units, ansi);
    for (const char16_t unit : units)
        U::GetScriptClass(unit);
    return 0;
}
