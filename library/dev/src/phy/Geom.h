#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/phy/ContactStore.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace PHY {

class Actor;
class Body;
class Element;
class MaterialDef;
class PhysicManager;
class Space;

namespace Geoms {

class GeomDef;
class RayDef;
class TriMeshDef;
class Transform;

// One collision shape: a wrapper of an ODE geom (whose user data is the
// wrapper) that knows its actor, its definition, its scale, the contacts
// recorded on it and the transform that encapsulates it. Geoms register with
// the physics manager for their whole life.
class Geom
{
public:
    virtual void DebugDraw();
    virtual ~Geom();
    virtual void ClearContacts();
    virtual const std::vector<ContactRecord>& GetContacts() const;
    virtual void AddContacts(const ContactRecord* first, const ContactRecord* last);
    virtual void SetGeomDef(const GeomDef* definition);
    virtual void GetMatrix(SPM::Mtx4x3& out) const;
    virtual void SetMatrix(const SPM::Mtx4x3& m);
    virtual void PreStep();
    virtual MaterialDef* GetMaterial() const;
    virtual void ApplyMaterialToContact(const Geom* other, ContactRecord& record) const;
    virtual float GetPointDepth(float x, float y, float z) const = 0;
    virtual void SetCategoryBits(uint32_t bits);
    virtual void SetCollideBits(uint32_t bits);
    virtual void RemoveScale();
    virtual void ApplyScale();
    virtual void ValidateScale() = 0;
    virtual void DestroyOdeGeom();
    // Takes the element of the actor again (the actor changed element).
    virtual void RefreshElement();
    // The pair test's contacts: as AddContacts, except that the records are
    // made only when read (GetContacts), from their geometry alone, so their
    // surface and friction direction read zero.
    virtual void RecordContacts(const ContactRecord* first, int count);

    Geom(const Geom&) = delete;
    Geom& operator=(const Geom&) = delete;

    void SetScale(const SPM::V3d& value);
    const SPM::V3d& GetScale() const { return scale; }
    // Through the parent transforms to the outermost geom first.
    Actor* GetActor() const;
    // Kept with the geom: the near callback asks it for every pair.
    Element* GetElement() const { return element; }
    Body* GetBody() const;
    Space* GetSpace() const;
    void AddToSpace(Space* space);
    void RemoveFromSpace(Space* space);
    void SetPosition(const SPM::V3d& position);
    void SetBody(Body* body);
    // The placement relative to the body the geom is on; the identity when
    // it has none of its own or is on no body.
    SPM::Mtx4x3 GetOffset() const;
    // Moves the geom on its body, the body staying where it is; only a geom
    // on a body has one (refused and logged otherwise).
    void SetOffset(const SPM::Mtx4x3& offset);

