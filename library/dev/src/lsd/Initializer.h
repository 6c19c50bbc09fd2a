/*
 * Declares the start-up components of the level library and the initializer that registers them.
 * The components are handed the running GameInitializer, from which they take directories and
 * server settings. Initializer owns one Parameters object, which the LSD component fills from the
 * command line.
 */
#pragma once

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/InitializableComponent.h"

namespace LSD {

class Parameters;

// Avatar dressing data.
class CosPlayInitializer : public GAF::InitializableComponent
{
public:
    const char* GetName() const override { return "CosPlay"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
    void Release() override;
};

// Physics definitions and the physics world.
class PhyInitializer : public GAF::InitializableComponent
{
public:
    const char* GetName() const override { return "PHY"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
    void Release() override;
};

// The level engine's options and services.
class LsdInitializer : public GAF::InitializableComponent
{
public:
    // Keeps a reference, not a copy: the parameters must outlive the component's use of them.
    explicit LsdInitializer(Parameters& parameters) : parameters(parameters) {}

    const char* GetName() const override { return "LSD"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
    void Release() override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

private:
    Parameters& parameters;
};

// Keeps no state; Initialize passes on the result of the registration, and Release is left to the
// base class.
class ElementDisplayInitializer : public GAF::InitializableComponent
{
public:
    const char* GetName() const override { return "ElementDisplay"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
};

// Base of every level-based module's initializer.
class Initializer : public GAF::GameInitializer
{
public:
    Initializer();
    ~Initializer() override;

    void RegisterComponents() override;
    void RegisterDirectories() override;
    // A copy the caller owns.
    virtual Parameters* CloneParameters() const;

    Parameters& GetParameters() const { return *parameters; }

private:
    // Owned: created by the constructor and deleted by the destructor, so GetParameters can
    // dereference it without a null check.
    Parameters* parameters;
};

} // namespace LSD
