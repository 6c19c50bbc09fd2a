// The player's "Commands.xml" is written by the game but lives on the
// player's disk: any bytes make Load return false or true without anything
// escaping, whatever counts the archive claims.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lsd/CustomCommands.h"
#include "lsd/LoaderInformationInterface.h"
#include "lsd/Parameters.h"
#include "testsupport/FuzzInputFile.h"

namespace {

class BindingsInformation : public LSD::LoaderInformationInterface
{
public:
    LSD::Factory* GetFactory() override { return nullptr; }
    const DataRoots& GetDataRoots() const override { return roots; }
    const std::string& GetUserDirectory() const override { return user; }
    LuaPlus::LuaState* GetLuaState() override { return nullptr; }
    LSD::Parameters& GetParameters() override { return parameters; }
    const LSD::Parameters& GetParameters() const override { return parameters; }

    DataRoots roots;
    std::string user;
    LSD::Parameters parameters;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TST::FuzzInputFile input("Commands.xml");
    const std::string& path = input.Write(data, size);
    BindingsInformation information;
    information.user = path.substr(0, path.rfind('/'));
    LSD::CustomCommands commands(information);
    commands.Load();
    for (const auto& entry : commands.GetCustomBindings())
        commands.SetKeys(entry.first, commands.GetKeys(entry.first));
    return 0;
}
