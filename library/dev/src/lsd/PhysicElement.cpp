/*
 * Joins a level element to the physics body it owns and keeps the two transforms in step. The body
 * is created in Initialize but stays inactive until the model has loaded; then the element becomes
 * its collision handler, which is also how a contact's geom is traced back to an element.
 * RemoveFromWorld and the destructor undo that link. The root actor can move on its own, so code
 * here that changes the body's matrix relative to its present pose first refreshes it from that
 * actor. Objects and agents build on this and register themselves with the level, and agents add
 * walking state.
 */
#include "library/dev/src/lsd/PhysicElement.h"

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/lsd/AgentLoaderComponent.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/xml/Document.h"

namespace LSD {

namespace {

// The body a geom belongs to: through its outermost wrapping transform.
PHY::Element* BodyOfGeom(PHY::Geoms::Geom* geom)
{
    PHY::Geoms::Geom* outer = geom;
    while (outer->GetParentTransform())
        outer = outer->GetParentTransform();
    // A geom with no actor hangs directly on the physics element, which is then asked for instead.
    if (PHY::Actor* actor = outer->GetActor())
        return actor->GetElement();
    return outer->GetElement();
}

// Finds the element through the body's collision handler, so a body that is not active, or whose
// handler is of another type, gives null.
PhysicElement* HandlerElement(PHY::Geoms::Geom* geom)
{
    PHY::Element* const owner = geom ? BodyOfGeom(geom) : nullptr;
    PHY::CollisionHandler* const handler = owner ? owner->GetCollisionHandler() : nullptr;
    return handler ? dynamic_cast<PhysicElement*>(handler) : nullptr;
}

} // namespace

PhysicElement::PhysicElement(LoaderInformationInterface& information, GameComputationsInterface* computations,
                             GameRenderInterface* render)
    : Element(&information.GetParameters(), computations, render)
{
}

PhysicElement::~PhysicElement()
{
    if (body) {
        // The handler is dropped and the actors switched off before the delete, so the body holds
        // no pointer to this half-destroyed element while it goes.
        body->SetCollisionHandler(nullptr);
        body->SetActorsFlag(false);
        delete body;
        body = nullptr;
    }
    connectedFunctions.clear();
}

void PhysicElement::Initialize(const EltDef_ABC& definition)
{
    Element::Initialize(definition);
    // Inactive until the model has loaded: no handler yet.
    body = definition.CreatePhysics();
}

// A body whose actors have no geoms counts as no physics, since there is nothing in it to collide.
bool PhysicElement::HasPhysic() const
{
    if (!body)
        return false;
    for (const PHY::Actor* actor : body->GetActors()) {
        if (!actor->GetGeoms().empty())
            return true;
    }
    return false;
}

// Tells whether the element is the body's handler, as set by OnModelLoaded and cleared by
// RemoveFromWorld. SetPhysicEnabled does not affect the answer, as it changes just the actors'
// flag.
bool PhysicElement::IsPhysicActive() const
{
    return body && body->GetCollisionHandler() == this;
}

// Without a physics manager the body gets a null space, the same state Reset leaves it in.
void PhysicElement::AddToPhysicWorld()
{
    if (!body)
        return;
    const PHY::PhysicManager* const manager = PHY::PhysicManager::PeekInstance();
    body->SetSpace(manager ? manager->GetSpace() : nullptr);
}

// The body is matched to the element last, because the element may have been moved since
// Initialize created the body.
void PhysicElement::OnModelLoaded()
{
    Element::OnModelLoaded();
    if (!body)
        return;
    body->SetCollisionHandler(this);
    body->SetActorsFlag(true);
    UpdateModelToPhysic();
}

// Copies from the element to the body. UpdatePhysicToModel goes the other way, so calling the
// wrong one discards the newer transform.
void PhysicElement::UpdateModelToPhysic()
{
    if (body)
        body->SetMatrix(GetTransform().GetLocalMatrix());
}

void PhysicElement::DebugDraw()
{
    Element::DebugDraw();
    const DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!body || !batch || !batch->IsDebugFlagSet(1))
        return;
    for (PHY::Actor* actor : body->GetActors())
        for (PHY::Geoms::Geom* geom : actor->GetGeoms())
            geom->DebugDraw();
}

// Deactivates the body without deleting it; OnModelLoaded can make it active again.
void PhysicElement::RemoveFromWorld()
{
    Element::RemoveFromWorld();
    if (!body)
        return;
    body->SetCollisionHandler(nullptr);
    body->SetActorsFlag(false);
}