    dGeomID GetOdeGeom() const { return geom; }
    static Geom* FromOde(dGeomID geom) { return geom ? static_cast<Geom*>(dGeomGetData(geom)) : nullptr; }
    void SetActor(Actor* value)
    {
        actor = value;
        RefreshElement();
    }
    const GeomDef* GetGeomDef() const { return definition; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    Transform* GetParentTransform() const { return parentTransform; }
    // A plane has no placement of its own.
    bool IsPlaceable() const;
    // The manager's clearing of the geoms that noted contacts.
    void ClearNotedContacts()
    {
        contactsNoted = false;
        ClearContacts();
    }

protected:
    Geom();
    // Takes the ODE geom made by the kind and stores the wrapper in it.
    void SetOdeGeom(dGeomID value);
    // The debug drawing of the base: contacts and the label.
    void DrawContactsAndLabel() const;

    // The pending contacts become records on the first read after them.
    void TakePendingContacts() const;
    // Lists the geom with the manager for its clearing, once.
    void NoteContacts() const;

    // What every pair test reads comes first, close together: one cache
    // line after the virtual table's pointer.
    dGeomID geom = nullptr;
    Element* element = nullptr;
    const GeomDef* definition = nullptr;
    // The manager the geom registered with (null without one).
    PhysicManager* manager = nullptr;
    // Recorded in the manager's contact store and not yet read.
    mutable ContactStore::Chain pending;
    mutable bool contactsNoted = false;
    // Made from the pending contacts when read.
    mutable std::vector<ContactRecord> contacts;
    SPM::V3d scale{1.0f, 1.0f, 1.0f};
    Actor* actor = nullptr;
    std::string name;
    Transform* parentTransform = nullptr;

private:
    friend class Transform;
};

class Box : public Geom
{
public:
    Box(float lx, float ly, float lz);
    void DebugDraw() override;
    float GetPointDepth(float x, float y, float z) const override;
    void RemoveScale() override;
    void ApplyScale() override;
    void ValidateScale() override {}
    SPM::V3d GetLengths() const;
    void SetLengths(const SPM::V3d& lengths);
};

class Sphere : public Geom
{
public:
    explicit Sphere(float radius);
    void DebugDraw() override;
    float GetPointDepth(float x, float y, float z) const override;
    void RemoveScale() override;
    void ApplyScale() override;
    void ValidateScale() override {}
    float GetRadius() const;
    void SetRadius(float radius);
};

// A capsule along its Z axis.
class CappedCylinder : public Geom
{
public:
    CappedCylinder(float radius, float length);
    void DebugDraw() override;
    float GetPointDepth(float x, float y, float z) const override;
    void RemoveScale() override;
    void ApplyScale() override;
    void ValidateScale() override {}
    float GetRadius() const;
    float GetLength() const;
    void SetRadius(float radius);
    void SetLength(float length);
};

// a x + b y + c z = d; not placeable.
class Plane : public Geom
{
public:
    Plane(float a, float b, float c, float d);
    void DebugDraw() override;
    void GetMatrix(SPM::Mtx4x3& out) const override;
    void SetMatrix(const SPM::Mtx4x3& m) override;
    float GetPointDepth(float x, float y, float z) const override;
    void ValidateScale() override {}
};

class Ray : public Geom
{
public:
    explicit Ray(float length = 1.0f);
    void DebugDraw() override;
    void SetGeomDef(const GeomDef* definition) override;
    void GetMatrix(SPM::Mtx4x3& out) const override;
    float GetPointDepth(float x, float y, float z) const override;
    void ValidateScale() override {}
    void SetOrigin(const SPM::V3d& origin);
    void SetDirection(const SPM::V3d& direction);
    SPM::V3d GetOrigin() const;
    SPM::V3d GetDirection() const;
    float GetLength() const;
    void SetLength(float length);
};

// Holds one child geom, placed inside it; the transform's ODE geom owns and
// destroys the child's.
class Transform : public Geom
{
public:
    Transform();
    ~Transform() override;
    void DebugDraw() override;
    void ClearContacts() override;
    const std::vector<ContactRecord>& GetContacts() const override;
    void AddContacts(const ContactRecord* first, const ContactRecord* last) override;
    void RecordContacts(const ContactRecord* first, int count) override;
    void SetGeomDef(const GeomDef* definition) override;
    MaterialDef* GetMaterial() const override;
    float GetPointDepth(float x, float y, float z) const override;
    void SetCategoryBits(uint32_t bits) override;
    void SetCollideBits(uint32_t bits) override;
    void ValidateScale() override {}

    // Takes ownership; the child must be in no space and have no body.
    void SetChild(Geom* child);
    Geom* GetChild() const { return child; }
    void RefreshElement() override;

private:
    Geom* child = nullptr;
};

class TriMesh : public Geom
{
public:
    // Reads the definition's arrays in place: the definition outlives the geom.
    explicit TriMesh(const TriMeshDef& definition);
    ~TriMesh() override;
    void DebugDraw() override;
    void PreStep() override;
    float GetPointDepth(float x, float y, float z) const override;
    void ValidateScale() override;
    void DestroyOdeGeom() override;

    // The triangles of the definition (none for a mesh that was refused).
    int GetTriangleCount() const { return triangleCount; }
    // In world coordinates, as ODE places the mesh. Null-safe: an index out
    // of range gives three zero corners.
    void GetTriangle(int index, SPM::V3d (&corners)[3]) const;
    SPM::V3d GetTriangleNormal(int index) const;

private:
    dTriMeshDataID data = nullptr;
    int triangleCount = 0;
    const TriMeshDef* meshDefinition;
    // Used instead of the definition's arrays when those cannot be handed to
    // ODE as they are.
    SYS::PointerFreeVector<double> ownVertices;
    SYS::PointerFreeVector<int32_t> ownIndices;
    SYS::PointerFreeVector<double> ownNormals;
};

} // namespace Geoms
} // namespace PHY
