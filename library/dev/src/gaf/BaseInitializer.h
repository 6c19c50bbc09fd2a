#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAF {

// The process-wide switches: the launch pass phrase, message boxes, the
// collector, the remote Lua console and the flavors (extra search roots).
class BaseInitializer : public InitializableComponent
{
public:
    static const uint32_t kDefaultCommandServerPort = 1704;

    const char* GetName() const override { return "Base"; }
    // Adds the keys of [Flavors] as search roots.
    bool Initialize(GameInitializer& initializer) override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    // Throws std::runtime_error when the pass phrase is missing or wrong.
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    uint32_t GetCommandServerPort() const { return commandServerPort; }
    bool GetStartCommandServer() const { return startCommandServer; }
    bool GetIncrementalCollection() const { return incrementalCollection; }

    // With "gcstatistics": the collector's line for the period ending now,
    // headed by `what` ("[loading]"); the next period starts now.
    static void EndCollectorStatisticsPeriod(const char* what);

    // Whether `phrase` is the one the launcher passes (exact, case-sensitive).
    static bool IsExpectedPassPhrase(const std::string& phrase);

private:
    uint32_t commandServerPort = kDefaultCommandServerPort;
    bool startCommandServer = false;
    // On unless the collector is told otherwise (GC_DISABLE_INCREMENTAL):
    // whole collections stop every thread for tens of milliseconds.
    bool incrementalCollection = true;
};

} // namespace GAF
