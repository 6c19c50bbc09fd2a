#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace boost {
namespace serialization {
class access;
}
} // namespace boost

namespace XML {
class Element;
}

namespace PHY {

class Actor;
class ElementDef;
class MaterialDef;

namespace Geoms {
class GeomDef;
}

// The description of one actor: its geoms by name (owned) and its placement
// in the element.
class ActorDef
{
public:
    using GeomDefs = std::map<std::string, Geoms::GeomDef*>;

    ActorDef();
    virtual ~ActorDef();
    ActorDef(const ActorDef&) = delete;
    ActorDef& operator=(const ActorDef&) = delete;

    // Names the definition and stores it under the name; a definition it
    // replaces stays alive with the actor definition.
    virtual void AddGeom(const std::string& name, Geoms::GeomDef* geomDef);
    virtual Actor* CreateActor() const = 0;
    virtual void SetLocalMatrix(const SPM::Mtx4x3& matrix);
    virtual const SPM::Mtx4x3& GetLocalMatrix() const;
    // The material of every geom of the map.
    virtual void SetMaterial(MaterialDef* material);
    // The runtime geoms of the map, in name order, added to the actor.
    virtual void CreateGeoms(Actor& actor) const;

    Geoms::GeomDef* FindGeom(const std::string& name) const;
    // For transforms, spheres, capsules, planes and boxes.
    template <class Kind>
    Kind* CreateGeom(const std::string& name);
    // A geom of another kind under the name is replaced, with a warning.
    template <class Kind>
    Kind* GetOrCreateGeom(const std::string& name);

    // Children "pos" and "rot" (the local matrix, reset even when both are
    // missing), the geom elements, and "material" of the actor and its geoms.
    static void ReadFromXML(ElementDef& definition, ActorDef& actor, const XML::Element* element);

    std::string Name;
    GeomDefs GeomDefMap;
    SPM::Mtx4x3 LocalMatrix;
    std::vector<Geoms::GeomDef*> replacedGeoms;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class ActiveActorDef : public ActorDef
{
public:
    Actor* CreateActor() const override;
    // The actor's reader, then "mass" (0 when missing or unreadable).
    static void ReadFromXML(const XML::Element* element, ActiveActorDef& actor, ElementDef& definition);

    float Mass = 0.0f;
    SPM::V3d CenterOfGravity;
    SPM::Mtx3 InertiaMatrix;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

class PassiveActorDef : public ActorDef
{
public:
    Actor* CreateActor() const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

} // namespace PHY
