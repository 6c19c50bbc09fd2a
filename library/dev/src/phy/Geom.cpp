/*
 * Wraps one ODE geom and keeps its placement, scale, offset and contacts in step with the engine's
 * objects. SetMatrix combines the definition's local matrix with the placement, hands ODE a pure
 * rotation and position, and passes the scale to SetScale. Contacts are first recorded as pending
 * in the manager's store and move to the geom's own list when that is read or added to. A geom
 * inside a transform leaves its space, actor and ODE lifetime to its outer geom.
 */
#include "library/dev/src/phy/Geom.h"

#include <cmath>

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/phy/Space.h"
#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {
namespace Geoms {

namespace {

bool IsUsableScale(const SPM::V3d& s)
{
    return s.IsFinite() && s.x > 0.0f && s.y > 0.0f && s.z > 0.0f;
}

// ODE ends the process on rotations it cannot normalise: a placement whose
// rotation or position it could not take gives false.
bool ToOdePlacement(const SPM::Mtx4x3& m, dMatrix3 rotationOut)
{
    // The copy is stripped of scale because ODE takes pure rotations; SetMatrix applies the scale
    // separately.
    SPM::Mtx3 rotation = m.GetRotation();
    rotation.Orthonormalize();
    if (!m.pos.IsFinite() || !IsUsableRotation(rotation))
        return false;
    ToOdeRotation(rotation, rotationOut);
    return true;
}

} // namespace

Geom::Geom() : manager(PhysicManager::PeekInstance())
{
    if (manager)
        manager->AddGeom(this);
}

Geom::~Geom()
{
    // The manager is looked up again because it may be gone before its geoms. Pending contacts are
    // released just to the manager whose store holds them.
    if (PhysicManager* const live = PhysicManager::PeekInstance()) {
        if (live == manager)
            live->GetContactStore().Release(pending);
        live->RemoveGeom(this);
    }
    // The transform's ODE geom owns and destroys a child's.
    if (!parentTransform && geom)
        Geom::DestroyOdeGeom();
}

void Geom::SetOdeGeom(dGeomID value)
{
    geom = value;
    if (geom)
        dGeomSetData(geom, this);
}

// ODE planes have no position or rotation, so the placement calls must skip them.
bool Geom::IsPlaceable() const
{
    return geom && dGeomGetClass(geom) != dPlaneClass;
}

// Pending contacts go too, or the next GetContacts would bring old ones back.
void Geom::ClearContacts()
{
    contacts.clear();
    if (pending.first != ContactStore::kNone)
        manager->GetContactStore().Release(pending);
}

const std::vector<ContactRecord>& Geom::GetContacts() const
{
    if (pending.first != ContactStore::kNone)
        TakePendingContacts();
    return contacts;
}

void Geom::AddContacts(const ContactRecord* first, const ContactRecord* last)
{
    if (first == last)
        return;
    // Pending contacts were recorded earlier and come first.
    if (pending.first != ContactStore::kNone)
        TakePendingContacts();
    contacts.reserve(contacts.size() + std::size_t(last - first));
    contacts.insert(contacts.end(), first, last);
    NoteContacts();
}

// Contacts become pending only when there is a manager, which is why the other methods use it
// unchecked once something is pending.
void Geom::RecordContacts(const ContactRecord* first, int count)
{
    if (count <= 0)
        return;
    if (!manager) {
        AddContacts(first, first + count);
        return;
    }
    manager->GetContactStore().Append(pending, first, count);
}

void Geom::TakePendingContacts() const
{
    // Comparing sizes leaves the geom unregistered when the store had nothing to give.
    const std::size_t before = contacts.size();
    manager->GetContactStore().Take(pending, contacts);
    if (contacts.size() != before)
        NoteContacts();
}

// The flag keeps the geom from being put on the manager's clearing list again while it is set.
void Geom::NoteContacts() const
{
    if (!contactsNoted && manager) {
        contactsNoted = true;
        // Only the clearing of the list is left to the manager.
        manager->NoteContacts(const_cast<Geom*>(this));
    }
}

void Geom::SetGeomDef(const GeomDef* value)
{
    definition = value;
}

// The result carries no scale, and a plane or a missing ODE geom gives identity. Inside a
// transform the local matrix comes first in the product: a child at (1, 0, 0) in an unrotated
// parent at (0, 5, 0) ends at (1, 5, 0).
void Geom::GetMatrix(SPM::Mtx4x3& out) const
{
    out = SPM::Mtx4x3::Identity();
    if (!IsPlaceable())
        return;
    SPM::Quat rotation;
    rotation.SetFromMatrix(FromOdeRotation(dGeomGetRotation(geom)));
    rotation.Normalize();
    out.GetRotation() = rotation.GetMatrix();
    out.pos = V3dFromOde(dGeomGetPosition(geom));
    if (parentTransform) {
        SPM::Mtx4x3 parent;
        parentTransform->GetMatrix(parent);
        out = out * parent;
    }
}

void Geom::SetMatrix(const SPM::Mtx4x3& placement)
{
    if (!IsPlaceable())
        return;
    // The local matrix applies first: an offset of (0, 1, 0) with an unrotated, unscaled placement
    // at (10, 0, 0) gives (10, 1, 0).
    const SPM::Mtx4x3 m = definition ? definition->localMatrix * placement : placement;
    dMatrix3 r;
    if (!ToOdePlacement(m, r)) {
        SYS_LOG_ERROR(logger, "Geom", "Geom '%s': placement without a usable rotation or position ignored",
                      name.c_str());
        return;
    }
    if (const dBodyID body = dGeomGetBody(geom); body && dGeomIsOffset(geom)) {
        // The body takes the placement, as it does through a geom without an
        // offset; ODE would place the geom there and the body off by it.
        dBodySetPosition(body, m.pos.x, m.pos.y, m.pos.z);
        dBodySetRotation(body, r);
    } else {
        dGeomSetPosition(geom, m.pos.x, m.pos.y, m.pos.z);
        dGeomSetRotation(geom, r);
    }
    // Comes after the move, so a rejected scale leaves the geom at its new place with its old
    // size.
    SetScale(m.GetRotation().GetScale());
}

void Geom::PreStep() {}

MaterialDef* Geom::GetMaterial() const
{
    return definition ? definition->GetMaterial() : nullptr;
}

void Geom::ApplyMaterialToContact(const Geom* /*other*/, ContactRecord& record) const
{
    // The surface comes from this geom's material alone; a geom without one
    // contacts as the default material would, rather than with whatever an
    // earlier pair left in the record.
    const MaterialDef* const material = GetMaterial();
    (material ? *material : MaterialDef::GetDefault()).ApplyToContact(record.contact);
}

void Geom::SetCategoryBits(uint32_t bits)
{
    if (geom)
        dGeomSetCategoryBits(geom, bits);
}

void Geom::SetCollideBits(uint32_t bits)
{
    if (geom)
        dGeomSetCollideBits(geom, bits);
}

void Geom::RemoveScale() {}

void Geom::ApplyScale() {}

void Geom::DestroyOdeGeom()
{
    if (geom)
        dGeomDestroy(geom);
    geom = nullptr;
}

void Geom::SetScale(const SPM::V3d& value)
{
    // SetMatrix comes through here on each placement, so an unchanged scale must not be undone and
    // applied again.
    if (SPM::V3d::IsRelativelyEqual(scale, value))
        return;
    // Undoing a zero scale would divide by it.
    if (!IsUsableScale(value)) {
        SYS_LOG_ERROR(logger, "Geom", "Geom '%s': scale (%g, %g, %g) ignored", name.c_str(), double(value.x),
                      double(value.y), double(value.z));
        return;
    }
    // The old scale has to be undone while it is still stored: going from 2 to 3, RemoveScale sees
    // 2 and ApplyScale sees 3.
    RemoveScale();
    scale = value;
    ValidateScale();
    ApplyScale();
}

// A nested geom answers with the actor of its outermost transform, whatever its own actor field
// holds.
Actor* Geom::GetActor() const
{
    const Geom* outermost = this;
    while (outermost->parentTransform)
        outermost = outermost->parentTransform;
    return outermost->actor;
}

// The element is a cached copy, so this has to run again when the actor's element or the enclosing
// transform changes.
void Geom::RefreshElement()
{
    const Actor* const owner = GetActor();
    element = owner ? owner->GetElement() : nullptr;
}

Body* Geom::GetBody() const
{
    return geom ? Body::FromOde(dGeomGetBody(geom)) : nullptr;
}

Space* Geom::GetSpace() const
{
    return geom ? Space::FromOde(dGeomGetSpace(geom)) : nullptr;
}

// An ODE geom can be in one space at a time, so it leaves the current one first. A transform's
// child stays out, as ODE wants encapsulated geoms in no space.
void Geom::AddToSpace(Space* space)
{
    if (parentTransform || !space || !geom)
        return;
    if (const dSpaceID current = dGeomGetSpace(geom)) {
        if (Space::FromOde(current) == space)
            return;
        dSpaceRemove(current, geom);
    }
    space->Add(this);
}

void Geom::RemoveFromSpace(Space* space)
{
    if (parentTransform || !space || !geom)
        return;
    // Only the space that directly holds the geom may remove it; for another one the call does
    // nothing.
    if (dGeomGetSpace(geom) == space->GetOdeSpace())
        space->Remove(this);
}

// Unlike SetMatrix, this ignores the definition's local matrix and drops a non-finite position
// without logging.
void Geom::SetPosition(const SPM::V3d& position)
{
    if (IsPlaceable() && position.IsFinite())
        dGeomSetPosition(geom, position.x, position.y, position.z);
}

SPM::Mtx4x3 Geom::GetOffset() const
{
    if (!geom || !dGeomGetBody(geom) || !dGeomIsOffset(geom))
        return SPM::Mtx4x3::Identity();
    return SPM::Mtx4x3(FromOdeRotation(dGeomGetOffsetRotation(geom)), V3dFromOde(dGeomGetOffsetPosition(geom)));
}

void Geom::SetOffset(const SPM::Mtx4x3& offset)
{
    // ODE ends the process for an offset of a geom without a body.
    if (!geom || !IsPlaceable() || !dGeomGetBody(geom)) {
        SYS_LOG_ERROR(logger, "Geom", "Geom '%s' is on no body: offset ignored", name.c_str());
        return;
    }
    dMatrix3 r;
    if (!ToOdePlacement(offset, r)) {
        SYS_LOG_ERROR(logger, "Geom", "Geom '%s': offset without a usable rotation or position ignored",
                      name.c_str());
        return;
    }
    dGeomSetOffsetPosition(geom, offset.pos.x, offset.pos.y, offset.pos.z);
    dGeomSetOffsetRotation(geom, r);
}

// A null body detaches the geom, which makes it static, and is let through for planes as well.
void Geom::SetBody(Body* body)
{
    if (!geom)
        return;
    // ODE ends the process for a body on a plane.
    if (body && !IsPlaceable()) {
        SYS_LOG_ERROR(logger, "Geom", "Geom '%s' is not placeable: it stays static", name.c_str());
        return;
    }
    dGeomSetBody(geom, body ? body->GetOdeBody() : nullptr);
}

} // namespace Geoms
} // namespace PHY
