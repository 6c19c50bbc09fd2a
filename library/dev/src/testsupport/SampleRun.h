#pragma once

#include <string>

#include "library/dev/src/testsupport/ToolRun.h"

namespace TST {

// The ceiling on a headless sample run: generous, for sanitized clients on a
// loaded machine. The sample's script waits for its events, not for this.
constexpr int kSampleRunCeilingSeconds = 280;

// Runs the built client headless with --nomenu on the sample of `game` in
// `deliverable`, its home in `home`; standard error joins the output.
inline CommandRun RunHeadlessSample(const std::string& deliverable, const std::string& client,
                                    const std::string& passphrase, const std::string& game, const std::string& home)
{
    return RunCommand("cd '" + deliverable + "' && env HOME='" + home + "' XDG_RUNTIME_DIR='" + home +
                      "' XDG_DATA_HOME='" + home + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy Brisk_START_GAME=" +
                      game + " timeout " + std::to_string(kSampleRunCeilingSeconds) + " '" + client +
                      "' '--passphrase=" + passphrase + "' --nomenu 2>&1");
}

// For a run the ceiling stopped, what its script was waiting for (its last
// "sample: waiting for ..." line); "" for a run that ended by itself.
inline std::string SampleTimeOut(const CommandRun& run)
{
    if (run.status != 124)
        return "";
    static const std::string mark = "sample: waiting for ";
    const std::size_t at = run.output.rfind(mark);
    const std::string what = at == std::string::npos
                                 ? std::string("the client to run its sample script")
                                 : run.output.substr(at + mark.size(), run.output.find('\n', at) - at - mark.size());
    return "timed out after " + std::to_string(kSampleRunCeilingSeconds) + " s waiting for " + what;
}

} // namespace TST
