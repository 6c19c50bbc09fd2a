// Element definitions (".def") come with the game's data and with dynamic
// content: any bytes load, are refused or register what they can, and never
// crash; every registered definition answers its model and Lua table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/Parameters.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/xml/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.def");
    static const bool started = XML::Initialize();
    if (!started)
        return 0;
    const std::string& path = input.Write(data, size);
    LSDTest::TestLoaderInformation information;
    information.state = LuaPlus::LuaState::Create(false);
    {
        LSD::EltDefManager registry(information, nullptr, nullptr);
        LSD::DefinitionXmlLoader loader(&information, nullptr, nullptr);
        if (LSD::EltDef_ABC* const last = LSD::LoadDefinitionFile(loader, registry, path, false)) {
            const std::unique_ptr<LSD::AbstractModel> model(last->CreateModel());
            (void)last->GetLuaTable().IsTable();
        }
        LSD::LoadDefinitionFile(loader, registry, path, false);
    }
    LuaPlus::LuaState::Destroy(information.state);
    return 0;
}