// Drops contacts, zeroes both bit masks and takes the body out of its space. The body itself is
// kept, so its bits and space must be set again before it is used.
void PhysicElement::Reset()
{
    Element::Reset();
    ClearCollisions();
    if (!body)
        return;
    body->SetCategoryBits(0);
    body->SetCollideBits(0);
    body->SetSpace(nullptr);
}

void PhysicElement::ClearCollisions()
{
    if (body)
        body->ClearContacts();
}

// An entry already stored under the name is not overwritten by emplace.
void PhysicElement::ConnectFunction(const std::string& name, const LuaPlus::LuaObject& function)
{
    connectedFunctions.emplace(name, function);
}

// A connected Lua function takes over the move completely: it is called with this element, and the
// move request is set just when no function is connected.
void PhysicElement::CallMoveFunction(const char* name)
{
    const auto found = connectedFunctions.find(name);
    if (found == connectedFunctions.end()) {
        SetMoveRequested(true);
        return;
    }
    // A Lua error reaches the caller as a LuaPlus::LuaException.
    LuaPlus::LuaFunction<void> call(found->second);
    call(GetLuaObject());
}

void PhysicElement::MoveForward(float)
{
    CallMoveFunction("MoveForward");
}

void PhysicElement::MoveBackward(float)
{
    CallMoveFunction("MoveBackward");
}

// The base class moves the element alone, so the body has to be brought after it.
void PhysicElement::SuperimposeOn(Element& other)
{
    Element::SuperimposeOn(other);
    UpdateModelToPhysic();
}

void PhysicElement::UpdatePhysicToModel()
{
    if (!body)
        return;
    // The simulation moves the root actor, so the body's matrix must be refreshed before it is
    // copied to the element.
    body->UpdateMatrixFromRootActor();
    SetMatrix(body->GetMatrix());
}

// Reads the body's matrix as last stored, without the refresh from the root actor that the axis
// getters make.
SPM::V3d PhysicElement::GetPhysicPos() const
{
    return body ? body->GetMatrix().pos : SPM::V3d();
}

SPM::V3d PhysicElement::GetPhysicAngle() const
{
    SPM::V3d angles;
    if (body)
        body->GetMatrix().GetRotation().GetEulerAnglesDegrees(&angles.x, &angles.y, &angles.z);
    return angles;
}

// Although const, this refreshes the body's stored matrix, so GetPhysicPos and GetPhysicAngle see
// the new pose afterwards. The other two axis getters do the same.
SPM::V3d PhysicElement::GetPhysicAxisX() const
{
    if (!body)
        return SPM::V3d();
    body->UpdateMatrixFromRootActor();
    return body->GetMatrix().right;
}

SPM::V3d PhysicElement::GetPhysicAxisY() const
{
    if (!body)
        return SPM::V3d();
    body->UpdateMatrixFromRootActor();
    return body->GetMatrix().up;
}

SPM::V3d PhysicElement::GetPhysicAxisZ() const
{
    if (!body)
        return SPM::V3d();
    body->UpdateMatrixFromRootActor();
    return body->GetMatrix().at;
}

SPM::V3d PhysicElement::GetLinearVelocity() const
{
    return body ? body->GetLinearVelocity() : SPM::V3d();
}

SPM::V3d PhysicElement::GetAngularVelocity() const
{
    return body ? body->GetAngularVelocity() : SPM::V3d();
}

// The sum over the actors: two of 2.5 and 1.5 give 4. Without a body it is 0.
float PhysicElement::GetMass() const
{
    float mass = 0.0f;
    if (body) {
        for (const PHY::Actor* actor : body->GetActors())
            mass += actor->GetMass();
    }
    return mass;
}

void PhysicElement::Collide()
{
    if (body)
        body->CollideWithWorld();
}

// Collides again after the body has moved noticeably since the last run made here. Movement of
// other bodies is not considered, and a direct call to Collide does not update the remembered
// matrix.
void PhysicElement::LazyCollide()
{
    if (!body)
        return;
    body->UpdateMatrixFromRootActor();
    if (SPM::Mtx4x3::IsRelativelyEqual(body->GetMatrix(), lastCollidedMatrix))
        return;
    // Stored on a real run and not on a skipped one, so a slow drift adds up against the old pose
    // until it passes the tolerance.
    lastCollidedMatrix = body->GetMatrix();
    Collide();
}

