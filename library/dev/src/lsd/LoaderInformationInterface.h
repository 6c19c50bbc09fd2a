#pragma once

#include <map>
#include <string>

namespace LuaPlus { class LuaState; }

namespace LSD {

class Factory;
class Parameters;

// What loaders see of the running engine.
class LoaderInformationInterface
{
public:
    using DataRoots = std::map<std::string, std::string>;

    virtual ~LoaderInformationInterface() = default;
    virtual Factory* GetFactory() = 0;
    // Named data roots: "Levels", "Models", "Commands", "Interface", ...
    virtual const DataRoots& GetDataRoots() const = 0;
    virtual const std::string& GetUserDirectory() const = 0;
    virtual LuaPlus::LuaState* GetLuaState() = 0;
    virtual Parameters& GetParameters() = 0;
    virtual const Parameters& GetParameters() const = 0;

    // The root of that name, empty when it is not registered.
    std::string GetDataRoot(const std::string& name) const
    {
        const auto found = GetDataRoots().find(name);
        return found == GetDataRoots().end() ? std::string() : found->second;
    }
};

} // namespace LSD
