/*
 * Groups collision geoms into actors that are placed, enabled and searched as one. An actor owns
 * its geoms and hands them the product of its local matrix and the element's matrix; reading the
 * placement back undoes that product. A passive actor's geoms have no body, while an active actor
 * also owns an ODE body and a mass and passes velocities on to that body.
 */
#include "library/dev/src/phy/Actor.h"

#include <algorithm>

#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {

namespace {
}

Actor::Actor() = default;

Actor::~Actor()
{
    for (Geoms::Geom* geom : geoms)
        delete geom;
    geoms.clear();
}

// Keeps the geoms sorted by address and free of duplicates, which the destructor relies on to
// delete each one once. The front geom is therefore the one with the lowest address, not the first
// added. The pointer must not be null.
void Actor::InsertGeom(Geoms::Geom* geom)
{
    geom->SetActor(this);
    const auto at = std::lower_bound(geoms.begin(), geoms.end(), geom);
    if (at == geoms.end() || *at != geom)
        geoms.insert(at, geom);
}

void Actor::AddGeom(Geoms::Geom* geom)
{
    if (geom)
        InsertGeom(geom);
}

void Actor::SetLinearVelocity(const SPM::V3d& /*velocity*/) {}

SPM::V3d Actor::GetLinearVelocity() const
{
    return SPM::V3d();
}

void Actor::SetAngularVelocity(const SPM::V3d& /*velocity*/) {}

SPM::V3d Actor::GetAngularVelocity() const
{
    return SPM::V3d();
}

Body* Actor::GetBody() const
{
    return nullptr;
}

float Actor::GetMass() const
{
    return 0.0f;
}

void Actor::SetGeomsMatrix(const SPM::Mtx4x3& m)
{
    for (Geoms::Geom* geom : geoms)
        geom->SetMatrix(m);
}

// Reads the placement from the front geom, or gives identity without geoms. A geom's world matrix
// is its offset times the body's, so the inverse goes on the left: with an offset of 1 along x and
// the geom at 11, the actor is at 10.
void Actor::GetWorldMatrix(SPM::Mtx4x3& out) const
{
    if (geoms.empty())
        out = SPM::Mtx4x3::Identity();
    else {
        const Geoms::Geom* const first = geoms.front();
        first->GetMatrix(out);
        // Where the geom sits on its body is not the actor's placement.
        if (first->GetOdeGeom() && dGeomIsOffset(first->GetOdeGeom()))
            out = first->GetOffset().GetInverse() * out;
    }
}

void Actor::SetElement(Element* value)
{
    element = value;
    for (Geoms::Geom* geom : geoms)
        geom->RefreshElement();
}

// The inverse is kept alongside for GetElementMatrix, so both must change together. The geoms do
// not move until the next SetMatrix.
void Actor::SetLocalMatrix(const SPM::Mtx4x3& m)
{
    localMatrix = m;
    inverseLocalMatrix = m.GetInverse();
}

// With a local shift of 1 along y and the element at (5, 0, 0), the geoms go to (5, 1, 0);
// GetElementMatrix turns that back into (5, 0, 0).
void Actor::SetMatrix(const SPM::Mtx4x3& elementMatrix)
{
    SetGeomsMatrix(localMatrix * elementMatrix);
}

SPM::Mtx4x3 Actor::GetElementMatrix() const
{
    SPM::Mtx4x3 world;
    GetWorldMatrix(world);
    return inverseLocalMatrix * world;
}

void Actor::CollideWithWorld()
{
    PhysicManager* const manager = PhysicManager::PeekInstance();
    if (!manager)
        return;
    for (Geoms::Geom* geom : geoms)
        manager->CollideGeomWithWorld(geom);
}

void Actor::ClearContacts()
{
    for (Geoms::Geom* geom : geoms)
        geom->ClearContacts();
}

void Actor::SetEnabled(bool enabled)
{
    for (Geoms::Geom* geom : geoms) {
        if (!geom->GetOdeGeom())
            continue;
        if (enabled)
            dGeomEnable(geom->GetOdeGeom());
        else
            dGeomDisable(geom->GetOdeGeom());
    }
}

