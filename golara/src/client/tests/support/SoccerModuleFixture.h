#pragma once

#include <gtest/gtest.h>

#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace GolaraTest {

using SoccerModuleFactory =
    ArborTest::BareModuleFactory<ArborTest::BareEngineModuleInitializer<Golara::Initializer, Golara::GameEngine>>;

// The bare soccer module, started on a configuration whose server nobody
// answers; a test's own SetUp goes on only when the module is there.
class SoccerModuleFixture : public ArborTest::ModuleFixture
{
protected:
    void SetUp() override
    {
        ArborTest::ModuleFixture::SetUp();
        static SoccerModuleFactory factory;
        factory.configuration =
            dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        engine = dynamic_cast<Golara::GameEngine*>(GAFTest::StartModule("Golara", factory));
        ASSERT_NE(engine, nullptr);
        level = engine->GetLevelEngine();
        ASSERT_NE(level, nullptr);
    }

    TST::TempDir dir;
    Golara::GameEngine* engine = nullptr;
    LSD::LevelEngine* level = nullptr;
};

} // namespace GolaraTest
