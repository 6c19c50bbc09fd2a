#pragma once
// A race sample on a real X display: the built client runs the module's race
// with its automatic driver (and, when asked, the time trial after it); the
// sample writes its state and the competitors' and the track's points
// projected to the window into a file (Brisk_SAMPLE_STATE); a capture taken
// during the race is read at those points.
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ScreenCheck.h"
#include "library/dev/src/testsupport/WaitUntil.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace TST {

using ColourTest = std::function<bool(const Rgb&)>;

inline bool Leads(const Rgb& p, char channel)
{
    const int c = channel == 'r' ? p.r : channel == 'g' ? p.g : p.b;
    const int o1 = channel == 'r' ? p.g : p.r;
    const int o2 = channel == 'b' ? p.g : p.b;
    return c >= 64 && c >= o1 + 48 && c >= o2 + 48;
}

// The race's state file: "key rest" lines, competitors as "competitor NAME".
struct RaceState
{
    std::map<std::string, std::string> lines;
    bool Read(const std::string& path)
    {
        lines.clear();
        std::istringstream in(ReadWholeFile(path));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string key, name;
            words >> key;
            if (key == "competitor") {
                words >> name;
                key += " " + name;
            }
            std::string rest;
            std::getline(words, rest);
            lines[key] = rest.empty() ? rest : rest.substr(1);
        }
        return !lines.empty();
    }
    std::string Get(const std::string& key) const
    {
        const auto found = lines.find(key);
        return found == lines.end() ? std::string() : found->second;
    }
    // The projected point of a competitor or of "track"; false when absent.
    bool Point(const std::string& key, int& x, int& y) const
    {
        std::istringstream in(Get(key));
        return static_cast<bool>(in >> x >> y);
    }
};

// Whether a pixel within `radius` of (x, y) passes `test`: the capture and
// the state written just before it may be a few steps apart.
inline bool AnyPixelNear(const std::string& png, int x, int y, int radius, const ColourTest& test)
{
    const int size = 2 * radius + 1;
    const std::string text = RunCommand("convert '" + png + "' -crop " + std::to_string(size) + "x" +
                                        std::to_string(size) + "+" + std::to_string(x - radius) + "+" +
                                        std::to_string(y - radius) + " +repage -depth 8 txt:- 2>/dev/null")
                                 .output;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t open = line.find('(');
        if (line.empty() || line[0] == '#' || open == std::string::npos)
            continue;
        Rgb p;
        if (std::sscanf(line.c_str() + open, "(%d,%d,%d", &p.r, &p.g, &p.b) == 3 && test(p))
            return true;
    }
    return false;
}

inline std::string Describe(const std::string& png, int x, int y)
{
    const Rgb p = PixelAt(png, x, y);
    return std::to_string(x) + "," + std::to_string(y) + " is (" + std::to_string(p.r) + "," + std::to_string(p.g) +
           "," + std::to_string(p.b) + ")";
}

// The race's options for the sample run the test starts next.
inline void SetRaceOptions(const std::string& dir, bool timeTrial)
{
    ::setenv("Brisk_SAMPLE_AUTORACE", "1", 1);
    ::setenv("Brisk_SAMPLE_STATE", (dir + "/state").c_str(), 1);
    ::setenv("Brisk_SAMPLE_WIDTH", "640", 1);
    ::setenv("Brisk_SAMPLE_HEIGHT", "480", 1);
    if (timeTrial)
        ::setenv("Brisk_SAMPLE_TIMETRIAL", "1", 1);
    else
        ::unsetenv("Brisk_SAMPLE_TIMETRIAL");
}

// The first shown window whose title begins with `prefix`.
inline std::string FindShownWindowBeginning(const std::string& prefix)
{
    const std::string found =
        RunCommand("xdotool search --onlyvisible --name '^" + prefix + "' 2>/dev/null | head -1").output;
    return found.substr(0, found.find('\n'));
}

// What a race sample shows: its competitors' colours at their projected
// points, the track's at its point; in a time trial, the capture waits until
// the first two competitors (the player and the ghost) have parted on screen.
struct RaceLook
{
    std::string game, windowTitle, mode;
    std::vector<std::pair<std::string, ColourTest>> competitors;
    ColourTest track;
    int partedPixels = 0;
};

// Runs the sample, looks at the race, lets the run end; `pid` is the run's.
inline void CheckRaceOnScreen(const RaceLook& look, const std::string& deliverable, const std::string& client,
                              const std::string& passphrase, const std::string& dir, int& pid,
                              std::string& log)
{
    SetRaceOptions(dir, look.mode == "time trial");
    pid = StartHeldSample(deliverable, client, passphrase, look.game, dir);
    ASSERT_GT(pid, 0);
    log = dir + "/client.log";
    const std::string statePath = dir + "/state";
    RaceState state;
    const auto racing = [&] {
        if (!state.Read(statePath) || state.Get("mode") != look.mode || state.Get("state") != "Racing")
            return false;
        if (look.partedPixels > 0 && look.competitors.size() >= 2) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!state.Point("competitor " + look.competitors[0].first, x0, y0) ||
                !state.Point("competitor " + look.competitors[1].first, x1, y1))
                return false;
            return std::abs(x1 - x0) >= look.partedPixels;
        }
        return std::atoi(state.Get("step").c_str()) >= 100;
    };
    ASSERT_TRUE(WaitUntil([&] { return racing() || FileExists(dir + "/status"); }, kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the " << look.mode << " to run\n" << ReadWholeFile(log);
    ASSERT_FALSE(FileExists(dir + "/status")) << "the run ended before the race\n" << ReadWholeFile(log);
    std::string id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = FindShownWindowBeginning(look.windowTitle)).empty(); }, 60000))
        << "timed out waiting for a shown window named " << look.windowTitle;
    EXPECT_EQ(state.Get("camera"), "RaceView");

    // Each capture is read at the points of the state written just before
    // it, while the race still runs.
    const std::string png = dir + "/race.png";
    std::string seen;
    const auto shown = [&] {
        RaceState before = state;
        if (!state.Read(statePath) || !racing())
            state = before;
        seen.clear();
        int x = 0, y = 0;
        bool all = state.Point("track", x, y) && AnyPixelNear(png, x, y, 2, look.track);
        if (!all)
            seen += " track at " + Describe(png, x, y);
        for (const auto& [name, test] : look.competitors) {
            if (!state.Point("competitor " + name, x, y) || !AnyPixelNear(png, x, y, 6, test)) {
                all = false;
                seen += " " + name + " at " + Describe(png, x, y);
            }
        }
        return all;
    };
    EXPECT_TRUE(WaitForCapture(id, png, shown, 120000))
        << "timed out waiting for the track and the competitors at their projected points:" << seen << "\n"
        << ReadWholeFile(statePath);

    ASSERT_TRUE(WaitUntil([&] { return FileExists(dir + "/court") || FileExists(dir + "/status"); },
                          kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the race's result\n" << ReadWholeFile(log);
    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(WaitUntil([&] { return FileExists(dir + "/status"); }, 120000))
        << "timed out waiting for the client to exit\n" << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(dir + "/status"), "0\n") << ReadWholeFile(log);
}

} // namespace TST
