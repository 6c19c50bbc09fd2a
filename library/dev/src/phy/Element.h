#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace PHY {

class Actor;
class ActorDef;
class Body;
class CollisionHandler;
class ElementDef;
class Space;

namespace Geoms {
class Geom;
}
namespace Joints {
class Joint;
}

// The run-time physics object of one game element: actors and the joints
// between them (both owned, sorted by address), a world matrix and the
// collision bits given to all geoms.
class Element
{
public:
    Element();
    // Deletes the actors, then the joints, then a space made for the element.
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Places the actors and moves the joints' anchors to the new position.
    void SetMatrix(const SPM::Mtx4x3& m);
    // Reads the matrix back from the root actor; moves nothing.
    void UpdateMatrixFromRootActor();
    void SetPosition(const SPM::V3d& position);
    void SetEulerAngles(float x, float y, float z);
    SPM::V3d GetEulerAngles() const;

    // Of the root actor, else the first actor; nothing without actors.
    void SetLinearVelocity(const SPM::V3d& velocity);
    void SetAngularVelocity(const SPM::V3d& velocity);
    SPM::V3d GetLinearVelocity() const;
    SPM::V3d GetAngularVelocity() const;
    float GetMass() const;

    void AddActor(Actor* actor);
    void AddRootActor(Actor* actor);
    void SetRootActor(Actor* actor) { rootActor = actor; }
    // The root actor, else the first actor, else null.
    Actor* GetRootActor() const;
    void SetSpace(Space* value);
    // The element deletes this space with itself.
    void SetOwnedSpace(Space* value);
    void AddJoint(Joints::Joint* joint);
    // To the bodies of the actors built from the joint definition's actors.
    void AttachJoint(Joints::Joint* joint);

    Actor* FindActorByDef(const ActorDef* definition) const;
    Body* FindBodyByDef(const ActorDef* definition) const;
    Actor* FindActorByName(const std::string& name) const;
    Geoms::Geom* FindGeomByName(const std::string& name) const;
    // An empty text matches every geom.
    Geoms::Geom* FindGeomContaining(const std::string& text) const;
    void FindGeomsContaining(const std::string& text, std::vector<Geoms::Geom*>& out) const;
    Actor* FirstActorWithGeoms() const;

    // The operation on every geom of every actor, in order.
    template <class Arg, class Value>
    void ApplyToActors(void (Geoms::Geom::*operation)(Arg), const Value& argument);

    void SetCollideBits(uint32_t bits);
    void SetCategoryBits(uint32_t bits);
    void SetActorsFlag(bool enabled);
    void CollideWithWorld();
    void ClearContacts();

    void SetCollisionHandler(CollisionHandler* handler) { collisionHandler = handler; }
    CollisionHandler* GetCollisionHandler() const { return collisionHandler; }
    const ElementDef* GetDefinition() const { return definition; }
    void SetDefinition(const ElementDef* value) { definition = value; }

    Space* GetSpace() const { return space; }
    const std::vector<Actor*>& GetActors() const { return actors; }
    const std::vector<Joints::Joint*>& GetJoints() const { return joints; }
    const SPM::Mtx4x3& GetMatrix() const { return matrix; }
    uint32_t GetCollideBits() const { return collideBits; }
    uint32_t GetCategoryBits() const { return categoryBits; }
    bool AreCollideBitsSet() const { return collideBitsSet; }
    bool IsEnabled() const { return enabled; }

private:
    // The root actor, else the first.
    Actor* VelocityActor() const;

    Space* space = nullptr;
    std::vector<Actor*> actors;
    std::vector<Joints::Joint*> joints;
    Actor* rootActor = nullptr;
    SPM::Mtx4x3 matrix;
    CollisionHandler* collisionHandler = nullptr;
    const ElementDef* definition = nullptr;
    uint32_t collideBits = 0;
    uint32_t categoryBits = 0;
    bool collideBitsSet = false;
    bool enabled = true;
    Space* ownedSpace = nullptr;
};

} // namespace PHY

#include "library/dev/src/phy/Actor.h"

namespace PHY {

template <class Arg, class Value>
void Element::ApplyToActors(void (Geoms::Geom::*operation)(Arg), const Value& argument)
{
    for (Actor* actor : actors)
        for (Geoms::Geom* geom : actor->GetGeoms())
            (geom->*operation)(argument);
}

} // namespace PHY
