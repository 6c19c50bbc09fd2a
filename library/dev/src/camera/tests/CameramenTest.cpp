/*
 * Checks the cameraman classes directly in C++, without a director or Lua. Most tests feed a
 * "camera" element through CameraText and Construct, attach a target node, call Compute and then
 * read the result from the camera node's local matrix. Settings such as a target or a follow input
 * show up there only after Compute, so that order matters. Parsing relies on the XML library,
 * which the program's global test environment starts before the tests run. Refused parameters are
 * checked through captured log messages.
 */
#include "library/dev/src/camera/Cameraman.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

using SPM::Mtx3;
using SPM::Mtx4x3;
using SPM::V3d;

namespace {

// Reads a "camera" element text into the cameraman.
bool Construct(Camera::Cameraman& cameraman, const std::string& text)
{
    std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    EXPECT_TRUE(document) << text;
    // The expectation above only records a failure and carries on, so this return keeps the
    // missing document from being dereferenced.
    if (!document)
        return false;
    // Kept in a local because the document is released before returning.
    const bool result = cameraman.ConstructFromXMLElement(*document->GetRoot());
    document->Release();
    return result;
}

// The matrix is sixteen numbers in rows of four, with the position in the last row. The default is
// an identity, but reading turns the right and at rows round, so a cameraman built from it faces
// -z. The name in the element does not name the object; tests that need one in the log call
// SetName.
std::string CameraText(const std::string& params, const std::string& mtx = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1")
{
    return "<camera name=\"c\"><mtx>" + mtx + "</mtx><parameters>" + params + "</parameters></camera>";
}

void ExpectNear(const V3d& expected, const V3d& actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Counts the notifications and keeps the position from the latest one, so a test can tell which
// matrix was reported.
struct CountingNotifier : Camera::MovementUpdateInterface
{
    void OnCameraMoved(const Mtx4x3& moved) override
    {
        ++calls;
        position = moved.pos;
    }
    int calls = 0;
    V3d position;
};

} // namespace

TEST(CameramenTest, FieldOfViewOnlyTakesOpenRangeAndClipsRecomputeDepthTerms)
{
    Camera::Cameraman cameraman;
    EXPECT_FLOAT_EQ(60.0f, cameraman.GetFOV());
    // 0 and 180 are themselves refused, and the angle stays at 60 rather than moving to the
    // nearest allowed value.
    for (float refused : {0.0f, 180.0f, -5.0f}) {
        cameraman.SetFOV(refused);
        EXPECT_FLOAT_EQ(60.0f, cameraman.GetFOV()) << refused;
    }
    cameraman.SetFOV(90.0f);
    EXPECT_FLOAT_EQ(90.0f, cameraman.GetFOV());

    cameraman.SetFarClip(15000.0f);
    cameraman.SetNearClip(10.0f);
    const SPM::CameraNode& node = cameraman.GetCamera();
    // GetDepth(0) yields the scale far / (far - near). GetDepth(1) lies below it by near * far /
    // (far - near), here 150000 / 14990 or about 10.007. Together they show that both terms follow
    // the new clips.
    const float scale = node.GetDepth(0.0f);
    EXPECT_FLOAT_EQ(15000.0f / 14990.0f, scale);
    EXPECT_FLOAT_EQ(10.0f * 15000.0f / 14990.0f, scale - node.GetDepth(1.0f));
}

TEST(CameramenTest, PitchLimitsClampAndAnUnchangedAngleKeepsTheMatrix)
{
    Camera::Cameraman cameraman;
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), cameraman.GetCamera().GetLocalMatrix()));
    cameraman.SetPitchLimits(true, -30.0f, 45.0f);
    // From 0 the pitch would become 100, and the upper limit holds it at 45.
    cameraman.ModifyPitch(100.0f);
    EXPECT_FLOAT_EQ(45.0f, cameraman.GetPitch());

    // A file rotation set by hand stays until the pitch really changes.
    Mtx4x3 marker = cameraman.GetCamera().GetLocalMatrix();
    // No pitch alone gives this right row, so it would be lost if the rotation were rebuilt from
    // the angles.
    marker.right = V3d(0.0f, 0.0f, 1.0f);
    cameraman.SetMatrix(marker);
    // 45 + 100 is clamped back to 45. The angle has not changed, so the matrix must not be rebuilt
    // and the marker survives.
    cameraman.ModifyPitch(100.0f);
    EXPECT_FLOAT_EQ(45.0f, cameraman.GetPitch());
    ExpectNear(V3d(0.0f, 0.0f, 1.0f), cameraman.GetCamera().GetLocalMatrix().right);

    // With the limits the wrong way round, the upper one wins. The results fit raising to the
    // minimum first and capping afterwards: -100 becomes 50, then 10.
    cameraman.SetPitchLimits(true, 50.0f, 10.0f);
    for (float asked : {-100.0f, 30.0f, 100.0f}) {
        cameraman.SetPitch(asked);
        EXPECT_FLOAT_EQ(10.0f, cameraman.GetPitch()) << asked;
    }
}

