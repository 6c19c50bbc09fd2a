#pragma once

// A launcher session in a game folder of its own: the stand-in game with its
// version record, "Version.txt" and "brisk.cfg", and settings that point the
// launcher at the loopback server.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/LauncherApp.h"
#include "launcher/src/tests/support/LauncherFixture.h"

namespace LauncherTest {

// A game folder with the stand-in game, its version record and the
// launcher's files; settings that point the launcher at the loopback server.
class SessionTest : public testing::Test
{
protected:
    SessionTest() : here(program.Path())
    {
        WriteVersion("1,5,0,0");
        program.WriteFile("Version.txt", "[Personalization]\nTheme=T\nReference=R\nTimestamp=20261228\n");
        program.WriteFile("brisk.cfg", "[General]\nProduct=LumenfieldPark\n");
        std::filesystem::copy_file(LUMEN_FAKE_GAME_PATH, GamePath());
        program.WriteFile("Launcher", "launcher");
        user.WriteSettings("UpdateHost=127.0.0.1:" + Port() + "\nReferenceSite=" + server.Url("/reference") + "\n");
        server.Serve("/reference", "<html/>");
        server.Serve("/launcher/launcher.php", LauncherXml());
        server.Serve("/update.php", "<rss><channel><title>Up to date</title></channel></rss>");
    }

    std::string Port() const
    {
        const std::string url = server.Url("");
        return url.substr(url.rfind(':') + 1);
    }
    std::string GamePath() const { return program.Join("LumenfieldPark"); }
    std::string StartedFile() const { return GamePath() + ".started"; }
    void WriteVersion(const std::string& text) { program.WriteFile("LumenfieldPark.version", text + "\n"); }
    std::string LauncherXml(const std::string& serverList = "") const
    {
        std::string gameStarted = server.Url("/game_started?v=%1&amp;l=%2&amp;t=%3&amp;r=%4&amp;ts=%5");
        return "<?xml version=\"1.0\"?><launcher><interface size=\"600,400\" caption=\"Lumenfield Park\">"
               "<servertree coords=\"10,10,200,300\"/></interface>" +
               (serverList.empty()
                    ? "<serverlist default=\"main\"><group title=\"Europe\"><server id=\"test\" title=\"Test\">"
                      "<Name>Test</Name></server><server id=\"main\" title=\"Main\"><Name>Main</Name><Port>4000</Port>"
                      "<GameStartedURL>" + gameStarted + "</GameStartedURL><UpdateURL>" +
                          server.Url("/update.php?v=%d&amp;l=%s") + "</UpdateURL></server></group></serverlist>"
                    : serverList) +
               "</launcher>";
    }

    // One launcher session with the arguments.
    void Run(const std::vector<std::string>& arguments = {})
    {
        Launcher::CLauncherApp app(program.Join("Launcher"), arguments);
        app.SetView(&view);
        app.SetAutoStartDelay(std::chrono::milliseconds(50));
        app.SetExitHandler([this](int code) { exitCodes.push_back(code); });
        app.SetRenderPng(renderPng);
        app.SetWindowed(windowed);
        EXPECT_EQ(app.InitInstance(), 0);
        modulePath = app.GetModulePath();
        demoNumber = app.GetDemoNumber();
    }
    std::vector<std::string> StartedLines()
    {
        std::vector<std::string> lines;
        if (!LauncherTest::WaitUntil([&] { return std::filesystem::exists(StartedFile()); }))
            return lines;
        std::ifstream in(StartedFile());
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    LauncherTest::UserEnvironment user;
    LauncherTest::LogRecorder log;
    LauncherTest::FixtureServer server;
    TST::TempDir program;
    TST::ScopedCurrentDir here;
    LauncherTest::RecordingView view;
    std::string modulePath;
    int demoNumber = -1;
    std::vector<int> exitCodes;
    std::string renderPng;
    bool windowed = false;
};

} // namespace LauncherTest
