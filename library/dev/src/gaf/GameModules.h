#pragma once

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/InitializerFactory.h"

// What the program's module factories share; the modules themselves are the
// program's.

namespace GAF {

// Window icon resource of every module.
constexpr uint16_t kGameIconResource = 101;
// The slower sports allow longer frames than the default.
constexpr int32_t kLongMaxFrameDuration = 250;

// Creates a module's initializer and applies the factory's settings to it.
template <class T>
class GameFactory : public InitializerFactory
{
public:
    explicit GameFactory(int32_t maxFrameDuration = 0, const char* ddeName = nullptr)
        : maxFrameDuration(maxFrameDuration), ddeName(ddeName)
    {
    }

    GameInitializer* Create() override;

private:
    int32_t maxFrameDuration;
    const char* ddeName;
};

// Sets the process-wide DDE application name of the window.
void SetWindowDdeApplicationName(const char* name);

template <class T>
GameInitializer* GameFactory<T>::Create()
{
    T* const initializer = new T;
    initializer->GetWindowIconComponent().SetIconResource(kGameIconResource);
    if (maxFrameDuration > 0)
        initializer->SetMaxFrameDuration(maxFrameDuration);
    if (ddeName)
        SetWindowDdeApplicationName(ddeName);
    return initializer;
}

} // namespace GAF