void PhysicElement::SetPhysicEnabled(bool enabled)
{
    if (body)
        body->SetActorsFlag(enabled);
}

void PhysicElement::SetAllGeomsCollideBits(uint32_t bits)
{
    if (body)
        body->SetCollideBits(bits);
}

void PhysicElement::SetAllGeomsCategoryBits(uint32_t bits)
{
    if (body)
        body->SetCategoryBits(bits);
}

uint32_t PhysicElement::GetCategoryBits() const
{
    return body ? body->GetCategoryBits() : 0u;
}

// Matches by part of the name, case included: "Hand" finds both "LeftHand" and "HandRay", and an
// empty text finds all geoms. False means nothing was changed, either for want of a body, which is
// not logged, or for want of a match, which is.
bool PhysicElement::SetCollideBitsForGeoms(const std::string& text, uint32_t collide, uint32_t category)
{
    if (!body)
        return false;
    std::vector<PHY::Geoms::Geom*> matched;
    for (const PHY::Actor* actor : body->GetActors()) {
        for (PHY::Geoms::Geom* geom : actor->GetGeoms()) {
            if (geom->GetName().find(text) != std::string::npos)
                matched.push_back(geom);
        }
    }
    if (matched.empty()) {
        SYS_LOG_WARN(Logger(), "PhysicElement", "No geom named '%s' found for element '%s'.", text.c_str(),
                     GetName().c_str());
        return false;
    }
    for (PHY::Geoms::Geom* geom : matched)
        geom->SetCollideBits(collide);
    for (PHY::Geoms::Geom* geom : matched)
        geom->SetCategoryBits(category);
    return true;
}

void PhysicElement::MoveAlongBody(float x, float y, float z)
{
    if (!GetModel())
        return;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    if (body) {
        body->UpdateMatrixFromRootActor();
        matrix = body->GetMatrix();
    }
    // The offsets run along the body's own axes, so z = 2 moves two units the way it faces,
    // whatever its heading in the world.
    matrix.pos += matrix.right * x + matrix.up * y + matrix.at * z;
    SetMatrix(matrix);
}

// Turns the body towards the given facing and keeps its position: a factor of 0.25 goes a quarter
// of the way, 0 changes nothing. The factor is not clamped here, so callers keep it between 0 and
// 1.
void PhysicElement::BlendPhysicAngle(const SPM::V3d& at, const SPM::V3d& up, float factor)
{
    if (!body)
        return;
    SPM::Mtx3 target;
    target.SetFromAtAndUp(at, up);
    SPM::Quat to;
    to.SetFromMatrix(target);
    body->UpdateMatrixFromRootActor();
    SPM::Mtx4x3 matrix = body->GetMatrix();
    if (factor == 0.0f)
        return;
    if (factor == 1.0f) {
        // The full turn takes the target matrix as it is, which spares it the rounding of a trip
        // through quaternions.
        matrix.GetRotation() = target;
    } else {
        SPM::Quat from;
        from.SetFromMatrix(matrix.GetRotation());
        matrix.GetRotation() = SPM::Quat::Slerp(from, to, factor).GetMatrix();
    }
    body->SetMatrix(matrix);
}

// Angles are in degrees and added to the present rotation. The order of the product matters: with
// more than one angle set, swapping the factors gives a different pose. The position is untouched,
// so the body turns in place.
void PhysicElement::RotatePhysic(const SPM::V3d& degrees)
{
    if (!body)
        return;
    const SPM::Mtx3 rx = SPM::Mtx3::RotX(degrees.x);
    const SPM::Mtx3 ry = SPM::Mtx3::RotY(degrees.y);
    const SPM::Mtx3 rz = SPM::Mtx3::RotZ(degrees.z);
    body->UpdateMatrixFromRootActor();
    SPM::Mtx4x3 matrix = body->GetMatrix();
    matrix.GetRotation() = rz * ry * rx * matrix.GetRotation();
    body->SetMatrix(matrix);
}

// Replaces the list's contents, also when there is no body. The geoms still belong to the body, so
// the pointers must not be deleted or kept beyond its life.
void PhysicElement::GetAllGeoms(std::list<PHY::Geoms::Geom*>& geoms) const
{
    geoms.clear();
    if (!body)
        return;
    for (const PHY::Actor* actor : body->GetActors())
        geoms.insert(geoms.end(), actor->GetGeoms().begin(), actor->GetGeoms().end());
}

