#pragma once

#include <string>

#include "gaf/InitializableComponent.h"

namespace GAF {

// The quality-assurance component (crash dumps, bug reports); holds its place
// in the start order until the crash handler is built. Keeps the title the
// initializer had when the component was registered.
class QalInitializer : public InitializableComponent
{
public:
    explicit QalInitializer(const std::string& applicationTitle) : applicationTitle(applicationTitle) {}
    const char* GetName() const override { return "QAL"; }

    const std::string& GetApplicationTitle() const { return applicationTitle; }

private:
    std::string applicationTitle;
};

} // namespace GAF
