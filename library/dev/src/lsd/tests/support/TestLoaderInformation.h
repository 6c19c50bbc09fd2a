#pragma once

#include <string>

#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/Parameters.h"

namespace LSDTest {

// Data roots, user directory and Lua state as a test sets them.
class TestLoaderInformation : public LSD::LoaderInformationInterface
{
public:
    LSD::Factory* GetFactory() override { return factory; }
    const DataRoots& GetDataRoots() const override { return roots; }
    const std::string& GetUserDirectory() const override { return userDirectory; }
    LuaPlus::LuaState* GetLuaState() override { return state; }
    LSD::Parameters& GetParameters() override { return parameters; }
    const LSD::Parameters& GetParameters() const override { return parameters; }

    DataRoots roots;
    std::string userDirectory;
    LuaPlus::LuaState* state = nullptr;
    LSD::Parameters parameters;
    LSD::Factory* factory = nullptr;
};

} // namespace LSDTest