TEST(CameramenTest, ReadsMatrixAndParametersFromItsElement)
{
    TST::LogCapture log;
    Camera::Cameraman cameraman;
    cameraman.SetName("c");
    // The second param has no value: it reuses "40".
    ASSERT_TRUE(Construct(cameraman,
                          CameraText("<param name=\"Near\" value=\"40\"/><param name=\"Fov\"/>"
                                     "<param name=\"Far\" value=\"abc\"/><param name=\"Bogus\" value=\"1\"/>"
                                     "<param name=\"Group\" value=\"g\"/>"
                                     "<param name=\"CommandCategory\" value=\"CAMERA_MODE\"/>",
                                     "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1")));
    // Near takes its own value, and the Fov after it, having none, ends up with the same 40.
    EXPECT_FLOAT_EQ(40.0f, cameraman.GetNearClip());
    EXPECT_FLOAT_EQ(40.0f, cameraman.GetFOV());
    // The unreadable "abc" does not fail the whole element; Far simply keeps the 2500 it had
    // before.
    EXPECT_FLOAT_EQ(2500.0f, cameraman.GetFarClip());
    EXPECT_EQ("g", cameraman.GetGroup());
    EXPECT_EQ(1u, cameraman.GetCommandCategories().count("CAMERA_MODE"));
    // The bad number is logged as an error, and Far is then also listed among the unused
    // parameters. An unknown name such as Bogus gets only the debug message.
    EXPECT_TRUE(log.Contains("Invalid parameter value in camera c: abc", "ERROR", "Quarrow.Camera"));
    EXPECT_TRUE(log.Contains("In camera 'c', parameter 'Far' not used", "DEBUG"));
    EXPECT_TRUE(log.Contains("In camera 'c', parameter 'Bogus' not used", "DEBUG"));

    // The file's right and at rows are turned round.
    const Mtx4x3& matrix = cameraman.GetCamera().GetLocalMatrix();
    ExpectNear(V3d(-1.0f, 0.0f, 0.0f), matrix.right);
    ExpectNear(V3d(0.0f, 1.0f, 0.0f), matrix.up);
    ExpectNear(V3d(0.0f, 0.0f, -1.0f), matrix.at);
    // Only the two direction rows are turned; the position is taken as written.
    ExpectNear(V3d(5.0f, 6.0f, 7.0f), matrix.pos);

    Camera::Cameraman withoutMatrix;
    withoutMatrix.SetName("x");
    // The matrix is required: without it construction returns false, even though the parameters
    // element is there.
    EXPECT_FALSE(Construct(withoutMatrix, "<camera name=\"x\"><parameters/></camera>"));
    EXPECT_TRUE(log.Contains("Camera 'x' has no mtx !?!", "ERROR"));
}

TEST(CameramenTest, ComputeTellsTheNotifierBeforeTheFollowingMove)
{
    Camera::ThirdPersonCameraman cameraman;
    ASSERT_TRUE(Construct(cameraman, CameraText("<param name=\"IgnoreTargetRot\" value=\"1\"/>")));
    CountingNotifier notifier;
    cameraman.SetMovementNotifier(&notifier);
    SPM::TNode target;
    // Following this target would put the camera at 5000 - 1000 = 4000 on z. The notifier must
    // still see 0, which shows that it is called with the matrix from before the move.
    target.SetLocalPosition(V3d(0.0f, 0.0f, 5000.0f));
    cameraman.SetTarget(&target);
    cameraman.Compute(0.016f);
    EXPECT_EQ(1, notifier.calls);
    ExpectNear(V3d(0.0f, 0.0f, 0.0f), notifier.position);
}

