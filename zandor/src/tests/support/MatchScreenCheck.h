#pragma once

// The ball sports' sample match on a real X display: the built client plays
// it offline in a 640x480 window, every player driven by its statechart. The
// players stand at their places and the ball lies on the centre spot until
// the test has looked (the file "go"); the match then runs to its first
// score. The captures must show the court's floor, the four players in their
// teams' shirts and the ball at the screen points the match drew them at (its
// state file, by the court's own camera), and the score text; after the
// score its pixels must change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/dev/src/testsupport/ScreenCheck.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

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

// Where the match drew its elements in the last frame its state file holds
// (BallMatch's statePath): "frame CLOCK SCORE1 SCORE2 court SX SY" then
// "NAME SX SY X Y Z" for each player (his shirt) and the ball, the screen
// points by the court's own camera.
struct Drawn
{
    int sx = -1, sy = -1;
    double x = 0, y = 0, z = 0;
};

struct MatchFrame
{
    Drawn court;
    std::map<std::string, Drawn> at;
    bool read = false;
};

inline MatchFrame ReadLastFrame(const std::string& path)
{
    MatchFrame frame;
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind("frame ", 0) == 0)
            last = line;
    std::istringstream fields(last);
    std::string word, courtWord;
    double clock = 0;
    int s1 = 0, s2 = 0;
    if (!(fields >> word >> clock >> s1 >> s2 >> courtWord >> frame.court.sx >> frame.court.sy))
        return frame;
    std::string name;
    Drawn d;
    while (fields >> name >> d.sx >> d.sy >> d.x >> d.y >> d.z)
        frame.at[name] = d;
    frame.read = frame.at.size() == 5;
    return frame;
}

// The teams' shirts: the first blue, the second red.
inline bool IsTeamShirt(int team, const TST::Rgb& c)
{
    if (team == 1)
        return c.b >= 64 && c.b >= c.r + 48 && c.b >= c.g + 48;
    return c.r >= 64 && c.r >= c.g + 48 && c.r >= c.b + 48;
}

// Soccer's grass, basketball's wooden floor.
inline bool IsFloorOf(const std::string& game, const TST::Rgb& c)
{
    if (game == "Hoopra")
        return c.r >= 110 && c.r >= c.g + 30 && c.r < c.g + 85 && c.g >= c.b + 30;
    return c.g >= 64 && c.g >= c.r + 48 && c.g >= c.b + 30;
}

// Soccer's yellow ball, basketball's orange one.
inline bool IsBallOf(const std::string& game, const TST::Rgb& c)
{
    if (game == "Hoopra")
        return c.r >= 100 && c.r >= c.g + 90 && c.g >= c.b + 15;
    return c.r >= 170 && c.g >= 150 && c.b + 80 <= c.g;
}

inline int TeamOf(const std::string& name)
{
    return name == "Mmax_A" || name == "Mmax_C" ? 1 : 2;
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
        "SampleMatch = {autoPlay = true, timeLimit = 600000, scoreLimit = 1, statePath = dir .. '/state',\n"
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
        const MatchFrame frame = ReadLastFrame(dir + "/state");
        if (!frame.read) {
            missing = " a frame of the match's state";
            return false;
        }
        if (!IsFloorOf(game, TST::PixelAt(before, frame.court.sx, frame.court.sy)))
            missing += " floor@" + std::to_string(frame.court.sx) + "," + std::to_string(frame.court.sy);
        for (const auto& [name, d] : frame.at) {
            const TST::Rgb c = TST::PixelAt(before, d.sx, d.sy);
            if (!(name == "Ball" ? IsBallOf(game, c) : IsTeamShirt(TeamOf(name), c)))
                missing += " " + name + "@" + std::to_string(d.sx) + "," + std::to_string(d.sy) + "=(" +
                           std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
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

// The match's state the key check's script writes every 50 ms once the match
// plays: "name x y z" for the local player and its team-mate, "holder NAME",
// "score A B" and "stands 1" once the local player stands still.
struct KeyState
{
    std::map<std::string, Placed> players;
    std::string holder;
    int score[2] = {0, 0};
    bool stands = false;
    bool read = false;
};

inline KeyState ReadKeyState(const std::string& path)
{
    KeyState state;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "holder") {
            fields >> state.holder;
        } else if (word == "stands") {
            int flag = 0;
            fields >> flag;
            state.stands = flag == 1;
        } else if (word == "score") {
            fields >> state.score[0] >> state.score[1];
            state.read = !fields.fail();
        } else if (!word.empty()) {
            Placed p;
            p.name = word;
            if (fields >> p.x >> p.y >> p.z)
                state.players[word] = p;
        }
    }
    return state;
}

