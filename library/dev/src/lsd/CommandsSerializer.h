#pragma once

// Boost serialization of the bindings: include only where they are read or
// written.
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "library/dev/src/lsd/CustomCommands.h"

namespace LSD {

// The archive's "GameCommands" object when loading.
class CommandsSerializer
{
public:
    explicit CommandsSerializer(CommandBindings& commands) : commands(commands) {}

    template <class Archive>
    void serialize(Archive& archive, unsigned)
    {
        archive & boost::serialization::make_nvp("Commands", commands);
    }

private:
    CommandBindings& commands;
};

// The same object when saving.
class ConstCommandsSerializer
{
public:
    explicit ConstCommandsSerializer(const CommandBindings& commands) : commands(commands) {}

    template <class Archive>
    void serialize(Archive& archive, unsigned)
    {
        archive & boost::serialization::make_nvp("Commands", const_cast<CommandBindings&>(commands));
    }

private:
    const CommandBindings& commands;
};

} // namespace LSD
