/*
 * Tests the joint wrappers against the ODE joints beneath them, often reading a result through
 * both. Tests that need an element call Define, adjust the joint definition it returns, and only
 * then call Create, because the kind of joint is chosen from the definition's flags when the
 * element is built. Other tests make joints directly on the fixture's world or in a JointGroup and
 * attach them to actors' bodies. The group and body tests turn on what ends a joint first: the
 * group's Empty or the destruction of a body. Refused calls show up as captured error lines
 * together with unchanged state.
 */
#include "library/dev/src/phy/Joint.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/BallJoint.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/ContactJoint.h"
#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/FixedJoint.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/Hinge2Joint.h"
#include "library/dev/src/phy/HingeJoint.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/SliderJoint.h"
#include "library/dev/src/phy/UniversalJoint.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using PHYTEST::At;
using PHYTEST::ExpectNear;
using SPM::V3d;

// Two active actors "a" and "b" joined by "j".
class JointTest : public PHYTEST::PhysicsFixture
{
protected:
    // Replaces the definition with a fresh one and returns its joint so that a test can change it
    // before Create. A false flag makes that actor passive, which leaves the joint without a body
    // on that side. The definition holds the joint, so a looping test calls Define again for each
    // round.
    PHY::Joints::JointDef* Define(bool firstActive = true, bool secondActive = true)
    {
        definition.reset(new PHY::ElementDef);
        // The branches yield pointers to unrelated classes, which the conditional operator cannot
        // combine. Casting one to the ActorDef base lets the other convert to it.
        PHY::ActorDef* a = firstActive ? static_cast<PHY::ActorDef*>(definition->CreateActor<PHY::ActiveActorDef>("a"))
                                       : definition->CreateActor<PHY::PassiveActorDef>("a");
        PHY::ActorDef* b = secondActive ? static_cast<PHY::ActorDef*>(definition->CreateActor<PHY::ActiveActorDef>("b"))
                                        : definition->CreateActor<PHY::PassiveActorDef>("b");
        auto* joint = new PHY::Joints::JointDef;
        joint->ActorDef1 = a;
        joint->ActorDef2 = b;
        // The axes start perpendicular because the two-axis joints refuse parallel ones. A test
        // that only sets freedom flags thus still gets a usable universal or double hinge joint.
        joint->AnchorDirection = V3d(1, 0, 0);
        joint->AnchorDirection2 = V3d(0, 1, 0);
        // The map takes the raw pointer under the name "j"; nothing in these tests deletes the
        // joint definition.
        definition->JointDefMap["j"] = joint;
        return joint;
    }
    PHY::Element* Create()
    {
        // The new element is built before reset deletes the previous one, so in a looping test
        // both exist for a moment. The returned pointer is borrowed from the member.
        element.reset(definition->CreateElement());
        return element.get();
    }
    // The element goes before the definition it was made from, and both go before the base class
    // teardown, so none of their bodies or joints is left when the fixture closes down.
    void TearDown() override
    {
        element.reset();
        definition.reset();
        PhysicsFixture::TearDown();
    }

    // Declared before the element so that plain member destruction, which runs in reverse, would
    // also take the element first.
    std::unique_ptr<PHY::ElementDef> definition;
    std::unique_ptr<PHY::Element> element;
};

} // namespace

