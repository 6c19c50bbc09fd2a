#pragma once

#include <ode/ode.h>

#include "library/dev/src/spm/V3d.h"

namespace PHY {

namespace Geoms {
class Geom;
}

// One detected contact: ODE's contact followed by two views into the record
// itself, which every construction and copy points at the new record.
struct ContactRecord
{
    dContact contact;
    dContactGeom* geometry;
    dContact* view;

    ContactRecord();
    ContactRecord(const ContactRecord& other);
    ContactRecord& operator=(const ContactRecord& other);

    SPM::V3d GetPosition() const;
    // From the second geom towards the first.
    SPM::V3d GetNormal() const;
    float GetDepth() const;
    // The wrappers of the two sides' ODE geoms; null for a null geom.
    Geoms::Geom* GetGeom1() const;
    Geoms::Geom* GetGeom2() const;
};

// What the owner of an element hangs on it; game code that walks contacts
// climbs from a geom to its element and casts the handler back.
class CollisionHandler
{
public:
    virtual ~CollisionHandler();
};

} // namespace PHY
