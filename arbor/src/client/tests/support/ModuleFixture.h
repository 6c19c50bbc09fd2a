#pragma once

#include <gtest/gtest.h>

#include "arbor/src/client/tests/support/BareModule.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace ArborTest {

// An interface file "IngameElements.ui" in the folder "Interface" of dir
// holding one empty widget "IngameInterface", and the initializer's
// "Interface" directory pointed at it: the next global data load finds the
// in-game interface there.
inline void WriteIngameInterface(const TST::TempDir& dir, GAF::GameInitializer& initializer)
{
    dir.WriteFile("Interface/IngameElements.ui",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"5.0\"><class>IngameElements</class>"
                  "<widget class=\"QWidget\" name=\"IngameInterface\"/></ui>\n");
    initializer.SetDirectory("Interface", dir.Join("Interface"));
}

// What a client module started in a test needs around it: the network layer,
// a counting renderer and the GUI's textures. The module started by the
// test ends after it, with its Lua state and the hub.
class ModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override { textures = PrepareModuleStart(); }

    void TearDown() override
    {
        GAFTest::EndModule();
        // The empty module's state goes too: later tests make their own.
        LUA::DestroyGlobalState();
        // A GUI an earlier test left alive must not keep the engine's state.
        if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
            gui->RegisterLuaMethods(nullptr);
        GUI::TextureHandler::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        if (OnlineFramework::OnlineClient::PeekInstance())
            OnlineFramework::OnlineClient::ReleaseInstance();
    }

    GUI::TextureHandler* textures = nullptr;
};

} // namespace ArborTest