// The expected numbers are ODE's joint types: 1 ball, 2 hinge, 3 slider, 5 universal, 6 double
// hinge, 7 fixed. Combinations without a kind of their own end as fixed: a turn about Z alone, a
// slide along Z, or everything free at once. The row with -1 along X still gives a slider, so a
// flag need not be exactly 1 to count as free.
TEST_F(JointTest, FreedomFlagsChooseTheKind)
{
    const struct
    {
        int t[3];
        int r[3];
        int type;
    } rows[] = {
        {{0, 0, 0}, {1, 1, 1}, 1}, {{0, 0, 0}, {1, 0, 0}, 2}, {{0, 0, 0}, {0, 1, 0}, 2}, {{0, 0, 0}, {0, 0, 1}, 7},
        {{1, 0, 0}, {0, 0, 0}, 3}, {{0, 1, 0}, {0, 1, 0}, 6}, {{0, 0, 0}, {1, 1, 0}, 5}, {{0, 0, 0}, {0, 0, 0}, 7},
        {{0, 0, 5}, {0, 0, 0}, 7}, {{-1, 0, 0}, {0, 0, 0}, 3}, {{1, 1, 1}, {1, 1, 1}, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "T " << row.t[0] << row.t[1] << row.t[2] << " R " << row.r[0] << row.r[1]
                                          << row.r[2]);
        PHY::Joints::JointDef* joint = Define();
        joint->TransDOFTypeX = row.t[0];
        joint->TransDOFTypeY = row.t[1];
        joint->TransDOFTypeZ = row.t[2];
        joint->RotDOFTypeX = row.r[0];
        joint->RotDOFTypeY = row.r[1];
        joint->RotDOFTypeZ = row.r[2];
        // Capturing starts before Create so that errors logged while the joint is being built are
        // seen.
        TST::LogCapture capture;
        Create();
        ASSERT_EQ(element->GetJoints().size(), 1u);
        const PHY::Joints::Joint* made = element->GetJoints().front();
        EXPECT_EQ(made->GetType(), row.type);
        EXPECT_EQ(dJointGetType(made->GetOdeJoint()), row.type);
        EXPECT_EQ(made->GetDefinition(), joint);
        // FromOde must lead back from the bare ODE joint to the very same wrapper object, not
        // merely to one of the same kind.
        EXPECT_EQ(PHY::Joints::Joint::FromOde(made->GetOdeJoint()), made);
        // Ending as a fixed joint is a normal outcome: the rows that expect 7 must log no error
        // either.
        for (const TST::LogEntry& entry : capture.Entries())
            EXPECT_NE(entry.level, "ERROR") << entry.message;
    }
}

// Seven calls on joints without bodies must give seven error lines in call order, and the anchor
// read must still return a defined value.
TEST_F(JointTest, UnattachedJointsReportInsteadOfCallingOde)
{
    TST::LogCapture capture;
    PHY::Joints::Ball ball(*manager->GetWorld());
    ball.SetAnchor(V3d(1, 2, 3));
    // Starts away from zero, so that the zero found afterwards can only have been written by
    // GetAnchor.
    V3d anchor(9, 9, 9);
    ball.GetAnchor(anchor);
    EXPECT_EQ(anchor, V3d());
    PHY::Joints::Hinge hinge(*manager->GetWorld());
    hinge.SetAxis(V3d(0, 1, 0));
    PHY::Joints::Slider slider(*manager->GetWorld());
    slider.SetAxis(V3d(0, 1, 0));
    PHY::Joints::Universal universal(*manager->GetWorld());
    universal.SetAxis2(V3d(0, 1, 0));
    PHY::Joints::Hinge2 hinge2(*manager->GetWorld());
    hinge2.SetAxis1(V3d(0, 1, 0));
    PHY::Joints::Fixed fixed(*manager->GetWorld());
    fixed.SetFixed();

    const char* const prefix = "Joint not attached to any bodies - call Attach(...) first (";
    std::vector<std::string> places;
    for (const TST::LogEntry& entry : capture.Entries()) {
        // With position 0, rfind can match only at the very start of the message, so this skips
        // lines that do not begin with the prefix.
        if (entry.message.rfind(prefix, 0) != 0)
            continue;
        EXPECT_EQ(entry.level, "ERROR");
        EXPECT_EQ(entry.logger, "Quarrow.PHY");
        // The rest reads place, colon, number. From "FixedJoint:12)" the place is "FixedJoint" and
        // stoi gives 12, stopping at the bracket. The number only has to be positive, so the
        // reporting code may move within its source.
        const std::string place = entry.message.substr(std::strlen(prefix));
        places.push_back(place.substr(0, place.find(':')));
        EXPECT_GT(std::stoi(place.substr(place.find(':') + 1)), 0) << place;
    }
    // BallJoint stands twice, once for SetAnchor and once for GetAnchor. Comparing the whole list
    // also catches a missing, repeated or reordered report.
    const std::vector<std::string> expected = {
        "library/dev/src/phy/BallJoint",   "library/dev/src/phy/BallJoint",      "library/dev/src/phy/HingeJoint",
        "library/dev/src/phy/SliderJoint", "library/dev/src/phy/UniversalJoint", "library/dev/src/phy/Hinge2Joint",
        "FixedJoint"};
    EXPECT_EQ(places, expected);
}

