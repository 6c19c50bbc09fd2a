#pragma once

// The ball sports' sample match on a real X display: the built client plays
// it offline in a 640x480 window, every player driven by its statechart. The
// players stand at their places and the ball lies on the centre spot until
// the test has looked (the file "go"); the match then runs to its first
// score. The captures must show the court, the four players and the ball at
// the screen points their positions project to through the court's camera,
// and the score text; after the score its pixels must change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ScreenCheck.h"
#include "testsupport/ToolRun.h"
#include "testsupport/WaitUntil.h"

namespace Zandor::Testing {

struct Placed
{
    std::string name;
    double x = 0, y = 0, z = 0;
};

// The lines "name x y z" the sample wrote.
inline std::vector<Placed> ReadPlaces(const std::string& path)
{
    std::vector<Placed> places;
    std::ifstream in(path);
    Placed p;
    while (in >> p.name >> p.x >> p.y >> p.z)
        places.push_back(p);
    return places;
}

// The courts' camera (Levels/Court.cam): 1000 back and 100 up, looking along
// +z with a vertical field of 60 degrees, in a 640x480 window; +x is on the
// left of the screen.
inline void Project(const Placed& p, int& sx, int& sy)
{
    const double f = 240.0 / std::tan(30.0 * M_PI / 180.0);
    const double depth = p.z + 1000.0;
    sx = static_cast<int>(std::lround(320.0 - f * p.x / depth));
    sy = static_cast<int>(std::lround(240.0 - f * (p.y - 100.0) / depth));
}

// The players' boxes are red, the ball's lit lighter, the floor green.
inline bool IsBox(const TST::Rgb& c)
{
    return c.r >= 96 && c.r >= c.g + 32 && c.r >= c.b + 32;
}

// A digest of the score label's corner of the capture.
inline std::string ScorePixels(const std::string& png)
{
    return TST::RunCommand("convert '" + png + "' -crop 200x40+0+0 +repage rgb:- | md5sum").output;
}

// How many of the score corner's pixels are light (the white text).
inline int LightScorePixels(const std::string& png)
{
    const std::string out = TST::RunCommand("convert '" + png +
                                            "' -crop 200x40+0+0 +repage -colorspace Gray -threshold 70% "
                                            "-format '%[fx:round(mean*w*h)]' info:")
                                .output;
    return std::atoi(out.c_str());
}

inline void CheckMatchOnScreen(const std::string& deliverable, const std::string& client,
                               const std::string& passphrase, const std::string& game, const std::string& dir,
                               int& pid)
{
    // The places go out once the players stand; each score is noted.
    const std::string extra =
        "local dir = '" + dir + "'\n"
        "local function Has(f) local h = io.open(dir .. '/' .. f) if h then h:close() return true end return false end\n"
        "SampleMatch = {autoPlay = true, timeLimit = 600000, scoreLimit = 1,\n"
        "  readyToPlay = function(match)\n"
        "    if not placed then\n"
        "      placed = true\n"
        "      local out = io.open(dir .. '/places.tmp', 'w')\n"
        "      for _, p in ipairs(match.players) do\n"
        "        local at = match:PosOf(p.name)\n"
        "        out:write(string.format('%s %f %f %f\\n', p.name, at[1], 25, at[3]))\n"
        "      end\n"
        "      local c = match.sport.centre\n"
        "      out:write(string.format('Ball %f %f %f\\n', c[1], match.sport.ballRadius, c[3]))\n"
        "      out:close()\n"
        "      os.rename(dir .. '/places.tmp', dir .. '/places')\n"
        "    end\n"
        "    return Has('go')\n"
        "  end,\n"
        "  onScore = function() io.open(dir .. '/scored', 'w'):close() end}\n";
    pid = TST::StartHeldSample(deliverable, client, passphrase, game, dir, extra);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    const auto exists = [&](const char* name) { return TST::FileExists(dir + "/" + name); };
    ASSERT_TRUE(TST::WaitUntil([&] { return exists("places") || exists("status"); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the players to stand at their places\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(exists("places")) << "the run ended before the match began\n" << TST::ReadWholeFile(log);
    const std::vector<Placed> places = ReadPlaces(dir + "/places");
    ASSERT_EQ(places.size(), 5u) << TST::ReadWholeFile(dir + "/places");

    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty(); }, 60000))
        << "timed out waiting for a shown window named LumenfieldPark";
    const std::string before = dir + "/before.png";
    std::string missing;
    const auto shown = [&] {
        missing.clear();
        if (!(TST::PixelAt(before, 320, 470).g >= 64))
            missing += " floor";
        for (const Placed& p : places) {
            int x = 0, y = 0;
            Project(p, x, y);
            if (!IsBox(TST::PixelAt(before, x, y)))
                missing += " " + p.name + "@" + std::to_string(x) + "," + std::to_string(y);
        }
        if (LightScorePixels(before) < 10)
            missing += " score";
        return missing.empty();
    };
    EXPECT_TRUE(TST::WaitForCapture(id, before, shown, 120000))
        << "timed out waiting for the court, the players, the ball and the score; missing:" << missing;
    const std::string scoreBefore = ScorePixels(before);

    std::ofstream(dir + "/go").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return exists("scored") || exists("status"); }, 200000))
        << "timed out waiting for the match's first score\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(exists("scored")) << "the run ended before a score\n" << TST::ReadWholeFile(log);
    const std::string after = dir + "/after.png";
    EXPECT_TRUE(TST::WaitForCapture(id, after, [&] { return ScorePixels(after) != scoreBefore; }, 120000))
        << "timed out waiting for the score's pixels to change after the score";

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return exists("status"); }, 120000))
        << "timed out waiting for the client to exit\n" << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
}

} // namespace Zandor::Testing
