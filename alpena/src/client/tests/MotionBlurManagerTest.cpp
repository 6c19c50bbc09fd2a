/*
 * Checks how speed and boost become the blur velocity written to a render target. The manager is
 * static and keeps only pointers, so the fixture sets the target and the design record before each
 * test and takes both away after it. Each Update then reads the record afresh and writes the
 * result into blur, where the tests look.
 */
#include <memory>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/MotionBlurManager.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/renderer/MotionBlur.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Alpena::MotionBlurManager;

// The blur of a frame: minimum 0.1 up to 0.5 by speed between 20 and 80 km/h.
class MotionBlurManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        design = std::make_unique<Alpena::AlpenaLuaAccessor>();
        design->minimumBlur = 0.1f;
        design->maxSpeedInducedBlur = 0.5f;
        design->minBlurSpeedKMH = 20.0f;
        design->maxBlurSpeedKMH = 80.0f;
        design->boostBlurAddition = 0.5f;
        design->blurLossPerSecond = 1.0f;
        MotionBlurManager::SetTarget(&blur);
        MotionBlurManager::Init(design.get());
        // Clears a boost left by an earlier test, since the manager's state is static.
        MotionBlurManager::Reset();
    }
    // Runs before the fixture's members are destroyed, so the manager is not left pointing at a
    // dead blur or record.
    void TearDown() override
    {
        MotionBlurManager::SetTarget(nullptr);
        MotionBlurManager::Init(nullptr);
    }

    Renderer::MotionBlur blur;
    std::unique_ptr<Alpena::AlpenaLuaAccessor> design;
};

} // namespace

TEST_F(MotionBlurManagerTest, TheSpeedRampsTheBlurBetweenTheTwoSpeeds)
{
    struct Row
    {
        float minKmh, maxKmh, speed, blur;
    };
    // At 50 between 20 and 80, r is 30 / 60 = 0.5, and the blur is 0.1 + 0.5 * (0.5 - 0.1) = 0.3.
    // Equal speeds would divide by zero, so they act as a step.
    const Row rows[] = {
        {20, 80, 0, 0.1f},   {20, 80, 20, 0.1f},  {20, 80, 50, 0.3f},
        {20, 80, 80, 0.5f},  {20, 80, 200, 0.5f}, // r stops at 1
        {50, 50, 50, 0.1f},  {50, 50, 50.5f, 0.5f}, // equal speeds: r 0 at or below, 1 above
        {50, 50, 10, 0.1f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.minKmh << ".." << row.maxKmh << " at " << row.speed);
        design->minBlurSpeedKMH = row.minKmh;
        design->maxBlurSpeedKMH = row.maxKmh;
        MotionBlurManager::Update(0.016f, row.speed);
        EXPECT_FLOAT_EQ(row.blur, blur.GetVelocity());
    }
}

TEST_F(MotionBlurManagerTest, ABoostFlaresAtFullSpeedAndFadesAtItsLossRate)
{
    TST::LogCapture log;
    MotionBlurManager::TriggerBoost();
    // No time passes, so the boost is still whole.
    MotionBlurManager::Update(0.0f, 100.0f);
    EXPECT_FLOAT_EQ(1.0f, blur.GetVelocity()); // 0.5 + the whole boost
    // A quarter second at a loss of 1 per second takes the boost from 0.5 to 0.25.
    MotionBlurManager::Update(0.25f, 100.0f);
    EXPECT_FLOAT_EQ(0.75f, blur.GetVelocity());
    MotionBlurManager::Update(0.25f, 100.0f);
    EXPECT_FLOAT_EQ(0.5f, blur.GetVelocity());
    MotionBlurManager::Update(1.0f, 100.0f); // never below 0
    EXPECT_EQ(0.0f, MotionBlurManager::GetBoost());
    EXPECT_FLOAT_EQ(0.5f, blur.GetVelocity());

    // At or below the low speed the boost shows nothing.
    MotionBlurManager::TriggerBoost();
    MotionBlurManager::Update(0.0f, 20.0f);
    EXPECT_FLOAT_EQ(0.1f, blur.GetVelocity());
    // The boost is still held in full; it is only not shown at this speed.
    EXPECT_FLOAT_EQ(0.5f, MotionBlurManager::GetBoost());
    EXPECT_EQ(2, log.Count("BLUR BOOST !", "INFO", "Quarrow.Alpena"));

    MotionBlurManager::Reset();
    EXPECT_EQ(0.0f, MotionBlurManager::GetBoost());
    // Reset writes 0, below the minimum of 0.1, which comes back with the next Update.
    EXPECT_EQ(0.0f, blur.GetVelocity());
}

TEST_F(MotionBlurManagerTest, WithoutItsRecordTheManagerDoesNothing)
{
    MotionBlurManager::Update(0.0f, 50.0f);
    EXPECT_FLOAT_EQ(0.3f, blur.GetVelocity());
    {
        // Another record going away leaves the active one.
        Alpena::AlpenaLuaAccessor other;
    }
    EXPECT_EQ(design.get(), MotionBlurManager::GetParameters());
    // The record's destructor detaches it from the manager, so no stale pointer is read below.
    design.reset();
    EXPECT_EQ(nullptr, MotionBlurManager::GetParameters());
    // With the record this speed would give 0.5; the blur staying at 0.3 shows that nothing was
    // written.
    MotionBlurManager::Update(0.0f, 80.0f);
    MotionBlurManager::TriggerBoost();
    EXPECT_FLOAT_EQ(0.3f, blur.GetVelocity());
    EXPECT_EQ(0.0f, MotionBlurManager::GetBoost());
}
