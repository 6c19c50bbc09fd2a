#pragma once

#include <cstdint>

namespace boost { namespace program_options {
class options_description;
class variables_map;
} } // namespace boost::program_options

namespace GAF {

class GameEngine;
class GameInitializer;

// One layer of the client brought up by a game initializer. Components start
// in ascending priority (equal priorities in registration order) and are
// released in reverse.
class InitializableComponent
{
public:
    static const uint32_t kDefaultPriority = 100;

    explicit InitializableComponent(uint32_t priority = kDefaultPriority) : priority(priority) {}
    virtual ~InitializableComponent() = default;
    InitializableComponent(const InitializableComponent&) = delete;
    InitializableComponent& operator=(const InitializableComponent&) = delete;

    virtual const char* GetName() const = 0;
    virtual bool Initialize(GameInitializer& initializer);
    virtual void Release() {}
    virtual void DeclareCommandLineOptions(boost::program_options::options_description& description);
    // Called just before Initialize.
    virtual void ReadCommandLineOptions(const boost::program_options::variables_map& variables);
    virtual void AttachToGameEngine(GameEngine& engine);

    uint32_t GetPriority() const { return priority; }
    void SetPriority(uint32_t value) { priority = value; }

private:
    uint32_t priority;
};

} // namespace GAF
