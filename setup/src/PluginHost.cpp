// Loads an installer plug-in, pushes the arguments (the first ends on top),
// calls one export and prints the stack from the top, a line a string.
//   nsis-plugin-host [--string-size N] <plug-in> <export> [argument...]
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nsis/PluginApi.h"
#include "library/dev/src/sys/CommandLine.h"

const char* const kUsage = "usage: nsis-plugin-host [--string-size N] <plug-in> <export> [argument...]\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    int stringSize = 1024;
    int first = 1;
    // With the option present, the plug-in path moves from argv[1] to argv[3]; argc > 2 guarantees
    // that argv[2] exists.
    if (argc > 2 && std::strcmp(argv[1], "--string-size") == 0) {
        stringSize = std::atoi(argv[2]);
        first = 3;
    }
    // Both the plug-in and the export must remain after the option. atoi gives 0 for text without
    // a number, so the lower bound rejects that too.
    if (argc - first < 2 || stringSize < 1 || stringSize > 1 << 20) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // RTLD_NOW makes unresolved functions fail here, with a dlerror message, rather than during
    // the call.
    void* plugin = ::dlopen(argv[first], RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "Cannot load %s: %s\n", argv[first], ::dlerror());
        return 1;
    }
    auto function = reinterpret_cast<NSIS::PluginFunction>(::dlsym(plugin, argv[first + 1]));
    if (!function) {
        std::fprintf(stderr, "%s has no export %s\n", argv[first], argv[first + 1]);
        ::dlclose(plugin);
        return 1;
    }
    NSIS::StackNode* top = nullptr;
    // Pushing runs backwards: for a b c it pushes c, b, a. Without arguments top stays null.
    for (int i = argc - 1; i >= first + 2; --i)
        NSIS::PushString(&top, stringSize, NSIS::ToWide(argv[i]));
    // Widening before the multiplication keeps it out of int; the default 1024 gives 25600 zeroed
    // characters.
    std::vector<wchar_t> variables(static_cast<std::size_t>(stringSize) * 25, L'\0');
    // The export receives the address of top, so what it pops or pushes decides what gets printed
    // below.
    function(nullptr, stringSize, variables.data(), &top, nullptr);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(stringSize) + 1);
    while (top) {
        NSIS::PopString(&top, buffer.data(), buffer.size());
        std::printf("%s\n", NSIS::ToUtf8(buffer.data()).c_str());
    }
    ::dlclose(plugin);
    return 0;
}