// A passive first actor contributes no body, so the second actor's body has to take slot 0 and
// slot 1 stays null. ODE is asked as well, since its order must agree with the wrapper's.
TEST_F(JointTest, FirstPassiveActorLeavesTheSecondBodyFirst)
{
    PHY::Joints::JointDef* joint = Define(false, true);
    joint->RotDOFTypeX = joint->RotDOFTypeY = joint->RotDOFTypeZ = 1;
    Create();
    const PHY::Joints::Joint* made = element->GetJoints().front();
    PHY::Body* const second = element->FindBodyByDef(definition->FindActor("b"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(made->GetBody(0), second);
    EXPECT_EQ(made->GetBody(1), nullptr);
    EXPECT_EQ(dJointGetBody(made->GetOdeJoint(), 0), second->GetOdeBody());
}

TEST_F(JointTest, AnchorFollowsTheElementPosition)
{
    PHY::Joints::JointDef* joint = Define();
    joint->RotDOFTypeX = joint->RotDOFTypeY = joint->RotDOFTypeZ = 1;
    joint->AnchorPosition = V3d(0, 1, 0);
    Create();
    // The element moves after its joint was made, so the anchor has to be updated by the move.
    // GetAnchor gives the element position (5, 6, 7), while ODE gets position plus offset, (5, 7,
    // 7). Had the offset turned by 90 degrees about Z, y would have stayed 6 and x would have
    // changed by 1.
    element->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::RotZ(90.0f), V3d(5, 6, 7)));
    const PHY::Joints::Joint* made = element->GetJoints().front();
    V3d anchor;
    made->GetAnchor(anchor);
    ExpectNear(V3d(5, 6, 7), anchor);
    dVector3 ode;
    dJointGetBallAnchor(made->GetOdeJoint(), ode);
    ExpectNear(V3d(5, 7, 7), PHY::V3dFromOde(ode)); // the offset does not turn
    EXPECT_EQ(made->GetAnchorOffset(), V3d(0, 1, 0));
}

TEST_F(JointTest, SliderAndFixedHaveNoAnchor)
{
    for (const bool slider : {true, false}) {
        SCOPED_TRACE(slider ? "slider" : "fixed");
        PHY::Joints::JointDef* joint = Define();
        joint->TransDOFTypeX = slider ? 1 : 0;
        // Offset and element position are both non-zero, so a zero result cannot come from either
        // of them.
        joint->AnchorPosition = V3d(1, 1, 1);
        Create();
        element->SetPosition(V3d(3, 3, 3));
        V3d anchor(1, 1, 1);
        element->GetJoints().front()->GetAnchor(anchor);
        EXPECT_EQ(anchor, V3d());
    }
}

TEST_F(JointTest, ContactJointHasNoAnchorEither)
{
    PHY::ActiveActor actor;
    PHY::ContactRecord record;
    // ODE expects a contact normal of unit length, so one component is set to 1.
    record.contact.geom.normal[1] = 1.0;
    PHY::Joints::Contact contact(*manager->GetWorld(), record);
    // Attached before the anchor calls, so the zero anchor is the contact joint's own answer and
    // not that of an unattached joint.
    contact.Attach(actor.GetBody(), nullptr);
    contact.SetAnchor(V3d(1, 2, 3));
    V3d anchor(4, 4, 4);
    contact.GetAnchor(anchor);
    EXPECT_EQ(anchor, V3d());
    EXPECT_EQ(contact.GetType(), 4);
}

TEST_F(JointTest, DestroyingABodyDestroysItsWrappedJoints)
{
    // Made with new so that the actor can end in mid-test while the joint wrappers on the stack
    // live on.
    PHY::ActiveActor* actor = new PHY::ActiveActor;
    PHY::ActiveActor other;
    PHY::Joints::Ball ball(*manager->GetWorld());
    PHY::Joints::Hinge hinge(*manager->GetWorld());
    PHY::Joints::Fixed fixed(*manager->GetWorld());
    ball.Attach(actor->GetBody(), other.GetBody());
    hinge.Attach(other.GetBody(), actor->GetBody());
    fixed.Attach(actor->GetBody(), nullptr);
    // Only the ball and the hinge touch this body; the fixed joint ties the other actor to the
    // world.
    EXPECT_EQ(dBodyGetNumJoints(other.GetBody()->GetOdeBody()), 2);
    delete actor;
    // ODE by itself merely detaches the joints of a destroyed body. Here the ODE joints are gone
    // and the wrappers hold null, whichever slot the body had: first in the ball, second in the
    // hinge.
    EXPECT_EQ(ball.GetOdeJoint(), nullptr);
    EXPECT_EQ(hinge.GetOdeJoint(), nullptr);
    EXPECT_EQ(fixed.GetOdeJoint(), nullptr);
    EXPECT_EQ(dBodyGetNumJoints(other.GetBody()->GetOdeBody()), 0);
}