// A key held down on the focused window until released (also when a check
// fails half way): the client reads the keyboard once a frame, and a press
// shorter than a slow frame is never seen.
class HeldKey
{
public:
    HeldKey(const std::string& window, const std::string& key) : key_(key)
    {
        (void)std::system(("xdotool windowfocus --sync " + window + " >/dev/null 2>&1").c_str());
        down_ = std::system(("xdotool keydown " + key_).c_str()) == 0;
    }
    ~HeldKey() { Release(); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    bool Down() const { return down_; }
    void Release()
    {
        if (down_)
            (void)std::system(("xdotool keyup " + key_).c_str());
        down_ = false;
    }

private:
    std::string key_;
    bool down_ = false;
};

// The local player ("Mmax_A") on the keys of the sport's
// Commands/GameCommands.xml, driven with xdotool: a held arrow runs it on
// until released, and the captures show its shirt where it went and the floor
// where it stood; X passes to the team-mate and, once the mate holds it, X
// asks for the ball back; C shoots, and the shot's score changes the score's
// pixels.
inline void CheckKeysOnScreen(const std::string& deliverable, const std::string& client,
                              const std::string& passphrase, const std::string& game, const std::string& dir,
                              int& pid)
{
    const std::string extra =
        "local dir = '" + dir + "'\n"
        "local function Has(f) local h = io.open(dir .. '/' .. f) if h then h:close() return true end return false end\n"
        "SampleMatch = {autoPlay = false, ai = false, timeLimit = 600000, scoreLimit = 99, statePath = dir .. '/state',\n"
        "  readyToPlay = function() return Has('go') end}\n"
        "local function Report()\n"
        "  local match = BallMatch\n"
        "  if match and match.keyPlayer and match.startDate then\n"
        "    local out = io.open(dir .. '/keys.tmp', 'w')\n"
        "    for _, name in ipairs({match.keyPlayer.name, match.keyPlayer.mate}) do\n"
        "      local at = match:PosOf(name)\n"
        "      out:write(string.format('%s %f %f %f\\n', name, at[1], 25, at[3]))\n"
        "    end\n"
        "    out:write('holder ' .. (match.holder and match.holder.name or 'none') .. '\\n')\n"
        "    out:write(string.format('score %d %d\\n', match.score[1], match.score[2]))\n"
        "    out:write('stands ' .. (match:KeyPlayerStands() and 1 or 0) .. '\\n')\n"
        "    out:close()\n"
        "    os.rename(dir .. '/keys.tmp', dir .. '/keys')\n"
        "  end\n"
        "  GameEngine.RealTime:AddLuaCallback(Report, 50)\n"
        "end\n"
        "GameEngine.RealTime:AddLuaCallback(Report, 50)\n";
    pid = TST::StartHeldSample(deliverable, client, passphrase, game, dir, extra);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    const auto exists = [&](const char* name) { return TST::FileExists(dir + "/" + name); };
    const auto logHas = [&](const std::string& line) {
        return TST::ReadWholeFile(log).find(line) != std::string::npos;
    };
    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty() || exists("status"); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for a shown window named LumenfieldPark\n" << TST::ReadWholeFile(log);
    ASSERT_FALSE(id.empty()) << "the run ended before its window showed\n" << TST::ReadWholeFile(log);
    std::ofstream(dir + "/go").close();
    KeyState state;
    const auto now = [&] { return state = ReadKeyState(dir + "/keys"), state.read; };
    ASSERT_TRUE(TST::WaitUntil([&] { return (now() && state.holder == "Mmax_A") || exists("status"); }, 120000))
        << "timed out waiting for the kick-off to the player on the keys\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(logHas("the keys play Mmax_A")) << TST::ReadWholeFile(log);
    const Placed start = state.players["Mmax_A"];

    const std::string before = dir + "/keys-before.png";
    // Where the match draws the player's shirt, by the court's camera.
    const auto drawnAt = [&](int& x, int& y) {
        const MatchFrame frame = ReadLastFrame(dir + "/state");
        const auto found = frame.at.find("Mmax_A");
        if (found == frame.at.end())
            return false;
        x = found->second.sx;
        y = found->second.sy;
        return true;
    };
    int sx = -1, sy = -1;
    EXPECT_TRUE(TST::WaitForCapture(
        id, before, [&] { return drawnAt(sx, sy) && IsTeamShirt(1, TST::PixelAt(before, sx, sy)); }, 120000))
        << "timed out waiting for the player's shirt at " << sx << "," << sy;
    const std::string scoreBefore = ScorePixels(before);

    // Held towards the camera: more than one run's step shows that the held
    // key keeps the player running.
    {
        HeldKey key(id, "Down");
        ASSERT_TRUE(key.Down());
        EXPECT_TRUE(TST::WaitUntil([&] { return now() && state.players["Mmax_A"].z <= start.z - 200; }, 120000))
            << "timed out waiting for the held Down key to run the player 200 cm; it stands at z "
            << state.players["Mmax_A"].z << " from " << start.z << "\n" << TST::ReadWholeFile(log);
    }
    // Released, the player stops.
    EXPECT_TRUE(TST::WaitUntil([&] { return now() && state.stands; }, 60000))
        << "timed out waiting for the player to stop once the key was up";
    int mx = -1, my = -1;
    const std::string after = dir + "/keys-moved.png";
    EXPECT_TRUE(TST::WaitForCapture(
        id, after,
        [&] {
            return drawnAt(mx, my) && IsTeamShirt(1, TST::PixelAt(after, mx, my)) &&
                   IsFloorOf(game, TST::PixelAt(after, sx, sy));
        },
        120000))
        << "timed out waiting for the player's shirt at " << mx << "," << my << " and the floor at " << sx << ","
        << sy;

    // The pass, then the ball asked back.
    const auto press = [&](const char* key, const std::string& line) {
        HeldKey held(id, key);
        EXPECT_TRUE(TST::WaitUntil([&] { return logHas(line); }, 60000))
            << "timed out waiting for \"" << line << "\" after the key " << key << "\n" << TST::ReadWholeFile(log);
    };
    press("x", "match: Mmax_A passes from");
    EXPECT_TRUE(TST::WaitUntil([&] { return now() && state.holder == "Mmax_C"; }, 60000))
        << "timed out waiting for the team-mate to receive the pass; the ball is with " << state.holder << "\n"
        << TST::ReadWholeFile(log);
    press("x", "match: Mmax_C passes from");
    EXPECT_TRUE(TST::WaitUntil([&] { return now() && state.holder == "Mmax_A"; }, 60000))
        << "timed out waiting for the pass back; the ball is with " << state.holder << "\n" << TST::ReadWholeFile(log);

    // A pass is no score; the shot scores for the player's team, and the
    // score's pixels change.
    now();
    EXPECT_EQ(state.score[0] + state.score[1], 0) << "a pass scored\n" << TST::ReadWholeFile(log);
    press("c", "match: Mmax_A shoots from");
    EXPECT_TRUE(TST::WaitUntil([&] { return now() && state.score[0] > 0; }, 60000))
        << "timed out waiting for the shot to score\n" << TST::ReadWholeFile(log);
    const std::string scored = dir + "/keys-scored.png";
    EXPECT_TRUE(TST::WaitForCapture(id, scored, [&] { return ScorePixels(scored) != scoreBefore; }, 120000))
        << "timed out waiting for the score's pixels to change after the shot";

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return exists("status"); }, 120000))
        << "timed out waiting for the client to exit\n" << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
}

} // namespace Zandor::Testing
