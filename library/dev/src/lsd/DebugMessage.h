#pragma once

#include <string>

namespace LSD {

// Where the engine reports its debug messages: a line, a line at a place, and
// named values.
class DebugMessageInterface
{
public:
    virtual ~DebugMessageInterface() = default;
    virtual void Print(const std::string& text) = 0;
    virtual void PrintAt(int line, const std::string& text) = 0;
    virtual void SetValue(const std::string& name, const std::string& value) = 0;
    virtual void SetValue(const std::string& name, float value) = 0;
};

// The sink level-based engines install unless told otherwise: it drops
// everything.
class EngineDebugMessage : public DebugMessageInterface
{
public:
    void Print(const std::string& text) override;
    void PrintAt(int line, const std::string& text) override;
    void SetValue(const std::string& name, const std::string& value) override;
    void SetValue(const std::string& name, float value) override;
};

} // namespace LSD
