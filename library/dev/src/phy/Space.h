#pragma once

#include <ode/ode.h>

#include "library/dev/src/spm/V3d.h"

namespace PHY {

namespace Geoms {
class Geom;
}
class ContactGroup;

// Wrapper of an ODE collision space; its geoms outlive it (cleanup off). The
// ODE space's user data is the wrapper.
class Space
{
public:
    explicit Space(Space* parent = nullptr);
    virtual ~Space();
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    void Add(Geoms::Geom* geom);
    void Remove(Geoms::Geom* geom);
    // Nothing without a contact group.
    void Collide();
    void CollideGeoms(Geoms::Geom* g1, Geoms::Geom* g2);
    void CollideGeom(Geoms::Geom* geom);
    void Clean();

    dSpaceID GetOdeSpace() const { return space; }
    ContactGroup* GetContactGroup() const { return contactGroup; }
    void SetContactGroup(ContactGroup* group) { contactGroup = group; }
    static Space* FromOde(dSpaceID space);

    // ODE's near callback over the contact group given as data.
    static void NearCallback(void* data, dGeomID o1, dGeomID o2);
    // The contacts of A against B: recorded on A, and made into joints while
    // the solver runs.
    static void CollidePair(Geoms::Geom* a, Geoms::Geom* b, ContactGroup* group);

    static void SetDumpActive(bool active);
    static bool IsDumpActive();
    static void DumpContactDetection(const Geoms::Geom* a, const Geoms::Geom* b);
    static void DumpGeom(const Geoms::Geom* geom);

protected:
    // CollidePair once A's collide bits are known to meet B's category bits;
    // the bodies are those of the two ODE geoms.
    static void CollideMatchingPair(Geoms::Geom* a, Geoms::Geom* b, dBodyID bodyA, dBodyID bodyB,
                                    ContactGroup* group);

    // Takes over a space made by a derived class.
    struct Adopt
    {
    };
    Space(dSpaceID space, Adopt);

private:
    void Setup();

    dSpaceID space;
    ContactGroup* contactGroup = nullptr;
};

class HashSpace : public Space
{
public:
    explicit HashSpace(Space* parent = nullptr);
};

class QuadTreeSpace : public Space
{
public:
    QuadTreeSpace(const SPM::V3d& centre, const SPM::V3d& extents);
    QuadTreeSpace(Space* parent, const SPM::V3d& centre, const SPM::V3d& extents, int depth);
};

} // namespace PHY