TEST_F(JointTest, BadAttachmentsAndAxesAreRefusedWithoutOde)
{
    PHY::ActiveActor actor;
    TST::LogCapture capture;
    PHY::Joints::Hinge hinge(*manager->GetWorld());
    // ODE does not allow a joint from a body to itself. The refusal leaves the hinge unattached,
    // and the later Attach to the world works as usual.
    hinge.Attach(actor.GetBody(), actor.GetBody());
    EXPECT_EQ(hinge.GetBody(0), nullptr);
    EXPECT_TRUE(capture.Contains("Joint between a body and itself: not attached", "ERROR"));
    hinge.Attach(actor.GetBody(), nullptr);
    hinge.SetAxis(V3d());
    EXPECT_TRUE(capture.Contains("Joint axis (0, 0, 0) cannot be normalised: ignored", "ERROR"));
    dVector3 axis;
    dJointGetHingeAxis(hinge.GetOdeJoint(), axis);
    ExpectNear(V3d(1, 0, 0), PHY::V3dFromOde(axis)); // ODE's own
    // A length other than 1 is accepted and normalised: (0, 0, 2) is read back as (0, 0, 1). Only
    // a vector without a direction is refused.
    hinge.SetAxis(V3d(0, 0, 2));
    dJointGetHingeAxis(hinge.GetOdeJoint(), axis);
    ExpectNear(V3d(0, 0, 1), PHY::V3dFromOde(axis));

    hinge.SetAnchor(V3d(1, 2, 3));
    // A refused anchor must leave the earlier one in place, which the read below confirms with (1,
    // 2, 3).
    hinge.SetAnchor(V3d(std::numeric_limits<float>::infinity(), 0, 0));
    EXPECT_TRUE(capture.Contains("Joint anchor (inf, 0, 0) ignored", "ERROR"));
    V3d anchor;
    hinge.GetAnchor(anchor);
    ExpectNear(V3d(1, 2, 3), anchor);
}

TEST_F(JointTest, GroupEmptiesItsJoints)
{
    PHY::ActiveActor actor;
    PHY::Joints::JointGroup group;
    PHY::ContactRecord record;
    // The wrappers' pointers are dropped at once: joints made in a group are left to the group,
    // and Empty ends them.
    for (int i = 0; i < 3; ++i)
        (new PHY::Joints::Contact(*manager->GetWorld(), group, record))->Attach(actor.GetBody(), nullptr);
    EXPECT_EQ(group.GetJoints().size(), 3u);
    EXPECT_EQ(dBodyGetNumJoints(actor.GetBody()->GetOdeBody()), 3);
    group.Empty();
    EXPECT_TRUE(group.GetJoints().empty());
    EXPECT_EQ(dBodyGetNumJoints(actor.GetBody()->GetOdeBody()), 0);
}

