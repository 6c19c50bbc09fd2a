// The player's "Commands.xml" is written by the game but lives on the
// player's disk: any bytes make Load return false or true without anything
// escaping, whatever counts the archive claims.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/lsd/CustomCommands.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("Commands.xml");
    const std::string& path = input.Write(data, size);
    LSDTest::TestLoaderInformation information;
    information.userDirectory = path.substr(0, path.rfind('/'));
    LSD::CustomCommands commands(information);
    commands.Load();
    for (const auto& entry : commands.GetCustomBindings())
        commands.SetKeys(entry.first, commands.GetKeys(entry.first));
    return 0;
}