void Actor::AddToSpace(Space* space)
{
    for (Geoms::Geom* geom : geoms)
        geom->AddToSpace(space);
}

// Compares whole names, a geom's own before that of a transform's child. On a child's name the
// child is returned, not the transform around it; null means no match.
Geoms::Geom* Actor::FindGeomByName(const std::string& text) const
{
    for (Geoms::Geom* geom : geoms) {
        if (geom->GetName() == text)
            return geom;
        if (const Geoms::Transform* transform = dynamic_cast<const Geoms::Transform*>(geom))
            if (transform->GetChild() && transform->GetChild()->GetName() == text)
                return transform->GetChild();
    }
    return nullptr;
}

Geoms::Geom* Actor::FindGeomContaining(const std::string& text) const
{
    for (Geoms::Geom* geom : geoms) {
        if (geom->GetName().find(text) != std::string::npos)
            return geom;
        if (const Geoms::Transform* transform = dynamic_cast<const Geoms::Transform*>(geom))
            if (transform->GetChild() && transform->GetChild()->GetName().find(text) != std::string::npos)
                return transform->GetChild();
    }
    return nullptr;
}

// Appends to what out already holds and, unlike the two searches above, does not look at the
// children of transforms.
void Actor::FindGeomsContaining(const std::string& text, std::vector<Geoms::Geom*>& out) const
{
    for (Geoms::Geom* geom : geoms)
        if (geom->GetName().find(text) != std::string::npos)
            out.push_back(geom);
}

void PassiveActor::AddGeom(Geoms::Geom* geom)
{
    if (!geom)
        return;
    geom->SetBody(nullptr);
    InsertGeom(geom);
}

ActiveActor::ActiveActor()
{
    PhysicManager* const manager = PhysicManager::PeekInstance();
    World* const world = manager ? manager->GetWorld() : nullptr;
    // Made before the world check, so GetMass has an object to ask even when there is no body.
    mass = new Mass;
    if (!world) {
        SYS_LOG_ERROR(logger, "Actor", "Active actor made without a physics world: it has no body");
        return;
    }
    body = new Body(*world);
    body->SetMass(mass);
    // Copies the mass ODE holds for the body back into the shared object, so that GetMass reports
    // the body's figure.
    dBodyGetMass(body->GetOdeBody(), &mass->GetOdeMass());
}

ActiveActor::~ActiveActor()
{
    delete mass;
    mass = nullptr;
    // The mass is already deleted, so the body has to let go of its pointer before its own
    // destructor runs. The geoms are deleted later, by the base destructor.
    if (body)
        body->SetMass(nullptr);
    delete body;
    body = nullptr;
}

void ActiveActor::AddGeom(Geoms::Geom* geom)
{
    if (!geom)
        return;
    geom->SetBody(body);
    InsertGeom(geom);
}

void ActiveActor::SetLinearVelocity(const SPM::V3d& v)
{
    // A NaN or infinite velocity is dropped and the old one kept, as ODE would carry it into the
    // body's position at the next step.
    if (body && v.IsFinite())
        dBodySetLinearVel(body->GetOdeBody(), v.x, v.y, v.z);
}

SPM::V3d ActiveActor::GetLinearVelocity() const
{
    return body ? V3dFromOde(dBodyGetLinearVel(body->GetOdeBody())) : SPM::V3d();
}

void ActiveActor::SetAngularVelocity(const SPM::V3d& v)
{
    if (body && v.IsFinite())
        dBodySetAngularVel(body->GetOdeBody(), v.x, v.y, v.z);
}

SPM::V3d ActiveActor::GetAngularVelocity() const
{
    return body ? V3dFromOde(dBodyGetAngularVel(body->GetOdeBody())) : SPM::V3d();
}

float ActiveActor::GetMass() const
{
    return mass ? mass->GetTotal() : 0.0f;
}

} // namespace PHY
