/*
 * Keeps one ODE contact and reads its position, normal, depth and geom wrappers through a pointer
 * into that same record.
 */
#include "library/dev/src/phy/ContactRecord.h"

#include <cstring>

#include "library/dev/src/phy/OdeMath.h"

namespace PHY {

ContactRecord::ContactRecord() : geometry(&contact.geom), view(&contact)
{
    std::memset(&contact, 0, sizeof contact);
}

// Copying the pointers too would leave them aimed at the source record, dangling once it is gone,
// for example when a vector grows.
ContactRecord::ContactRecord(const ContactRecord& other)
    : contact(other.contact), geometry(&contact.geom), view(&contact)
{
}

ContactRecord& ContactRecord::operator=(const ContactRecord& other)
{
    contact = other.contact;
    geometry = &contact.geom;
    view = &contact;
    return *this;
}

SPM::V3d ContactRecord::GetPosition() const
{
    return V3dFromOde(geometry->pos);
}

SPM::V3d ContactRecord::GetNormal() const
{
    return V3dFromOde(geometry->normal);
}

float ContactRecord::GetDepth() const
{
    return float(geometry->depth);
}

Geoms::Geom* ContactRecord::GetGeom1() const
{
    // The geom's user data is cast unchecked, so it must hold a Geoms::Geom pointer or null.
    return geometry->g1 ? static_cast<Geoms::Geom*>(dGeomGetData(geometry->g1)) : nullptr;
}

Geoms::Geom* ContactRecord::GetGeom2() const
{
    return geometry->g2 ? static_cast<Geoms::Geom*>(dGeomGetData(geometry->g2)) : nullptr;
}

CollisionHandler::~CollisionHandler() = default;

} // namespace PHY
