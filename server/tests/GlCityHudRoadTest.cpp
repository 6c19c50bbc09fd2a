// The city's HUD in two running clients on a real X display against the
// stand-in: both log in and reach the city; the money text shows the
// stand-in's value; "Map" shows the minimap; a chat line typed in one window
// and sent with "Send" appears, censored, in the other's, and the answer sent
// there with Return comes back; the bag's item dragged to a slot paints the
// slot with the item's colour; the talents screen, asked for over the open
// bag, takes the bag's place and shows its empty active slots in their grey
// with their labels; the sports' button
// shows the sport list, whose "Tennis" shows the stand-in's tennis lobby (its
// status and its room list on the window). The minimap is read at the pixels
// of the avatar's place and of the fountain, computed from the engine's
// positions. Each client's start script reports its widgets' rectangles every
// 100 ms; the checks read the captures (ImageMagick's import) at points
// computed from them and drive the windows with xdotool.
// Without a display the test skips, unless Brisk_REQUIRE_GL=1 makes that a
// failure.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gd.h>
#include <gtest/gtest.h>

#include "server/testing/ServerProcess.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

extern char** environ;

namespace {

struct Rgb
{
    int r, g, b;
};

// Colours of deliverable/Interface/Arbor/*.ui: the player's marker on the
// minimap, the lobby's status and rooms header.
const Rgb kOwnMarker = {32, 64, 255};
const Rgb kLobbyStatus = {0xff, 0xd0, 0x60};
const Rgb kLobbyHeader = {0xc0, 0xc0, 0xc0};
// Levels/City.mnp: the floor's 3000 units across the map picture, +z up and
// -x to the right, the floor's middle at the picture's (at zoom 1); the
// fountain's red box of the picture (Models/Textures/CityMap.png) stands at
// (0, 1000).
const double kMapUnits = 3000.0;
const double kFountainZ = 1000.0;
const Rgb kMoneyText = {0xff, 0xd0, 0x40};
const Rgb kEmptySlot = {0x50, 0x50, 0x50};
const Rgb kRedCap = {0xd0, 0x20, 0x20};
const Rgb kSprintTalent = {0x40, 0x70, 0xe0};
const Rgb kActiveSlot = {0x40, 0x40, 0x40};
const Rgb kSportButton = {0x30, 0xb0, 0x40};
const int kCeilingMs = 200000;

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool collapsed = true;
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
};

bool HasTool(const char* tool)
{
    return TST::RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").status == 0;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Starts in the city (no menu), logs in, selects the avatar, enters the city again; then every 100 ms writes
// the HUD's state into "hud" until a "quit" file appears (or a ceiling).
std::string StartScript(const std::string& dir, const std::string& account, unsigned avatar)
{
    return "local dir = [==[" + dir + "]==]\nlocal account, avatar = '" + account + "', " + std::to_string(avatar) +
           "\n" + R"LUA(
local step = "login"
if CityHud then CityHud.SetAvatar(avatar) end
local login = Client.Login
login:RegisterLoginCallback(function(result)
  if result.status ~= 0 then step = "login refused " .. tostring(result.status) return end
  step = "select"
  universe:SelectAvatar(avatar)
end)
login.ReplySelectAvatar = function()
  step = "city"
  universe:ClearLevel()
  universe:LoadLevel("City")
  local player = universe.Level and universe.Level.All and universe.Level.All.Player
  if player then
    universe:SetPlayerAgent(player)
    player:SetAvatarId(avatar)
    player:Spawn("City")
  end
end
login:Authentication(account, os.getenv("LUMEN_CHECK_PASSWORD") or "", "")
local function Has(file)
  local f = io.open(dir .. "/" .. file, "r")
  if f then f:close() return true end
  return false
end
local function Rect(name)
  local w = GUI.Main and GUI.Main:Find(name)
  if not w then return name .. " 0 0 0 0 1\n" end
  return string.format("%s %d %d %d %d %d\n", name, w:GlobalPositionX(), w:GlobalPositionY(), w:GetWidth(),
                       w:GetHeight(), w:IsCollapsed() and 1 or 0)
end
local began = os.time()
local function Tick()
  local money = GUI.Main and GUI.Main:Find("hudMoney")
  local chat = GUI.Main and GUI.Main:Find("chatLines")
  local input = GUI.Main and GUI.Main:Find("chatInput")
  local text = "input " .. (input and input:GetText() or "") .. "\nstep " .. step .. "\nmoney " .. (money and money:GetText() or "") .. "\nchat " ..
               (chat and chat:GetText() or ""):gsub("\n", " | ") .. "\n"
  for _, name in ipairs({ "hudMoney", "cityMap", "CityMinimap", "minimapMap", "chatInput", "chatSend", "chatLines", "hudBag",
                          "BagScreen", "bagItemCap", "slotHead", "hudTalents", "TalentsScreen", "talentSprint",
                          "talentSlot1", "talentSlot2",
                          "hudRoom", "CitySports", "sportTennis", "LobbyScreen", "lobbyStatus",
                          "lobbyRoomsHeader" }) do
    text = text .. "rect " .. Rect(name)
  end
  -- The engine's own: the avatar's place and the minimap's zoom; the lobby
  -- screen's texts.
  local player = universe and universe.Level and universe.Level.All and universe.Level.All.Player
  if player then
    local p = player:GetPos()
    text = text .. string.format("world %.1f %.1f %.1f\n", p[1], p[2], p[3])
  end
  if CityHud and CityHud.minimap then
    text = text .. "mapzoom " .. tostring(CityHud.minimap:GetZoom()) .. "\n"
  end
  for key, name in pairs({ lobbystatus = "lobbyStatus", lobbyheader = "lobbyRoomsHeader" }) do
    local label = GUI.Main and GUI.Main:Find(name)
    text = text .. key .. " " .. (label and label:GetText() or "") .. "\n"
  end
  local head = Inventory and Inventory.equipped and Inventory.equipped.Head
  text = text .. "equipped " .. tostring(head or 0) .. "\n"
  local f = io.open(dir .. "/hud.part", "w")
  f:write(text)
  f:close()
  os.rename(dir .. "/hud.part", dir .. "/hud")
  if Has("quit") or os.time() - began > 280 then
    StartGame("Exit")
  else
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  end
end
GameEngine.RealTime:AddLuaCallback(Tick, 100)
)LUA";
}