// The pair tests' contacts live in the group's own room, beside joints of
// the group made as usual: one emptying ends both kinds, the room is used
// again from its start, and a body destroyed first takes its contacts' ODE
// joints with it.
TEST_F(JointTest, GroupRoomContactsGoWithTheEmptying)
{
    PHY::ActiveActor actor;
    PHY::ActiveActor other;
    PHY::Joints::JointGroup group;
    PHY::ContactRecord record;
    PHY::Joints::Contact* const first = PHY::Joints::Contact::Create(*manager->GetWorld(), group, record);
    // AttachBodies takes bare ODE bodies, unlike Attach, which takes the wrappers. The checks on
    // GetBody below show that the wrappers are still found from them.
    first->AttachBodies(actor.GetBody()->GetOdeBody(), nullptr);
    (new PHY::Joints::Ball(*manager->GetWorld(), group))->Attach(actor.GetBody(), other.GetBody());
    PHY::Joints::Contact::Create(*manager->GetWorld(), group, record)
        ->AttachBodies(other.GetBody()->GetOdeBody(), actor.GetBody()->GetOdeBody());
    ASSERT_EQ(group.GetJoints().size(), 3u);
    EXPECT_EQ(group.GetJoints()[0], first);
    EXPECT_EQ(group.GetJoints()[1]->GetType(), 1);
    EXPECT_EQ(group.GetJoints()[2]->GetBody(0), other.GetBody());
    EXPECT_EQ(group.GetJoints()[2]->GetBody(1), actor.GetBody());
    EXPECT_EQ(PHY::Joints::Joint::FromOde(first->GetOdeJoint()), first);
    // Two contacts and the ball: both kinds count alike on the body.
    EXPECT_EQ(dBodyGetNumJoints(actor.GetBody()->GetOdeBody()), 3);
    group.Empty();
    EXPECT_TRUE(group.GetJoints().empty());
    EXPECT_EQ(dBodyGetNumJoints(actor.GetBody()->GetOdeBody()), 0);

    // Room taken again from its start.
    EXPECT_EQ(PHY::Joints::Contact::Create(*manager->GetWorld(), group, record), first);
    // The old pointer may be used again only because Create has just returned the same address;
    // between Empty and that call it pointed to an ended contact.
    first->AttachBodies(actor.GetBody()->GetOdeBody(), nullptr);
    // Together with the contact before the loop this makes 1501, enough to show that many contacts
    // can be held at once and listed without loss.
    for (int i = 0; i < 1500; ++i)
        PHY::Joints::Contact::Create(*manager->GetWorld(), group, record)
            ->AttachBodies(other.GetBody()->GetOdeBody(), nullptr);
    EXPECT_EQ(group.GetJoints().size(), 1501u);
    {
        // The body ends before the group is emptied, so Empty then meets a contact whose ODE joint
        // is already gone and must not destroy it a second time.
        PHY::ActiveActor doomed;
        PHY::Joints::Contact* const contact = PHY::Joints::Contact::Create(*manager->GetWorld(), group, record);
        contact->AttachBodies(doomed.GetBody()->GetOdeBody(), nullptr);
        EXPECT_EQ(dBodyGetNumJoints(doomed.GetBody()->GetOdeBody()), 1);
    }
    group.Empty();
    EXPECT_EQ(dBodyGetNumJoints(other.GetBody()->GetOdeBody()), 0);
    EXPECT_EQ(dBodyGetNumJoints(actor.GetBody()->GetOdeBody()), 0);
}

// The pair tests' contacts get their wrappers only when the group's joints
// are read: the group still lists every joint in creation order, and a
// contact's ODE joint still leads to its wrapper.
TEST_F(JointTest, ContactsWithoutWrappersGetThemWhenRead)
{
    PHY::ActiveActor actor;
    PHY::ActiveActor other;
    const dBodyID body = actor.GetBody()->GetOdeBody();
    const dBodyID otherBody = other.GetBody()->GetOdeBody();
    const dWorldID world = manager->GetWorld()->GetOdeWorld();
    PHY::Joints::JointGroup group;
    PHY::ContactRecord record;
    // CreateContact takes only ODE handles and the plain contact, and returns no wrapper here.
    group.CreateContact(world, record.contact, body, otherBody);
    group.CreateContact(world, record.contact, otherBody, nullptr);
    // An ordinary joint made after them comes after them.
    (new PHY::Joints::Ball(*manager->GetWorld(), group))->Attach(actor.GetBody(), other.GetBody());
    group.CreateContact(world, record.contact, body, nullptr);

    // Asked for through the body first: the wrapper of the last contact.
    PHY::Joints::Joint* const last = PHY::Joints::Joint::FromOde(dBodyGetJoint(body, 0));
    // ODE puts a newly attached joint at the front of a body's list, so index 0 is the contact
    // made last.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetType(), 4);
    EXPECT_EQ(last->GetBody(0), actor.GetBody());
    EXPECT_EQ(last->GetBody(1), nullptr);

    const std::vector<PHY::Joints::Joint*>& joints = group.GetJoints();
    ASSERT_EQ(joints.size(), 4u);
    // Creation order: two contacts, the ball, and the contact made after it.
    const int types[] = {4, 4, 1, 4};
    for (std::size_t i = 0; i < joints.size(); ++i) {
        EXPECT_EQ(joints[i]->GetType(), types[i]) << i;
        EXPECT_EQ(PHY::Joints::Joint::FromOde(joints[i]->GetOdeJoint()), joints[i]) << i;
    }
    EXPECT_EQ(joints[0]->GetBody(0), actor.GetBody());
    EXPECT_EQ(joints[0]->GetBody(1), other.GetBody());
    EXPECT_EQ(joints[1]->GetBody(0), other.GetBody());
    // The wrapper made through FromOde is reused; reading the group must not make a second one for
    // the same ODE joint.
    EXPECT_EQ(joints[3], last);
    group.Empty();
    EXPECT_TRUE(group.GetJoints().empty());
    EXPECT_EQ(dBodyGetNumJoints(body), 0);

    // Emptied before any read: nothing is wrapped, nothing is left.
    group.CreateContact(world, record.contact, body, nullptr);
    group.Empty();
    EXPECT_TRUE(group.GetJoints().empty());
    EXPECT_EQ(dBodyGetNumJoints(body), 0);
}

