// Command lines and service commands through the readers; nothing is started.
#include <cstddef>
#include <cstdint>
#include <string>

#include "escalon/src/Escalon.h"
#include "library/dev/src/sys/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Escalon::Command command;
    if (Escalon::ParseCommand(text, command))
        (void)SYS::SplitWindowsCommandLine(command.parameters);
    const Escalon::ServiceCommand service = Escalon::ParseServiceCommand(text);
    (void)Escalon::JoinCommandLine(service.arguments);
    bool hide = false;
    std::string directory;
    (void)Escalon::ParseOptions(text, hide, directory);
    (void)Escalon::MaskSecrets(text);
    return 0;
}