struct Reading
{
    std::string input, step, money, chat, lobbyStatus, lobbyHeader;
    std::map<std::string, Rect> rects;
    long equipped = 0;
    double worldX = 0.0, worldZ = 0.0;
    double mapZoom = 0.0;
    bool hasWorld = false;

    Rect Of(const std::string& name) const
    {
        const auto found = rects.find(name);
        return found == rects.end() ? Rect() : found->second;
    }
};

// One client in a window of its own, on a data folder laid out as
// ./run.sh --offline lays it out.
class Player
{
public:
    Player(const std::string& account, unsigned avatar, const std::string& password, const std::string& clientDir)
        : account(account)
    {
        std::filesystem::permissions(home.MakeDir("runtime"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        const std::string data = home.MakeDir("data");
        for (const auto& entry : std::filesystem::directory_iterator(LUMEN_DELIVERABLE_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "brisk.cfg")
                std::filesystem::copy_file(entry.path(), data + "/" + name);
            else
                std::filesystem::create_symlink(entry.path(), data + "/" + name);
        }
        // What the stand-in writes for its clients: offline.cfg, the login key.
        for (const auto& entry : std::filesystem::directory_iterator(clientDir))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), data + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        home.WriteFile("check.lua", StartScript(home.Path(), account, avatar));
        const std::string command =
            "cd " + ShellQuoted(data) + " && exec env -u Brisk_D3D9_BACKEND HOME=" + ShellQuoted(home.Path()) +
            " XDG_RUNTIME_DIR=" + ShellQuoted(home.Join("runtime")) + " XDG_CONFIG_HOME=" +
            ShellQuoted(home.Join(".config")) + " XDG_DATA_HOME=" + ShellQuoted(home.Join(".local/share")) +
            " LUMEN_CHECK_PASSWORD=" + ShellQuoted(password) +
            " SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 " + ShellQuoted(LUMEN_CLIENT_PATH) +
            " " + ShellQuoted(std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE) +
            " --render-api d3d9 --window --width 1280 --height 720 --nosound --overridecfg=offline.cfg"
            " --nomenu --firstlevel=City"
            " --run-script-at-start " +
            ShellQuoted(home.Join("check.lua")) + " >" + ShellQuoted(home.Join("client.log")) + " 2>&1";
        std::vector<std::string> args = {"/bin/sh", "-c", command};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        started = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) == 0;
    }

    ~Player()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Log() const { return account + "'s client.log:\n" + home.ReadFile("client.log"); }