TEST_F(JointTest, ABodyDestroyedFirstTakesItsUnwrappedContactsAlong)
{
    PHY::ActiveActor actor;
    PHY::Joints::JointGroup group;
    PHY::ContactRecord record;
    const dWorldID world = manager->GetWorld()->GetOdeWorld();
    {
        PHY::ActiveActor doomed;
        group.CreateContact(world, record.contact, doomed.GetBody()->GetOdeBody(), actor.GetBody()->GetOdeBody());
    }
    EXPECT_EQ(dBodyGetNumJoints(actor.GetBody()->GetOdeBody()), 0);
    // The contact is still listed after its body took the ODE joint, and the wrapper made by this
    // read holds null.
    ASSERT_EQ(group.GetJoints().size(), 1u);
    EXPECT_EQ(group.GetJoints().front()->GetOdeJoint(), nullptr);
    group.Empty();
}

TEST_F(JointTest, DoubleHingeAxesNeverPassParallel)
{
    PHY::ActiveActor a;
    PHY::ActiveActor b;
    PHY::Joints::Hinge2 joint(*manager->GetWorld());
    joint.Attach(a.GetBody(), b.GetBody());
    TST::LogCapture capture;
    // ODE's second axis starts as Y.
    joint.SetAxis1(V3d(0, 2, 0));
    EXPECT_TRUE(capture.Contains("Joint axes (0, 2, 0) and (0, 1, 0) are parallel: ignored", "ERROR"));
    // From ODE's starting axes X and Y to Y and X, changing one axis at a time meets a parallel
    // pair in either order: Y with Y, or X with X. SetAxes must therefore judge the final pair and
    // not the step between.
    joint.SetAxes(V3d(0, 1, 0), V3d(1, 0, 0));
    dVector3 axis1, axis2;
    dJointGetHinge2Axis1(joint.GetOdeJoint(), axis1);
    dJointGetHinge2Axis2(joint.GetOdeJoint(), axis2);
    ExpectNear(V3d(0, 1, 0), PHY::V3dFromOde(axis1));
    ExpectNear(V3d(1, 0, 0), PHY::V3dFromOde(axis2));
    // Opposite directions count as parallel too. The message names the current first axis beside
    // the refused second one.
    joint.SetAxis2(V3d(0, -1, 0));
    EXPECT_EQ(capture.Count("Joint axes (0, 1, 0) and (0, -1, 0) are parallel: ignored", "ERROR"), 1);
}

TEST_F(JointTest, UniversalAxesNeverEndParallel)
{
    PHY::ActiveActor a;
    PHY::ActiveActor b;
    PHY::Joints::Universal joint(*manager->GetWorld());
    joint.Attach(a.GetBody(), b.GetBody());
    TST::LogCapture capture;
    // The given lengths differ, so the comparison is of directions; the message still prints the
    // vectors as they were passed.
    joint.SetAxes(V3d(0, 0, 1), V3d(0, 0, -3));
    EXPECT_TRUE(capture.Contains("Joint axes (0, 0, 1) and (0, 0, -3) are parallel: ignored", "ERROR"));
    joint.SetAxes(V3d(0, 1, 0), V3d(1, 0, 0));
    // Compared with the second axis already set. The refusal leaves both axes as SetAxes put them.
    joint.SetAxis1(V3d(2, 0, 0));
    EXPECT_TRUE(capture.Contains("Joint axes (2, 0, 0) and (1, 0, 0) are parallel: ignored", "ERROR"));
    dVector3 axis1, axis2;
    dJointGetUniversalAxis1(joint.GetOdeJoint(), axis1);
    dJointGetUniversalAxis2(joint.GetOdeJoint(), axis2);
    ExpectNear(V3d(0, 1, 0), PHY::V3dFromOde(axis1));
    ExpectNear(V3d(1, 0, 0), PHY::V3dFromOde(axis2));
    // One solver step with the joint in place, so that the accepted axes are also used by ODE.
    manager->SetSolverActive(true);
    manager->Compute();
}
