#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace boost {
namespace serialization {
class access;
}
} // namespace boost

namespace XML {
class Element;
}

namespace PHY {

class MaterialDef;

namespace Geoms {

class Geom;

// The description of one collision shape. Not copyable. The material holds a
// reference: a new definition owns a default material of its own.
class GeomDef
{
public:
    GeomDef();
    virtual ~GeomDef();
    GeomDef(const GeomDef&) = delete;
    GeomDef& operator=(const GeomDef&) = delete;

    // The wrapped definition of a transform; null for the other kinds.
    virtual GeomDef* GetChild() const { return nullptr; }
    virtual Geom* CreateGeom() const = 0;
    // Releases the old material (deleted at 0) and references the new one.
    virtual void SetMaterial(PHY::MaterialDef* material);

    PHY::MaterialDef* GetMaterial() const { return MaterialDef; }

    SPM::Mtx4x3 localMatrix;
    // Held through SetMaterial only.
    PHY::MaterialDef* MaterialDef;
    std::string name;
    int32_t categoryBits = -1;
    int32_t collideBits = -1;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class RayDef : public GeomDef
{
public:
    Geom* CreateGeom() const override;
    // Children "origin" and "dir" ("dir" gives the unit direction and the length).
    static void ReadFromXML(const XML::Element* element, RayDef& definition);

    SPM::V3d Origin;
    SPM::V3d Direction;
    float Length = 0.0f;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class BoxDef : public GeomDef
{
public:
    Geom* CreateGeom() const override;
    // Child "size"; kept when missing.
    static void ReadFromXML(const XML::Element* element, BoxDef& definition);

    // Full edge lengths.
    SPM::V3d Size;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class CapsuleDef : public GeomDef
{
public:
    Geom* CreateGeom() const override;
    // Children "radius" and "length"; 0 when missing.
    static void ReadFromXML(const XML::Element* element, CapsuleDef& definition);

    float Rayon_ = 0.0f;
    float Length_ = 0.0f;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class PlaneDef : public GeomDef
{
public:
    Geom* CreateGeom() const override;
    // Children "normal" (kept when missing) and "distance" (0 when missing).
    static void ReadFromXML(const XML::Element* element, PlaneDef& definition);

    SPM::V3d Normal;
    float Distance = 0.0f;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class SphereDef : public GeomDef
{
public:
    Geom* CreateGeom() const override;
    // Child "radius"; 0 when missing.
    static void ReadFromXML(const XML::Element* element, SphereDef& definition);

    float Radius = 0.0f;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class TransformDef : public GeomDef
{
public:
    ~TransformDef() override;
    GeomDef* GetChild() const override { return GeomDefTransformed; }
    Geom* CreateGeom() const override;
    // Children "pos" and "rot": the transform's local matrix.
    static void ReadFromXML(const XML::Element* element, TransformDef& definition);

    // Owned. A definition replaced here stays alive with this one, since
    // runtime geoms may still point to it.
    void SetGeomDefTransformed(GeomDef* child);

    GeomDef* GeomDefTransformed = nullptr;
    std::vector<GeomDef*> replacedDefinitions;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class TriMeshDef : public GeomDef
{
public:
    ~TriMeshDef() override;
    Geom* CreateGeom() const override;

    // Three a vertex, three indices a triangle, one normal a triangle; the
    // indices are checked against the vertex count before ODE sees them.
    bool IsValidMesh() const;

    // Pointer-free: meshes are bulk numbers the collector need not scan.
    SYS::PointerFreeVector<double> VerticesVector;
    SYS::PointerFreeVector<int32_t> IndicesVector;
    // Each entry holds a reference, so that a material named only here is
    // freed with the mesh.
    std::vector<PHY::MaterialDef*> MaterialsVector;
    SYS::PointerFreeVector<double> NormalsVector;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

} // namespace Geoms
} // namespace PHY
