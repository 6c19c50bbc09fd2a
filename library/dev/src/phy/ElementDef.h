#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace boost {
namespace serialization {
class access;
}
} // namespace boost

namespace XML {
class Element;
}

namespace PHY {

class ActorDef;
class Element;
class MaterialDef;

namespace Joints {
class JointDef;
}

// The description of one kind of physics element: actors (owned), joints,
// named materials (one reference each), and collision bits for all geoms.
class ElementDef
{
public:
    using ActorDefs = std::map<std::string, ActorDef*>;
    using JointDefs = std::map<std::string, Joints::JointDef*>;
    using MaterialDefs = std::map<std::string, MaterialDef*>;

    ElementDef();
    virtual ~ElementDef();
    ElementDef(const ElementDef&) = delete;
    ElementDef& operator=(const ElementDef&) = delete;

    // A new element: its actors (the root, or the one of the smallest name),
    // its joints and the definition's bits; not placed yet.
    virtual Element* CreateElement() const;

    // The named material, made with the defaults when there is none.
    MaterialDef* GetMaterial(const std::string& name);
    // Also copied into every top-level geom definition of every actor.
    void SetCategory(int32_t bits);
    void SetCollide(int32_t bits);
    int32_t GetCategory() const { return category; }
    int32_t GetCollide() const { return collide; }

    ActorDef* FindActor(const std::string& name) const;
    // For ActiveActorDef and PassiveActorDef; a definition it replaces stays
    // alive with the element definition.
    template <class Kind>
    Kind* CreateActor(const std::string& name);
    // An existing actor keeps its class.
    template <class Kind>
    ActorDef* GetOrCreateActor(const std::string& name);

    // The "material" and "actor" children of a "physicmodel" element.
    static void ReadFromXML(const XML::Element* node, ElementDef& definition);

    ActorDef* RootActor = nullptr;
    ActorDefs ActorDefMap;
    JointDefs JointDefMap;
    MaterialDefs MaterialDefMap;
    // The element gets a hash space of its own.
    bool ownSpace = false;
    std::vector<ActorDef*> replacedActors;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

    int32_t category = 0;
    int32_t collide = 0;
};

} // namespace PHY