    Reading Read() const
    {
        Reading reading;
        std::istringstream lines(home.ReadFile("hud"));
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            if (key == "input")
                reading.input = rest;
            else if (key == "step")
                reading.step = rest;
            else if (key == "money")
                reading.money = rest;
            else if (key == "chat")
                reading.chat = rest;
            else if (key == "equipped")
                reading.equipped = std::atol(rest.c_str());
            else if (key == "lobbystatus")
                reading.lobbyStatus = rest;
            else if (key == "lobbyheader")
                reading.lobbyHeader = rest;
            else if (key == "mapzoom")
                reading.mapZoom = std::atof(rest.c_str());
            else if (key == "world") {
                std::istringstream in(rest);
                double y = 0.0;
                reading.hasWorld = static_cast<bool>(in >> reading.worldX >> y >> reading.worldZ);
            }
            else if (key == "rect") {
                std::istringstream in(rest);
                std::string name;
                Rect r;
                int collapsed = 1;
                in >> name >> r.x >> r.y >> r.w >> r.h >> collapsed;
                r.collapsed = collapsed != 0;
                reading.rects[name] = r;
            }
        }
        return reading;
    }

    bool WaitFor(const std::function<bool(const Reading&)>& holds, Reading& reading) const
    {
        return TST::WaitUntil(
            [&] {
                reading = Read();
                return holds(reading);
            },
            kCeilingMs);
    }

    bool FindWindow()
    {
        return TST::WaitUntil(
            [&] {
                windowId = TST::RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                           " 2>/dev/null")
                               .output;
                windowId = windowId.substr(0, windowId.find('\n'));
                return !windowId.empty();
            },
            kCeilingMs);
    }

    // The windows share the screen: the one acted on or looked at comes up.
    void Raise() const
    {
        std::system(("xdotool windowraise " + windowId + " windowfocus --sync " + windowId + " 2>/dev/null").c_str());
    }

    // Held over a few frames: the client reads the buttons once a frame.
    void Click(int x, int y) const
    {
        Raise();
        std::system(("xdotool mousemove --window " + windowId + " " + std::to_string(x) + " " + std::to_string(y) +
                     " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1")
                        .c_str());
    }

    // Pressed, moved in steps over a few frames, released.
    void Drag(int fromX, int fromY, int toX, int toY) const
    {
        Raise();
        const std::string move = "xdotool mousemove --window " + windowId + " ";
        std::system((move + std::to_string(fromX) + " " + std::to_string(fromY) + " sleep 0.3 mousedown 1 sleep 0.3")
                        .c_str());
        for (int i = 1; i <= 8; ++i)
            std::system((move + std::to_string(fromX + (toX - fromX) * i / 8) + " " +
                         std::to_string(fromY + (toY - fromY) * i / 8) + " sleep 0.25")
                            .c_str());
        std::system("xdotool sleep 0.3 mouseup 1");
    }

    void Type(const std::string& text) const
    {
        Raise();
        std::system(("xdotool type --delay 60 " + ShellQuoted(text)).c_str());
    }

    // Held over a few frames, as a hand presses it.
    void Key(const std::string& key) const
    {
        Raise();
        std::system(("xdotool keydown " + key + " sleep 0.3 keyup " + key).c_str());
    }

    bool WaitForLog(const std::string& line) const
    {
        return TST::WaitUntil([&] { return Log().find(line) != std::string::npos; }, kCeilingMs);
    }

    gdImagePtr Capture() const
    {
        Raise();
        const std::string shot = home.Join("shot.png");
        if (std::system(("import -silent -window " + windowId + " " + ShellQuoted(shot) + " 2>/dev/null").c_str()) != 0)
            return nullptr;
        FILE* file = std::fopen(shot.c_str(), "rb");
        if (!file)
            return nullptr;
        gdImagePtr image = gdImageCreateFromPng(file);
        std::fclose(file);
        return image;
    }

    void Quit() { home.WriteFile("quit", ""); }

    int WaitForExit()
    {
        int status = -1;
        if (!TST::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kCeilingMs))
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool started = false;

private:
    std::string account;
    TST::TempDir home;
    pid_t pid = -1;
    std::string windowId;
};