TEST(CameramenTest, ThirdPersonDistanceAndPlacement)
{
    Camera::ThirdPersonCameraman cameraman;
    ASSERT_TRUE(Construct(cameraman, CameraText("<param name=\"RelativePos\" value=\"0 100 0\"/>"
                                                "<param name=\"IgnoreTargetRot\" value=\"1\"/>"
                                                "<param name=\"LockedOnHorizon\" value=\"1\"/>")));
    EXPECT_FLOAT_EQ(1000.0f, cameraman.GetDistance());
    EXPECT_TRUE(cameraman.IsLockedOnHorizon());
    cameraman.IncZoom(1.0f);
    EXPECT_FLOAT_EQ(500.0f, cameraman.GetDistance());
    // The distance is already at its lower end, so zooming in further changes nothing.
    cameraman.IncZoom(1.0f);
    EXPECT_FLOAT_EQ(500.0f, cameraman.GetDistance());
    // A large step the other way stops at 1000, the far end of the range.
    cameraman.IncZoom(-3.0f);
    EXPECT_FLOAT_EQ(1000.0f, cameraman.GetDistance());

    // Without a target the loaded matrix stays.
    cameraman.Compute(0.016f);
    ExpectNear(V3d(-1.0f, 0.0f, 0.0f), cameraman.GetCamera().GetLocalMatrix().right);

    SPM::TNode target;
    cameraman.SetTarget(&target);
    cameraman.Compute(0.016f);
    const Mtx4x3& matrix = cameraman.GetCamera().GetLocalMatrix();
    // The target stands unrotated at the origin. The relative position lifts the camera by 100 and
    // the distance puts it 1000 behind along z, giving (0, 100, -1000).
    ExpectNear(V3d(0.0f, 100.0f, -1000.0f), matrix.pos);
    // Following has replaced the turned rotation that was loaded; the camera now faces +z, towards
    // the target.
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), matrix));

    Camera::ThirdPersonCameraman bad;
    TST::LogCapture log;
    // One unreadable component discards the whole vector, but construction still succeeds. The log
    // shows an empty name because the element's "c" is not taken over.
    ASSERT_TRUE(Construct(bad, CameraText("<param name=\"RelativePos\" value=\"0 x 0\"/>")));
    EXPECT_TRUE(log.Contains("In camera '', parameter 'RelativePos' not used"));
    ExpectNear(V3d(), bad.GetRelativePosition());
}

TEST(CameramenTest, StaticZoomsTowardsTheAimPoint)
{
    Camera::StaticCameraman cameraman;
    ASSERT_TRUE(Construct(cameraman, CameraText("<param name=\"Position\" value=\"0.5\"/>"
                                                "<param name=\"RelativePos\" value=\"0 0 100\"/>",
                                                "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1")));
    // A copy, not a reference, so that the comparison after Compute is with the old matrix.
    const Mtx4x3 loaded = cameraman.GetCamera().GetLocalMatrix();
    cameraman.Compute(0.016f);
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(loaded, cameraman.GetCamera().GetLocalMatrix()));

    SPM::TNode target;
    cameraman.SetTarget(&target);
    cameraman.Compute(0.016f);
    const Mtx4x3& matrix = cameraman.GetCamera().GetLocalMatrix();
    // The aim point is the target at the origin plus (0, 0, 100). A Position of 0.5 puts the
    // camera halfway there from its loaded place at the origin, at z = 50.
    ExpectNear(V3d(0.0f, 0.0f, 50.0f), matrix.pos);
    // The loaded at row pointed to -z, so this shows that the camera has been turned towards the
    // aim point.
    ExpectNear(V3d(0.0f, 0.0f, 1.0f), matrix.at);
    ExpectNear(V3d(0.0f, 1.0f, 0.0f), matrix.up);
    cameraman.IncZoom(10.0f);
    EXPECT_FLOAT_EQ(0.9f, cameraman.GetZoom());
}

TEST(CameramenTest, FieldOfViewFollowsTheMap)
{
    Camera::EmbeddedCameraman cameraman;
    ASSERT_TRUE(Construct(cameraman, CameraText("<param name=\"FovMin\" value=\"0\"/><param name=\"FovMax\" value=\"10\"/>"
                                                "<param name=\"FovAtMin\" value=\"60\"/>"
                                                "<param name=\"FovAtMax\" value=\"90\"/>")));
    // Inputs from 0 to 10 map to angles from 60 to 90. An input of 5 is halfway, 60 + 0.5 * 30 =
    // 75, and 20 lies past the end and stays at 90. No target is set, so the angle does not depend
    // on having one.
    const std::pair<float, float> cases[] = {{0.0f, 60.0f}, {5.0f, 75.0f}, {20.0f, 90.0f}};
    for (const auto& entry : cases) {
        cameraman.SetFollowInput(entry.first);
        cameraman.Compute(0.016f);
        EXPECT_FLOAT_EQ(entry.second, cameraman.GetFOV()) << entry.first;
    }

    // A static cameraman never builds its maps.
    Camera::StaticCameraman fixed;
    ASSERT_TRUE(Construct(fixed, CameraText("<param name=\"FovAtMin\" value=\"60\"/>"
                                            "<param name=\"FovAtMax\" value=\"90\"/><param name=\"FovMax\" value=\"10\"/>")));
    fixed.SetFollowInput(5.0f);
    fixed.Compute(0.016f);
    // 60 is also the angle a new cameraman starts with, so the input of 5 had no effect.
    EXPECT_FLOAT_EQ(60.0f, fixed.GetFOV());
}

