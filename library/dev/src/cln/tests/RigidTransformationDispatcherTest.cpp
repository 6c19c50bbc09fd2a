/*
 * Tests the shared dispatcher that applies a rigid transformation to one volume and writes the
 * result to another, with the outcome depending on the pair of volume kinds. The transform tests
 * hold their reference through the Dispatcher helper, whose destructor gives it back even when a
 * test ends early. That matters because the reference counting test requires that no instance
 * exists when it starts. Expected values are worked out by hand from half sizes, centers and
 * radii.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/RigidTransformationDispatcher.h"
#include "library/dev/src/cln/Sphere.h"

namespace {

using SPM::V3d;

void ExpectNear(const V3d& actual, const V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The dispatcher of one test, released at its end.
class Dispatcher
{
public:
    Dispatcher() : dispatcher(CLN::RigidTransformationDispatcher::Acquire()) {}
    ~Dispatcher() { CLN::RigidTransformationDispatcher::Release(); }
    CLN::RigidTransformationDispatcher* operator->() const { return dispatcher; }

private:
    CLN::RigidTransformationDispatcher* dispatcher;
};

} // namespace

TEST(RigidTransformationDispatcherTest, AcquireCountsReferences)
{
    // A reference left behind by another test in the same process would show up here, and the
    // counts below would be off.
    ASSERT_FALSE(CLN::RigidTransformationDispatcher::PeekInstance());
    CLN::RigidTransformationDispatcher* const first = CLN::RigidTransformationDispatcher::Acquire();
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(CLN::RigidTransformationDispatcher::Acquire(), first);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    // One release for each acquire; the instance must be gone after the second.
    CLN::RigidTransformationDispatcher::Release();
    CLN::RigidTransformationDispatcher::Release();
    EXPECT_FALSE(CLN::RigidTransformationDispatcher::PeekInstance());
}

TEST(RigidTransformationDispatcherTest, BoxesTurnMoveAndScaleWithTheTransform)
{
    Dispatcher dispatcher;
    CLN::OBox source;
    source.SetFromSizeAndCenter(V3d(2, 2, 2), V3d(1, 0, 0));

    // A uniform scale of 3 and a translation.
    CLN::RigidTransformationExecutor scale(SPM::Mtx4x3(SPM::Mtx3::Identity() * 3.0f, V3d(0, 5, 0)));
    CLN::OBox moved;
    dispatcher->Transform(source, moved, scale);
    // The size 2 gives a half size of 1, which the scale makes 3. The center goes from (1, 0, 0)
    // to (3, 0, 0) and then moves by (0, 5, 0).
    ExpectNear(moved.GetHalfSize(), V3d(3, 3, 3));
    ExpectNear(moved.GetCenter(), V3d(3, 5, 0));
    // The scale goes into the half size and must not stay in the axes, which keep unit length.
    ExpectNear(moved.GetOrientation().right, V3d(1, 0, 0));
    // The length of the half size (3, 3, 3) is sqrt(27) = 5.196152.
    EXPECT_NEAR(moved.GetBoundingSphere().GetRadius(), 5.196152f, 1e-4f);

    // A quarter turn about y: the orientation follows, the size does not.
    CLN::OBox turnedSource;
    turnedSource.SetFromSizeAndCenter(V3d(2, 4, 6), V3d(1, 0, 0));
    const CLN::RigidTransformationExecutor turn(SPM::Mtx4x3(SPM::Mtx3::RotY(90.0f), V3d()));
    CLN::OBox turned;
    dispatcher->Transform(turnedSource, turned, turn);
    ExpectNear(turned.GetHalfSize(), V3d(1, 2, 3));
    ExpectNear(turned.GetCenter(), V3d(1, 0, 0) * SPM::Mtx3::RotY(90.0f));
    ExpectNear(turned.GetOrientation().right, SPM::Mtx3::RotY(90.0f).right);
    ExpectNear(turned.GetOrientation().at, SPM::Mtx3::RotY(90.0f).at);

    // A box may be moved onto itself.
    dispatcher->Transform(source, source, scale);
    // The same center as with a separate destination. The source is overwritten by this step, so
    // checks that need its first values have to come before it.
    ExpectNear(source.GetCenter(), V3d(3, 5, 0));
}

TEST(RigidTransformationDispatcherTest, SpheresMoveButKeepTheirRadius)
{
    Dispatcher dispatcher;
    const CLN::Sphere source(V3d(1, 0, 0), 2.0f);
    // The start radius 0.5 differs from the source's 2 and from a scaled 6, so the check below can
    // tell which one was kept.
    CLN::Sphere moved(V3d(), 0.5f);
    const CLN::RigidTransformationExecutor scale(SPM::Mtx4x3(SPM::Mtx3::Identity() * 3.0f, V3d(0, 5, 0)));
    dispatcher->Transform(source, moved, scale);
    ExpectNear(moved.GetCenter(), V3d(3, 5, 0));
    EXPECT_EQ(moved.GetRadius(), 0.5f);
    EXPECT_EQ(moved.GetSquareRadius(), 0.25f);
}

TEST(RigidTransformationDispatcherTest, PairsWithoutAnOperationThrowAndChangeNothing)
{
    Dispatcher dispatcher;
    const CLN::RigidTransformationExecutor move(SPM::Mtx4x3(V3d(1, 2, 3)));
    CLN::AABox source, destination;
    // The center (7, 7, 7) is a marker: a write to the destination before the exception would
    // change it.
    destination.SetFromHalfSizeAndCenter(V3d(1, 1, 1), V3d(7, 7, 7));
    const CLN::Sphere sphere(V3d(), 1.0f);
    CLN::OBox obox;
    obox.SetFromSizeAndCenter(V3d(1, 1, 1), V3d(7, 7, 7));
    const struct
    {
        const char* name;
        const CLN::Volume_ABC& source;
        // References, not copies, so the checks after the loop see what the calls did to the
        // objects themselves.
        CLN::Volume_ABC& destination;
    } rows[] = {{"boxes", source, destination}, {"sphere to box", sphere, obox}, {"oriented to axis-aligned box", obox, destination}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            dispatcher->Transform(row.source, row.destination, move);
            // Reached only when Transform returns normally. The failure is not fatal, so the other
            // rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Function not found");
        }
    }
    EXPECT_EQ(destination.GetCenter(), V3d(7, 7, 7));
    EXPECT_EQ(obox.GetCenter(), V3d(7, 7, 7));
}
