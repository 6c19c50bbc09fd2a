#pragma once

#include <string>
#include <utility>

#include "library/dev/src/snd/AbstractSound.h"

namespace GUI::Testing {

// A sound that only has a name: the window handler logs it, nothing plays.
// Made with new: sounds belong to the collector.
class NamedSound : public SND::AbstractSound
{
public:
    explicit NamedSound(std::string name) : name(std::move(name)) {}
    const std::string& GetName() const override { return name; }
    bool IsValid() const override { return true; }
    bool IsEmpty() const override { return false; }

private:
    std::string name;
};

} // namespace GUI::Testing
