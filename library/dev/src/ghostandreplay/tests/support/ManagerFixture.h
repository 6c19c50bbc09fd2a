/*
 * Points HOME and the XDG folders into a temporary directory for each test, then has SetUp fetch
 * the manager singleton and TearDown release it, so no manager instance carries over to the next
 * test.
 */
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace GHOSTTEST {

// A fresh manager whose documents folder lies in a temporary home.
class ManagerFixture : public ::testing::Test
{
protected:
    ManagerFixture()
        : homeEnv("HOME", home.Path().c_str()), dataEnv("XDG_DATA_HOME", home.Join("data").c_str()),
          configEnv("XDG_CONFIG_HOME", home.Join("config").c_str())
    {
    }
    void SetUp() override { manager = GhostAndReplay::GhostAndReplayManager::GetInstance(); }
    void TearDown() override { GhostAndReplay::GhostAndReplayManager::ReleaseInstance(); }

    // Must stay the first member: the constructor builds the three variables from its path, and
    // members are initialized in declaration order.
    const TST::TempDir home;
    const TST::ScopedEnv homeEnv;
    const TST::ScopedEnv dataEnv;
    const TST::ScopedEnv configEnv;
    TST::LogCapture log;
    GhostAndReplay::GhostAndReplayManager* manager = nullptr;
};

} // namespace GHOSTTEST
