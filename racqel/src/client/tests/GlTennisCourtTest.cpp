// The tennis sample on a real X display: the built client starts the module
// with --nomenu, the court's floor shows through the court's camera while the
// tennis physics loop runs, and the run ends with code 0. Screens are read
// back with xwd and ImageMagick. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ScreenCheck.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

using GlTennisCourtTest = TST::HeldSampleTest;

TEST_F(GlTennisCourtTest, TheCourtShowsWhileThePhysicsLoopRuns)
{
    const std::string dir = out.Path();
    // The sample holds its exit until the test has looked.
    pid = TST::StartHeldSample(RACQEL_DELIVERABLE_DIR, RACQEL_CLIENT_PATH, RACQEL_LAUNCH_PASSPHRASE, "Racqel", dir);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    ASSERT_TRUE(TST::WaitUntil(
        [&] { return TST::FileExists(dir + "/court") || TST::FileExists(dir + "/status"); },
        TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the sample's checks to end\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(TST::FileExists(dir + "/court")) << "the run ended before its checks did\n" << TST::ReadWholeFile(log);

    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty(); }, 60000))
        << "timed out waiting for a shown window named LumenfieldPark";
    const std::string png = dir + "/court.png";
    // The camera looks down at the court from 1200 back and 500 up with a
    // vertical field of 60 degrees: the court's floor fills the bottom of the screen,
    // above the horizon is the sky (the module's background colour).
    TST::Rgb floor, sky;
    const auto shown = [&] {
        floor = TST::PixelAt(png, 320, 470);
        sky = TST::PixelAt(png, 320, 10);
        return floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48 && sky.b >= 150 &&
               sky.b >= sky.r + 60;
    };
    EXPECT_TRUE(TST::WaitForCapture(id, png, shown)) << "timed out waiting for the court on the screen";
    EXPECT_EQ(TST::RunCommand("identify -format '%wx%h' '" + png + "'").output, "640x480");
    EXPECT_TRUE(floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48)
        << "the floor at 320,470 is (" << floor.r << "," << floor.g << "," << floor.b << ")";
    EXPECT_TRUE(sky.b >= 150 && sky.b >= sky.r + 60) << "above the horizon, the sky: " << sky.r << "," << sky.g << ","
                                                     << sky.b;

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/status"); }, 120000))
        << "timed out waiting for the client to exit\n" << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
    const std::string text = TST::ReadWholeFile(log);
    for (const char* line : {"sample: component RacqelLevelComponent", "sample: UpdatePhysics dt 10", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// A rally on screen: the sample's practice (both players driven by their
// statecharts on this client) is frozen while the ball flies; the capture
// shows the court, both players and the ball at the points the court's camera
// projects them to, and the score's text; once a point is played the score's
// pixels change.
const char* const kRallyWatch = R"lua(
SamplePractice = true
local function Has(name) local h = io.open(RallyDir .. '/' .. name) if h then h:close() return true end return false end
local function Write(name, text)
  local h = io.open(RallyDir .. '/' .. name .. '.part', 'w') h:write(text) h:close()
  os.rename(RallyDir .. '/' .. name .. '.part', RallyDir .. '/' .. name)
end
local function Rect(name)
  local w = GUI.Main:Find(name)
  if not w then return name .. " none\n" end
  return string.format("%s %d %d %d %d\n", name, w:GlobalPositionX(), w:GlobalPositionY(), w:GetWidth(), w:GetHeight())
end
-- The court camera's screen column of a world point a player's middle high
-- (as Project below): the capture is taken when neither the far player nor
-- the ball is behind the near player.
local function Column(x, z)
  local depth = 415 * 5 / 13 + (z + 1200) * 12 / 13
  return 320 - 320 * x / (depth * math.tan(math.rad(30)) * 4 / 3)
end
local function Apart(m)
  local near, far = m.players[1].pos, m.players[2].pos
  local b = m.ball:GetPos()
  local c = Column(near[1], near[3])
  return math.abs(Column(far[1], far[3]) - c) > 50 and math.abs(Column(b[1], b[3]) - c) > 50 and b[2] > 40
end
-- The score as the court's score model counts it, in the label's words.
local function Expected()
  local score = Match.Score:GetScore()
  local sets = score.sets or {}
  local set = sets[#sets] or {0, 0}
  local game = score.game or {0, 0}
  local calls = {[0] = "0", "15", "30", "40", "A"}
  return string.format("games %d-%d points %s-%s", set[1] or 0, set[2] or 0, calls[game[1] or 0] or tostring(game[1]),
    calls[game[2] or 0] or tostring(game[2]))
end
-- While the court is frozen the test has the label drawn blank or with the
-- expected text ("label-request": "ID blank" or "ID expected"; done, the
-- script writes "label-done": "ID TEXT").
local labelDone
local function Relabel()
  local h = io.open(RallyDir .. '/label-request')
  if not h then return end
  local id, mode = h:read('*l'):match('^(%d+) (%a+)$')
  h:close()
  if not id or id == labelDone then return end
  local text = mode == 'expected' and Expected() or ''
  GUI.Main:Find('scoreLabel'):SetText(text)
  labelDone = id
  Write('label-done', id .. ' ' .. text)
end
local thawedAt
local function Watch()
  local ok, problem = pcall(function()
    local m = Racqel.match
    if not m then return end
    if m.frozen then Relabel() end
    if Has('freeze') and not Has('positions') and m.flight and not m.pending and
        GameEngine.Network:GetTime() - m.flight.start > 250 and GameEngine.Network:GetTime() - m.flight.start < m.flight.duration - 250 and
        Apart(m) then
      m.frozen = true
      Write('positions', m:Describe() .. Rect('scoreLabel'))
    end
    if Has('thaw') and m.frozen and not thawedAt then
      m.frozen = false
      thawedAt = m.points
    end
    if thawedAt and m.points > thawedAt and not Has('pointed') then
      m.frozen = true
      Write('pointed', m:Describe())
    end
  end)
  if not ok then Write('script-error', tostring(problem)) end
  GameEngine.RealTime:AddLuaCallback(Watch, 50)
end
GameEngine.RealTime:AddLuaCallback(Watch, 50)
)lua";

// "name numbers..." lines.
std::map<std::string, std::vector<double>> ReadRows(const std::string& text)
{
    std::map<std::string, std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        double value = 0;
        while (words >> value)
            rows[name].push_back(value);
    }
    return rows;
}

// The court camera (Levels/Court.cam): at 0, 500, -1200 looking down along
// (0, -5, 12), 60 degrees of vertical field, in the 640x480 window; world x
// grows to the screen's left.
struct Projected
{
    int x = 0, y = 0;
};
Projected Project(double x, double y, double z)
{
    const double s = 5.0 / 13.0, c = 12.0 / 13.0;
    const double depth = -(y - 500.0) * s + (z + 1200.0) * c;
    const double up = (y - 500.0) * c + (z + 1200.0) * s;
    const double t = std::tan(30.0 * M_PI / 180.0);
    Projected p;
    p.x = static_cast<int>(std::lround(320.0 - 320.0 * x / (depth * t * 4.0 / 3.0)));
    p.y = static_cast<int>(std::lround(240.0 - 240.0 * up / (depth * t)));
    return p;
}

std::string Describe(const TST::Rgb& c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

TEST_F(GlTennisCourtTest, ARallyShowsThePlayersTheBallAndTheScore)
{
    const std::string dir = out.Path();
    pid = TST::StartHeldSample(RACQEL_DELIVERABLE_DIR, RACQEL_CLIENT_PATH, RACQEL_LAUNCH_PASSPHRASE, "Racqel", dir,
                               "RallyDir = '" + dir + "'\n" + kRallyWatch);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty(); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for a shown window named LumenfieldPark";
    std::ofstream(dir + "/freeze").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/positions") || TST::FileExists(dir + "/status"); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the rally's ball in the air\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(TST::FileExists(dir + "/positions")) << TST::ReadWholeFile(log);
    EXPECT_FALSE(TST::FileExists(dir + "/script-error")) << TST::ReadWholeFile(dir + "/script-error");
    auto rows = ReadRows(TST::ReadWholeFile(dir + "/positions"));
    ASSERT_EQ(rows["player1"].size(), 3u) << TST::ReadWholeFile(dir + "/positions");
    ASSERT_EQ(rows["player2"].size(), 3u);
    ASSERT_EQ(rows["ball"].size(), 3u);
    ASSERT_EQ(rows["scoreLabel"].size(), 4u) << TST::ReadWholeFile(dir + "/positions");
    const auto& p1 = rows["player1"];
    const auto& p2 = rows["player2"];
    const auto& ball = rows["ball"];
    const Projected at1 = Project(p1[0], p1[1], p1[2]);
    const Projected at2 = Project(p2[0], p2[1], p2[2]);
    const Projected atBall = Project(ball[0], ball[1], ball[2]);
    // The floor in front of the near baseline, away from the near player and
    // from the ball's shadow.
    double floorX = 0;
    for (const double x : {0.0, 160.0, -160.0, 300.0, -300.0})
        if (std::fabs(x - p1[0]) > 90 && std::fabs(x - ball[0]) > 150) {
            floorX = x;
            break;
        }
    const Projected atFloor = Project(floorX, 0, -760);
    const auto& label = rows["scoreLabel"];

    const std::string png = dir + "/rally.png";
    TST::Rgb one, two, shown, floor;
    // The players: the near team's (team 1) blue, the far team's red, as
    // the lobby shows the teams; the ball: yellow; the court: green.
    const auto player = [](const TST::Rgb& c) { return c.b >= 180 && c.b >= c.r + 80 && c.b >= c.g + 80; };
    const auto red = [](const TST::Rgb& c) { return c.r >= 180 && c.r >= c.g + 80 && c.r >= c.b + 80; };
    const auto yellow = [](const TST::Rgb& c) { return c.r >= 180 && c.g >= 180 && c.b + 60 <= c.g; };
    const auto green = [](const TST::Rgb& c) { return c.g >= 64 && c.g >= c.r + 48 && c.g >= c.b + 48; };
    const auto seen = [&] {
        one = TST::PixelAt(png, at1.x, at1.y);
        two = TST::PixelAt(png, at2.x, at2.y);
        shown = TST::PixelAt(png, atBall.x, atBall.y);
        floor = TST::PixelAt(png, atFloor.x, atFloor.y);
        return player(one) && red(two) && yellow(shown) && green(floor);
    };
    EXPECT_TRUE(TST::WaitForCapture(id, png, seen))
        << "near player at " << at1.x << "," << at1.y << " " << Describe(one) << ", far player at " << at2.x << ","
        << at2.y << " " << Describe(two) << ", ball at " << atBall.x << "," << atBall.y << " " << Describe(shown)
        << ", floor at " << atFloor.x << "," << atFloor.y << " " << Describe(floor);
    std::printf("rally: near player %d,%d %s; far player %d,%d %s; ball %d,%d %s; floor %d,%d %s\n", at1.x, at1.y,
                Describe(one).c_str(), at2.x, at2.y, Describe(two).c_str(), atBall.x, atBall.y,
                Describe(shown).c_str(), atFloor.x, atFloor.y, Describe(floor).c_str());

    // The score's text, read against the label's rectangle of the frozen
    // court drawn blank (the scene behind the transparent label) and drawn
    // by the same GUI with the text the score model gives: the sample's
    // picture is the expected text's, and not the scene's.
    const std::string crop = std::to_string(int(label[2])) + "x" + std::to_string(int(label[3])) + "+" +
                             std::to_string(int(label[0])) + "+" + std::to_string(int(label[1]));
    int request = 0;
    const auto cropped = [&](const std::string& from, const std::string& name) {
        const std::string to = dir + "/" + name + ".png";
        EXPECT_EQ(TST::RunCommand("convert '" + from + "' -crop " + crop + " +repage '" + to + "'").status, 0);
        return to;
    };
    const auto differing = [](const std::string& a, const std::string& b) {
        return std::atoi(TST::RunCommand("compare -metric AE '" + a + "' '" + b + "' null: 2>&1").output.c_str());
    };
    // SHOWN, the label as the sample drew it, against the label redrawn
    // blank and with the expected text; NAME names the captures.
    const auto readLabel = [&](const std::string& shown, const std::string& name) {
        const std::string blankPng = dir + "/" + name + "-blank-window.png";
        const std::string expectedPng = dir + "/" + name + "-expected-window.png";
        std::ofstream(dir + "/label-request") << ++request << " blank\n";
        ASSERT_TRUE(TST::WaitUntil([&] { return TST::ReadWholeFile(dir + "/label-done") == std::to_string(request) + " "; },
                                   60000))
            << "the watch script did not blank the score label";
        std::string blank;
        // The blank label once drawn: the capture differs from the shown one
        // (a label whose text was never set shows the same pixels blank).
        EXPECT_TRUE(TST::WaitForCapture(id, blankPng, [&] {
            blank = cropped(blankPng, name + "-blank");
            return differing(shown, blank) > 0;
        })) << "the score label " << crop << " shows nothing but the scene behind it (" << shown << ")";
        std::ofstream(dir + "/label-request") << ++request << " expected\n";
        std::string text;
        ASSERT_TRUE(TST::WaitUntil([&] {
            text = TST::ReadWholeFile(dir + "/label-done");
            return text.rfind(std::to_string(request) + " ", 0) == 0;
        }, 60000)) << "the watch script did not write the expected score";
        std::string expected;
        EXPECT_TRUE(TST::WaitForCapture(id, expectedPng, [&] {
            expected = cropped(expectedPng, name + "-expected");
            return differing(blank, expected) > 0;
        })) << "the expected score \"" << text << "\" was not drawn";
        const int ownText = differing(blank, shown);
        const int offExpected = differing(expected, shown);
        // The frozen scene draws alike every time: the few pixels a redraw
        // may differ by are far fewer than the text's.
        EXPECT_LT(offExpected * 10, ownText) << "the score label " << crop << " (" << shown
                                             << ") is not the expected \"" << text.substr(text.find(' ') + 1)
                                             << "\" (" << expected << "): " << offExpected
                                             << " pixels differ, the text's own are " << ownText;
        std::printf("rally: the score label shows \"%s\": %d pixels of text, %d off the expected rendering\n",
                    text.substr(text.find(' ') + 1).c_str(), ownText, offExpected);
    };
    const std::string before = cropped(png, "score-before");
    readLabel(before, "score-before");
    if (HasFatalFailure())
        return;

    // A point later the label shows the new score, as the model counts it.
    std::ofstream(dir + "/thaw").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/pointed"); }, TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the rally's point\n" << TST::ReadWholeFile(log);
    const std::string afterPng = dir + "/pointed.png";
    std::string after;
    // The point's frame drawn: its label differs from the one before.
    EXPECT_TRUE(TST::WaitForCapture(id, afterPng, [&] {
        after = cropped(afterPng, "score-after");
        return differing(before, after) > 0;
    })) << "the score's pixels did not change after the point";
    readLabel(after, "score-after");
    if (HasFatalFailure())
        return;

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/status"); }, 120000))
        << "timed out waiting for the client to exit\n" << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
}

// A person's point: in the keys' practice the near player follows the keys of
// Commands/GameCommands.xml, sent to the window with xdotool. Held, the left
// arrow runs the player to the screen's left (the capture shows it at its
// new place and the floor where it stood); the space bar then serves, and
// the capture shows the ball in the air where the court's camera puts it.
const char* const kKeysWatch = R"lua(
SamplePracticeKeys = true
local function Has(name) local h = io.open(KeysDir .. '/' .. name) if h then h:close() return true end return false end
local function Write(name, text)
  local h = io.open(KeysDir .. '/' .. name .. '.part', 'w') h:write(text) h:close()
  os.rename(KeysDir .. '/' .. name .. '.part', KeysDir .. '/' .. name)
end
local startX, thawed
local function Watch()
  local ok, problem = pcall(function()
    local m = Racqel.match
    if not m then return end
    local me = m.players[1]
    local now = GameEngine.Network:GetTime()
    if not Has('serving') and me.serveAt and now >= me.serveAt then
      startX = me.pos[1]
      Write('serving', m:Describe())
    end
    if startX and not Has('moved') and math.abs(me.pos[1] - startX) > 150 then
      m.frozen = true
      Write('moved', m:Describe())
    end
    if Has('thaw') and not thawed then
      thawed = true
      m.frozen = false
    end
    if thawed and not Has('struck') and m.flight and m.flight.team == 1 and now - m.flight.start > 150 then
      m.frozen = true
      Write('struck', m:Describe())
    end
  end)
  if not ok then Write('script-error', tostring(problem)) end
  GameEngine.RealTime:AddLuaCallback(Watch, 20)
end
GameEngine.RealTime:AddLuaCallback(Watch, 20)
)lua";

TEST_F(GlTennisCourtTest, TheKeysRunTheNearPlayerAndStrikeTheBall)
{
    const std::string dir = out.Path();
    pid = TST::StartHeldSample(RACQEL_DELIVERABLE_DIR, RACQEL_CLIENT_PATH, RACQEL_LAUNCH_PASSPHRASE, "Racqel", dir,
                               "KeysDir = '" + dir + "'\n" + kKeysWatch);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty(); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for a shown window named LumenfieldPark";
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/serving") || TST::FileExists(dir + "/status"); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the near player's serve\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(TST::FileExists(dir + "/serving")) << TST::ReadWholeFile(log);
    const auto player = [](const TST::Rgb& c) { return c.b >= 180 && c.b >= c.r + 80 && c.b >= c.g + 80; };
    const auto yellow = [](const TST::Rgb& c) { return c.r >= 180 && c.g >= 180 && c.b + 60 <= c.g; };
    const auto green = [](const TST::Rgb& c) { return c.g >= 64 && c.g >= c.r + 48 && c.g >= c.b + 48; };

    auto before = ReadRows(TST::ReadWholeFile(dir + "/serving"));
    ASSERT_EQ(before["player1"].size(), 3u) << TST::ReadWholeFile(dir + "/serving");
    const Projected start = Project(before["player1"][0], before["player1"][1], before["player1"][2]);

    // The keys reach the focused window as a person's would.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " keydown Left").c_str()), 0);
    const bool moved = TST::WaitUntil([&] { return TST::FileExists(dir + "/moved"); }, 60000);
    EXPECT_EQ(std::system("xdotool keyup Left"), 0);
    ASSERT_TRUE(moved) << "the held left arrow did not move the near player\n" << TST::ReadWholeFile(log);
    auto after = ReadRows(TST::ReadWholeFile(dir + "/moved"));
    ASSERT_EQ(after["player1"].size(), 3u);
    // World x grows to the screen's left.
    EXPECT_GT(after["player1"][0], before["player1"][0] + 150);
    const Projected there = Project(after["player1"][0], after["player1"][1], after["player1"][2]);
    const Projected floorThere = Project(before["player1"][0], 0, before["player1"][2] - 120);
    const std::string png = dir + "/moved.png";
    TST::Rgb atNew, atOld, floor;
    const auto runThere = [&] {
        atNew = TST::PixelAt(png, there.x, there.y);
        atOld = TST::PixelAt(png, start.x, start.y);
        floor = TST::PixelAt(png, floorThere.x, floorThere.y);
        return player(atNew) && !player(atOld) && green(floor);
    };
    EXPECT_TRUE(TST::WaitForCapture(id, png, runThere))
        << "player now at " << there.x << "," << there.y << " " << Describe(atNew) << ", where it stood " << start.x
        << "," << start.y << " " << Describe(atOld) << ", floor " << Describe(floor);
    std::printf("keys: near player from %d,%d to %d,%d %s; where it stood %s\n", start.x, start.y, there.x, there.y,
                Describe(atNew).c_str(), Describe(atOld).c_str());

    // The strike key serves: a stroke of the near player in the air.
    std::ofstream(dir + "/thaw").close();
    // Held until the stroke is seen: a press and release in one frame of a
    // loaded machine may reach the input as neither.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " keydown space").c_str()), 0);
    const bool struckBall = TST::WaitUntil([&] { return TST::FileExists(dir + "/struck"); }, 60000);
    EXPECT_EQ(std::system("xdotool keyup space"), 0);
    ASSERT_TRUE(struckBall) << "the space bar sent no stroke\n" << TST::ReadWholeFile(log);
    EXPECT_NE(TST::ReadWholeFile(log).find("tennis: stroke 0 of point 1: team 1 plays a serve"), std::string::npos);
    auto struck = ReadRows(TST::ReadWholeFile(dir + "/struck"));
    ASSERT_EQ(struck["ball"].size(), 3u) << TST::ReadWholeFile(dir + "/struck");
    const Projected ball = Project(struck["ball"][0], struck["ball"][1], struck["ball"][2]);
    const std::string served = dir + "/struck.png";
    TST::Rgb atBall;
    EXPECT_TRUE(TST::WaitForCapture(id, served, [&] {
        atBall = TST::PixelAt(served, ball.x, ball.y);
        return yellow(atBall);
    })) << "ball at " << ball.x << "," << ball.y << " " << Describe(atBall);
    std::printf("keys: served ball at %d,%d %s\n", ball.x, ball.y, Describe(atBall).c_str());
    EXPECT_FALSE(TST::FileExists(dir + "/script-error")) << TST::ReadWholeFile(dir + "/script-error");

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/status"); }, 120000))
        << "timed out waiting for the client to exit\n" << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
}

} // namespace