// The actor's name decides whether to search at all; the geom is then looked up by name over the
// whole body.
PHY::Geoms::Geom* PhysicElement::FindGeom(const std::string& actor, const std::string& geom) const
{
    if (!body || !body->FindActorByName(actor))
        return nullptr;
    return body->FindGeomByName(geom);
}

// Null stands for a missing geom as well as for one of another shape, because the cast fails on
// both. The ray and capsule versions work alike.
PHY::Geoms::Sphere* PhysicElement::FindSphereGeom(const std::string& actor, const std::string& geom) const
{
    return dynamic_cast<PHY::Geoms::Sphere*>(FindGeom(actor, geom));
}

PHY::Geoms::Ray* PhysicElement::FindRayGeom(const std::string& actor, const std::string& geom) const
{
    return dynamic_cast<PHY::Geoms::Ray*>(FindGeom(actor, geom));
}

PHY::Geoms::CappedCylinder* PhysicElement::FindCapsuleGeom(const std::string& actor, const std::string& geom) const
{
    return dynamic_cast<PHY::Geoms::CappedCylinder*>(FindGeom(actor, geom));
}

// Resolves both geoms of a contact to their elements. It fails, leaving out untouched, if either
// side has no active PhysicElement, as with plain scenery.
bool PhysicElement::TraceContact(const PHY::ContactRecord& record, TracedContact& out) const
{
    PHY::Geoms::Geom* first = record.GetGeom1();
    PHY::Geoms::Geom* second = record.GetGeom2();
    PhysicElement* source = HandlerElement(first);
    PhysicElement* destination = HandlerElement(second);
    if (!source || !destination)
        return false;
    // Puts this element on the source side when it was recorded second, and swaps the geoms along
    // with the elements so that each stays with its owner. A contact between two geoms of this
    // element keeps its order.
    if (destination == this && source != this) {
        std::swap(source, destination);
        std::swap(first, second);
    }
    out.source = source;
    out.destination = destination;
    out.sourceGeom = first;
    out.destinationGeom = second;
    out.position = record.GetPosition();
    out.normal = record.GetNormal();
    out.depth = record.GetDepth();
    return true;
}

Object::~Object() = default;

// The element picks the level's method for its own kind, so the caller needs no type test; agents
// do the same with AddAgent.
void Object::AddToLevel(Level& level)
{
    level.AddObject(this);
}

Agent::~Agent()
{
    // Observers see the agent with its body.
    NotifyDeleteObservers();
}

// The loader has to be added before the base class reads the entry, so that it is already among
// the components by then. IsNPC must therefore be set before this call, and the GetComponent test
// prevents a second loader when the entry is read again.
void Agent::ReadFromXml(const XML::Element& entry)
{
    if (AreComponentsCreatedOnRead() && HasAttribute(Key::IsNPC) && !GetComponent("AgentLoader") &&
        entry.FindChild("slots"))
        AddComponent(new AgentLoaderComponent);
    PhysicElement::ReadFromXml(entry);
}

// A new request also sets the count of finished animations back to 0. Withdrawing a request leaves
// the count alone.
void Agent::SetMoveRequested(bool value)
{
    moveRequested = value;
    if (value)
        SetAttribute(Key::AnimCounterDone, 0.0);
}

void Agent::AddToLevel(Level& level)
{
    level.AddAgent(this);
}

// IsWalkingForward is a plain flag, while IsWalking counts the sources that keep the agent
// walking, FollowPathComponent among them. Each start therefore needs its own stop.
void Agent::StartWalkingForward()
{
    static const SYS::Symbol walkingForward = SYS::Symbol::FromCString("IsWalkingForward");
    static const SYS::Symbol walking = SYS::Symbol::FromCString("IsWalking");
    SetAttribute(walkingForward, 1.0);
    SetAttribute(walking, GetAttribute(walking) + 1.0);
}

// Clears the flag at once but takes just one from the counter: after two starts, one stop leaves
// IsWalking at 1. The counter has no lower limit, so a stop without a start takes it from 0 to -1.
void Agent::StopWalkingForward()
{
    static const SYS::Symbol walkingForward = SYS::Symbol::FromCString("IsWalkingForward");
    static const SYS::Symbol walking = SYS::Symbol::FromCString("IsWalking");
    SetAttribute(walkingForward, 0.0);
    SetAttribute(walking, GetAttribute(walking) - 1.0);
}

} // namespace LSD