Rgb At(gdImagePtr image, int x, int y)
{
    const int pixel = gdImageGetTrueColorPixel(image, x, y);
    return {gdTrueColorGetRed(pixel), gdTrueColorGetGreen(pixel), gdTrueColorGetBlue(pixel)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Rgb& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Pixels of the rectangle near the colour (text drawn in it), or, with no
// colour, far from black.
int PixelsIn(gdImagePtr image, const Rect& r, const Rgb* colour)
{
    int count = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const Rgb c = At(image, x, y);
            count += colour ? Near(c, *colour, 24) : (c.r > 96 && c.g > 96 && c.b > 96);
        }
    return count;
}

// The colour at a point once the window shows it; the last one seen.
bool ColourAt(const Player& player, int x, int y, const Rgb& colour, Rgb& seen)
{
    const bool shown = TST::WaitUntil(
        [&] {
            gdImagePtr image = player.Capture();
            if (!image)
                return false;
            seen = At(image, x, y);
            gdImageDestroy(image);
            return Near(seen, colour);
        },
        kCeilingMs);
    std::cout << "capture at " << x << "," << y << ": " << Describe(seen) << "\n";
    return shown;
}

int CountIn(const Player& player, const Rect& r, const Rgb* colour, int least)
{
    int count = 0;
    TST::WaitUntil(
        [&] {
            gdImagePtr image = player.Capture();
            if (!image)
                return false;
            count = PixelsIn(image, r, colour);
            gdImageDestroy(image);
            return count >= least;
        },
        kCeilingMs);
    std::cout << "capture of " << r.x << "," << r.y << " " << r.w << "x" << r.h << ": " << count << " text pixels\n";
    return count;
}

TEST(GlCityHudRoadTest, MoneyMapChatBagTalentsAndSportLobbyInTwoClientsAgainstTheStandIn)
{
    if (!std::getenv("DISPLAY") || !HasTool("xdotool") || !HasTool("import")) {
        if (const char* required = std::getenv("Brisk_REQUIRE_GL"); required && std::string(required) == "1")
            FAIL() << "no X display, xdotool or import (Brisk_REQUIRE_GL=1)";
        GTEST_SKIP() << "needs an X display with xdotool and ImageMagick's import";
    }
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    // The sample accounts of deliverable/server/README.md.
    Player ada("Ada", 1001, "ada-offline-1", server.GetClientDir());
    Player bea("Bea", 1003, "bea-offline-2", server.GetClientDir());
    ASSERT_TRUE(ada.started && bea.started);
    ASSERT_TRUE(ada.FindWindow()) << "timed out waiting for Ada's window\n" << ada.Log();
    ASSERT_TRUE(bea.FindWindow()) << "timed out waiting for Bea's window\n" << bea.Log();

    // The money: the stand-in's value for avatar 1001, drawn in its colour.
    Reading a, b;
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.money == "Money: 1500"; }, a))
        << "timed out waiting for the money text; step " << a.step << ", text \"" << a.money << "\"\n"
        << ada.Log() << server.GetStandardError();
    const int moneyPixels = CountIn(ada, a.rects["hudMoney"], &kMoneyText, 20);
    EXPECT_GE(moneyPixels, 20) << "the money label shows " << moneyPixels << " pixels of its text colour";
    ASSERT_TRUE(bea.WaitFor([](const Reading& r) { return r.money == "Money: 800"; }, b))
        << "timed out waiting for Bea's money text; text \"" << b.money << "\"\n" << bea.Log();

    // "Map": the minimap, hidden until then.
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.Of("cityMap").w > 0; }, a))
        << "timed out waiting for the \"Map\" button; step " << a.step << ", its rectangle "
        << a.Of("cityMap").x << "," << a.Of("cityMap").y << " " << a.Of("cityMap").w << "x" << a.Of("cityMap").h
        << (a.Of("cityMap").collapsed ? " collapsed" : "") << "\n"
        << ada.Log();
    ada.Click(a.rects["cityMap"].CentreX(), a.rects["cityMap"].CentreY());
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return !r.Of("minimapMap").collapsed; }, a))
        << "timed out waiting for \"Map\" to show the minimap\n" << ada.Log();
    // At the pixels computed from the engine's positions: the own marker
    // where the avatar stands, the map picture's fountain at its place.
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.hasWorld && r.Of("minimapMap").w > 0; }, a))
        << "timed out waiting for the avatar's place and the minimap's rectangle\n" << ada.Log();
    // Not yet zoomed: the picture holds the whole floor.
    EXPECT_EQ(a.mapZoom, 1.0) << "the minimap's zoom";
    Rgb seen{};
    const Rect map = a.rects["minimapMap"];
    const double perUnit = map.w / kMapUnits;
    const int markerX = static_cast<int>(map.x + map.w / 2 - a.worldX * perUnit);
    const int markerY = static_cast<int>(map.y + map.w / 2 - a.worldZ * perUnit);
    EXPECT_TRUE(ColourAt(ada, markerX, markerY, kOwnMarker, seen))
        << "the minimap at " << markerX << "," << markerY << ", the avatar's place (" << a.worldX << " " << a.worldZ
        << "), shows " << Describe(seen) << ", not the player's marker";
    const int fountainX = map.x + map.w / 2;
    const int fountainY = static_cast<int>(map.y + map.w / 2 - kFountainZ * perUnit);
    TST::WaitUntil(
        [&] {
            gdImagePtr image = ada.Capture();
            if (!image)
                return false;
            seen = At(image, fountainX, fountainY);
            gdImageDestroy(image);
            return seen.r >= 64 && seen.r >= seen.g + 48 && seen.r >= seen.b + 48;
        },
        kCeilingMs);
    EXPECT_TRUE(seen.r >= 64 && seen.r >= seen.g + 48 && seen.r >= seen.b + 48)
        << "the minimap at the fountain's place " << fountainX << "," << fountainY << " shows " << Describe(seen)
        << ", not the map picture's red";

    // A chat line typed in Ada's window reaches Bea's, censored.
    ada.Click(a.rects["chatInput"].CentreX(), a.rects["chatInput"].CentreY());
    ada.Type("what a darn fine day");
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.input == "what a darn fine day"; }, a))
        << "timed out waiting for the typed line in Ada's chat input; it holds \"" << a.input << "\"\n" << ada.Log();
    ada.Click(a.Of("chatSend").CentreX(), a.Of("chatSend").CentreY());
    ASSERT_TRUE(bea.WaitFor([](const Reading& r) { return r.chat.find("fine day") != std::string::npos; }, b))
        << "timed out waiting for the chat line in Bea's window; chat \"" << b.chat << "\"\n"
        << ada.Log() << bea.Log() << server.GetStandardError();
    EXPECT_NE(b.chat.find("what a *** fine day"), std::string::npos) << b.chat;
    EXPECT_EQ(b.chat.find("darn"), std::string::npos) << b.chat;
    const int chatPixels = CountIn(bea, b.rects["chatLines"], nullptr, 20);
    EXPECT_GE(chatPixels, 20) << "Bea's chat window shows " << chatPixels << " text pixels";

    // The bag: the red cap dragged to the head slot paints it red.
    ada.Click(a.rects["hudBag"].CentreX(), a.rects["hudBag"].CentreY());
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return !r.Of("BagScreen").collapsed; }, a))
        << "timed out waiting for the bag\n" << ada.Log();
    const Rect cap = a.rects["bagItemCap"];
    const Rect head = a.rects["slotHead"];
    EXPECT_TRUE(ColourAt(ada, head.x + 4, head.y + 4, kEmptySlot, seen))
        << "the empty head slot shows " << Describe(seen);
    ada.Drag(cap.CentreX(), cap.CentreY(), head.CentreX(), head.CentreY());
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.equipped == 70021; }, a))
        << "timed out waiting for the cap in the head slot\n" << ada.Log();
    EXPECT_TRUE(ColourAt(ada, head.x + 4, head.y + 4, kRedCap, seen))
        << "the head slot after the drop shows " << Describe(seen);

    // Bea answers with Return in her chat input: the line comes back to Ada.
    bea.Click(b.Of("chatInput").CentreX(), b.Of("chatInput").CentreY());
    bea.Type("see you at the courts");
    ASSERT_TRUE(bea.WaitFor([](const Reading& r) { return r.input == "see you at the courts"; }, b))
        << "timed out waiting for the typed line in Bea's chat input; it holds \"" << b.input << "\"\n" << bea.Log();
    bea.Key("Return");
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.chat.find("see you at the courts") != std::string::npos; }, a))
        << "timed out waiting for Bea's line sent with Return in Ada's window; chat \"" << a.chat << "\"\n"
        << bea.Log() << ada.Log();
    EXPECT_TRUE(bea.WaitFor([](const Reading& r) { return r.input.empty(); }, b))
        << "Bea's chat input still holds \"" << b.input << "\" after Return";

    // The talents, asked for with the bag still open: their screen takes
    // the bag's place and the bag closes, so that the bag's slots (the cap's
    // red) no longer show below the talents' panel.
    ada.Click(a.Of("hudTalents").CentreX(), a.Of("hudTalents").CentreY());
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return !r.Of("TalentsScreen").collapsed; }, a))
        << "timed out waiting for the talents screen\n" << ada.Log();
    EXPECT_TRUE(a.Of("BagScreen").collapsed) << "the bag stays open under the talents screen";
    int capPixels = 0;
    TST::WaitUntil(
        [&] {
            gdImagePtr image = ada.Capture();
            if (!image)
                return false;
            capPixels = PixelsIn(image, head, &kRedCap);
            gdImageDestroy(image);
            return capPixels < 20;
        },
        kCeilingMs);
    EXPECT_LT(capPixels, 20) << "the bag's head slot at " << head.x << "," << head.y << " still shows the cap's red on "
                             << capPixels << " pixels with the talents screen shown";
    const Rect sprint = a.Of("talentSprint");
    EXPECT_TRUE(ColourAt(ada, sprint.x + 4, sprint.y + 4, kSprintTalent, seen))
        << "the talents screen's first talent shows " << Describe(seen);
    // The empty active slots: their own grey over most of their rectangle
    // and their labels' text, not the pictures of the bag's items.
    for (const char* name : {"talentSlot1", "talentSlot2"}) {
        const Rect slot = a.Of(name);
        const int area = slot.w * slot.h;
        const int grey = CountIn(ada, slot, &kActiveSlot, area * 3 / 4);
        EXPECT_GE(grey, area * 3 / 4) << name << " at " << slot.x << "," << slot.y << " " << slot.w << "x" << slot.h
                                      << " shows its grey on " << grey << " of " << area << " pixels";
        const int text = CountIn(ada, slot, nullptr, 20);
        EXPECT_GE(text, 20) << name << "'s label shows " << text << " text pixels";
    }
    ada.Click(a.Of("hudTalents").CentreX(), a.Of("hudTalents").CentreY());
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return r.Of("TalentsScreen").collapsed; }, a))
        << "timed out waiting for the talents screen to close\n" << ada.Log();

    // The sports: the list's "Tennis" enters the tennis lobby of the
    // stand-in, which answers.
    ada.Click(a.Of("hudRoom").CentreX(), a.Of("hudRoom").CentreY());
    ASSERT_TRUE(ada.WaitFor([](const Reading& r) { return !r.Of("CitySports").collapsed; }, a))
        << "timed out waiting for the sport list\n" << ada.Log();
    const Rect tennis = a.Of("sportTennis");
    EXPECT_TRUE(ColourAt(ada, tennis.x + 4, tennis.y + 4, kSportButton, seen))
        << "the sport list's first button shows " << Describe(seen);
    ada.Click(tennis.CentreX(), tennis.CentreY());
    // The lobby screen on the window: its status says the lobby was reached
    // and its rooms header what the stand-in's room list answered, both
    // drawn in their colours.
    ASSERT_TRUE(ada.WaitFor(
        [](const Reading& r) {
            return !r.Of("LobbyScreen").collapsed && r.lobbyStatus == "In the Tennis lobby" &&
                   (r.lobbyHeader.rfind("Rooms (", 0) == 0 || r.lobbyHeader == "No room yet: create one");
        },
        a))
        << "timed out waiting for the tennis lobby's screen with the stand-in's room list; status \"" << a.lobbyStatus
        << "\", rooms header \"" << a.lobbyHeader << "\"" << (a.Of("LobbyScreen").collapsed ? ", screen collapsed" : "")
        << "\n" << ada.Log() << server.GetStandardError();
    const int statusPixels = CountIn(ada, a.Of("lobbyStatus"), &kLobbyStatus, 20);
    EXPECT_GE(statusPixels, 20) << "the lobby's status \"" << a.lobbyStatus << "\" shows " << statusPixels << " text pixels";
    const int headerPixels = CountIn(ada, a.Of("lobbyRoomsHeader"), &kLobbyHeader, 20);
    EXPECT_GE(headerPixels, 20) << "the lobby's rooms header \"" << a.lobbyHeader << "\" shows " << headerPixels
                                << " text pixels";

    ada.Quit();
    bea.Quit();
    EXPECT_EQ(ada.WaitForExit(), 0) << ada.Log();
    EXPECT_EQ(bea.WaitForExit(), 0) << bea.Log();
    EXPECT_NE(ada.Log().find("Inventory: slot Head holds item 70021 colour ffd02020"), std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
}

} // namespace