TEST(CameramenTest, EmbeddedRidesOnTheTarget)
{
    Camera::EmbeddedCameraman cameraman;
    ASSERT_TRUE(Construct(cameraman, CameraText("<param name=\"RelativePos\" value=\"10 0 0\"/>")));
    SPM::TNode target;
    target.SetLocalMatrix(Mtx4x3(Mtx3::RotY(90.0f), V3d(0.0f, 0.0f, 100.0f)));
    cameraman.SetTarget(&target);
    cameraman.Compute(0.016f);
    const Mtx4x3& matrix = cameraman.GetCamera().GetLocalMatrix();
    // The offset is turned by the target's rotation before it is added, with the vector on the
    // left of the matrix. A quarter turn about y moves it from the x axis to the z axis, so the
    // plain sum (10, 0, 100) would fail here.
    ExpectNear(V3d(0.0f, 0.0f, 100.0f) + V3d(10.0f, 0.0f, 0.0f) * Mtx3::RotY(90.0f), matrix.pos);
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::RotY(90.0f), matrix));
}

TEST(CameramenTest, DebugMovesAlongTheGroundAndTakesOverThePreviousCamera)
{
    Camera::DebugCameraman debug;
    // Looks straight down with its up row along +z, so the view direction has no part along the
    // ground that a forward move could use.
    debug.SetMatrix(Mtx4x3(Mtx3(V3d(1.0f, 0.0f, 0.0f), V3d(0.0f, 0.0f, 1.0f), V3d(0.0f, -1.0f, 0.0f)), V3d()));
    debug.MoveLongitudinal(10.0f);
    ExpectNear(V3d(0.0f, 0.0f, 10.0f), debug.GetCamera().GetLocalMatrix().pos);
    debug.MoveLateral(3.0f);
    debug.MoveVertical(2.0f);
    // Lateral movement goes along the right row, and vertical movement changes the world's y
    // although the camera's own up row points along z.
    ExpectNear(V3d(3.0f, 2.0f, 10.0f), debug.GetCamera().GetLocalMatrix().pos);

    Camera::Cameraman previous;
    previous.SetFOV(80.0f);
    previous.SetFarClip(9000.0f);
    previous.ModifyPitch(20.0f);
    previous.ModifyYaw(30.0f);
    previous.GetCamera().SetProjectionType(SPM::CameraNode::Orthographic);
    // Selecting takes over the previous camera's angles, clip, projection type and matrix, so the
    // view does not jump. The downward rotation set above is replaced.
    debug.OnSelect(&previous);
    EXPECT_FLOAT_EQ(80.0f, debug.GetFOV());
    EXPECT_FLOAT_EQ(9000.0f, debug.GetFarClip());
    EXPECT_FLOAT_EQ(20.0f, debug.GetPitch());
    EXPECT_FLOAT_EQ(30.0f, debug.GetYaw());
    EXPECT_EQ(SPM::CameraNode::Orthographic, debug.GetCamera().GetProjectionType());
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(previous.GetCamera().GetLocalMatrix(), debug.GetCamera().GetLocalMatrix()));

    // With no previous cameraman there is nothing to copy, and the values already held stay.
    debug.OnSelect(nullptr);
    EXPECT_FLOAT_EQ(80.0f, debug.GetFOV());
}

TEST(CameramenTest, ProjectOnScreenMirrorsOnRightToLeftScreens)
{
    Camera::Cameraman cameraman;
    cameraman.GetCamera().SetViewportSize(800.0f, 600.0f);
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(cameraman.ProjectOnScreen(V3d(100.0f, 50.0f, 500.0f), x, y));
    float mirroredX = 0.0f;
    float mirroredY = 0.0f;
    // Here the mirroring flag and the screen width are passed in directly. Only x changes, to 800
    // - x, while y stays the same.
    ASSERT_TRUE(cameraman.ProjectOnScreen(V3d(100.0f, 50.0f, 500.0f), mirroredX, mirroredY, true, 800.0f));
    EXPECT_FLOAT_EQ(800.0f - x, mirroredX);
    EXPECT_FLOAT_EQ(y, mirroredY);
    // Behind the near plane nothing projects.
    EXPECT_FALSE(cameraman.ProjectOnScreen(V3d(0.0f, 0.0f, 10.0f), x, y));
}
