#pragma once

#include <map>
#include <memory>
#include <string>

#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/Singleton.h"

namespace GAF {

class GameInitializer;
class InitializerFactory;

// Owns the life of the game initializers: picks the first one, switches
// between them between two frames and ends the program.
class Starter : public SYS::Singleton<Starter>
{
public:
    static Starter& Instance() { return *GetInstance(); }

    // The first factory registered becomes the pending one.
    void RegisterInitializerFactory(const std::string& name, InitializerFactory* factory);
    void SetNextInitializer(const std::string& name);
    bool HasInitializerFactory(const std::string& name) const;
    const std::string& GetNextInitializer() const { return nextInitializer; }
    void SwitchInitializerIfNeeded();
    // Installs the loop callbacks and runs the loop handler.
    void Start();

    void PrepareFirstInitializer();
    void SelectStartGame();

    GameInitializer* GetCurrentInitializer() const { return currentInitializer.get(); }
    SYS_Option& GetOptions() { return options; }
    bool HasOptions() const { return hasOptions; }

private:
    friend class SYS::Singleton<Starter>;
    Starter();
    ~Starter() override;

    std::unique_ptr<GameInitializer> currentInitializer;
    std::map<std::string, InitializerFactory*> factories;
    std::string nextInitializer;
    SYS_Option options;
    bool hasOptions = false;
};

// The loop handler's callbacks.
bool Init();
void Loop();
[[noreturn]] void Exit();
// Logs "Exiting with code %d", then ends the process at once.
[[noreturn]] void FastExit(int code);

// The switch's core step, run for the new initializer: releases the old one,
// collects, moves to the data directory and starts the new one.
bool ReplaceOtherInitializer(GameInitializer& newInitializer, std::unique_ptr<GameInitializer> old,
                             const std::string& dataDirectory);

// Tears the engine down the way the program's exit does, without ending the
// process: every component's OnExit, the current state's Stop, deletion.
void ShutDownGameEngine(bool callOnExit);

} // namespace GAF
