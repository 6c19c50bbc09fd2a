#pragma once

namespace GAF {

class GameInitializer;

// Creates the initializer of one game module; registered by name with the starter.
class InitializerFactory
{
public:
    virtual ~InitializerFactory() = default;
    // The caller owns the new initializer.
    virtual GameInitializer* Create() = 0;
};

} // namespace GAF
