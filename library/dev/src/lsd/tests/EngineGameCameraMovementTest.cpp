/*
 * Checks which matrix the camera follows, how the current cameraman is chosen from a director's
 * list, and how a camera move reaches the sound listener. The movement asks a holder for its
 * target, here a player that follows an element, and asks the director it creates for the current
 * camera, so both answers stay empty until those exist. The listener test works on the
 * process-wide sound manager, opened on a null device and released at the end so that nothing is
 * carried over to later tests.
 */
#include "library/dev/src/lsd/EngineGameCameraMovement.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/lsd/Player.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"

namespace {

using LSDTest::ElementWorld;
using LSDTest::FakeModel;

TEST(EngineGameCameraMovementTest, TargetIsTheElementUntilItsHeadIsReady)
{
    ElementWorld world;
    LSD::EngineGameCameraMovement movement;
    LSD::Player player(nullptr);
    movement.SetTargetHolder(&player);
    SPM::V3d position;
    EXPECT_FALSE(movement.HasTarget());
    EXPECT_FALSE(movement.GetTargetPosition(position));

    std::unique_ptr<LSDTest::TestElement> element(world.Make("hero"));
    element->SetPos(SPM::V3d(1, 2, 3));
    auto* model = new FakeModel;
    model->ready = false;
    // The head sits at height 9 and the element at height 2, so the y of the target matrix tells
    // which of the two was used.
    model->nodes["Head"].SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, 9, 0)));
    element->SetModel(model);
    player.SetFollowedElement(element.get());
    ASSERT_TRUE(movement.HasTarget());
    ASSERT_TRUE(movement.GetTargetPosition(position));
    EXPECT_FLOAT_EQ(position.z, 3.0f);

    SPM::Mtx4x3 target;
    movement.GetTargetMatrix(target);
    EXPECT_FLOAT_EQ(target.pos.y, 2.0f);
    // Nothing is set again on the movement: readiness is looked at on each call, so the target
    // jumps from 2 to 9 as soon as the model is ready.
    model->ready = true;
    movement.GetTargetMatrix(target);
    EXPECT_FLOAT_EQ(target.pos.y, 9.0f);
}

TEST(EngineGameCameraMovementTest, SelectCameramanWrapsAndIgnoresAnEmptyList)
{
    LSD::EngineGameCameraMovement movement;
    EXPECT_EQ(movement.GetCurrentCameraNode(), nullptr);
    movement.SelectCameramanByIndex(1); // no director yet
    movement.CreateDirector();
    Camera::CameraDirector* director = movement.GetDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_NE(director->GetMovementNotifier(), nullptr);
    movement.SelectCameramanByIndex(5); // none: ignored
    EXPECT_EQ(movement.GetCurrentCameraNode(), nullptr);

    director->CreateCameraman("Cameraman", "a", "g");
    director->CreateCameraman("Static", "b", "g");
    director->CreateCameraman("Animated", "c", "g");
    Camera::Cameraman* third = director->GetCameramen().at(2);
    // With three cameramen, 5 gives place 2 (5 modulo 3). The next step goes from place 2 round to
    // place 0, and -1 goes to the last place.
    movement.SelectCameramanByIndex(5);
    EXPECT_EQ(director->GetCurrentCameraman(), third);
    EXPECT_EQ(movement.GetCurrentCameraNode(), &third->GetCamera());
    movement.SetNextCameraman();
    EXPECT_EQ(director->GetCurrentCameraman()->GetName(), "a");
    movement.SelectCameramanByIndex(-1);
    EXPECT_EQ(director->GetCurrentCameraman()->GetName(), "c");

    // Permanent ones survive a level change.
    director->GetCameramen()[0]->SetPermanent(true);
    director->ClearCameramen(false);
    ASSERT_EQ(director->GetCameramen().size(), 1u);
    EXPECT_EQ(director->GetCameramen()[0]->GetName(), "a");

    // Recreating replaces the director.
    movement.CreateDirector();
    EXPECT_TRUE(movement.GetDirector()->GetCameramen().empty());

    // The render interface answers from the movement it is given, so its director and camera must
    // be the movement's own, here a director without cameramen.
    LSD::EngineGameRender render(movement);
    EXPECT_EQ(render.GetCameraDirector(), movement.GetDirector());
    EXPECT_EQ(render.GetCurrentCamera(), movement.GetCurrentCameraNode());
    EXPECT_EQ(render.GetScreenSize(), (std::pair<int32_t, int32_t>(0, 0)));
}

} // namespace

namespace {

TEST(CameraUpdateSoundListenerTest, NonFiniteCameraPositionLeavesTheListener)
{
    SND::SoundManager* const sounds = SND::SoundManager::GetInstance();
    SND::Testing::OpenNullDevice(*sounds);
    LSD::CameraUpdateSoundListener listener;
    listener.OnCameraMoved(SPM::Mtx4x3(SPM::V3d(1, 2, 3)));
    EXPECT_EQ(sounds->GetListenerTransform().pos, SPM::V3d(1, 2, 3));
    // Only y is bad, yet x and z must not pass either: one non-finite coordinate refuses the whole
    // position, and the listener stays at (1, 2, 3).
    for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        listener.OnCameraMoved(SPM::Mtx4x3(SPM::V3d(4, bad, 6)));
        EXPECT_EQ(sounds->GetListenerTransform().pos, SPM::V3d(1, 2, 3));
    }
    sounds->Shutdown();
    SND::SoundManager::ReleaseInstance();
}

} // namespace
