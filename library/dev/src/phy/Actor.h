#pragma once

#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace PHY {

class ActorDef;
class Space;
class Body;
class Element;
class Mass;

namespace Geoms {
class Geom;
}

// A rigid part of an element: geoms (owned, sorted by address) placed by a
// local matrix in the element. The base and the passive actor are static.
class Actor
{
public:
    Actor();
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    virtual void AddGeom(Geoms::Geom* geom);
    virtual void SetLinearVelocity(const SPM::V3d& velocity);
    virtual SPM::V3d GetLinearVelocity() const;
    virtual void SetAngularVelocity(const SPM::V3d& velocity);
    virtual SPM::V3d GetAngularVelocity() const;
    virtual Body* GetBody() const;
    virtual float GetMass() const;
    virtual void SetGeomsMatrix(const SPM::Mtx4x3& m);
    // The placement of the first geom; the identity without geoms.
    virtual void GetWorldMatrix(SPM::Mtx4x3& out) const;

    void SetLocalMatrix(const SPM::Mtx4x3& m);
    const SPM::Mtx4x3& GetLocalMatrix() const { return localMatrix; }
    const SPM::Mtx4x3& GetInverseLocalMatrix() const { return inverseLocalMatrix; }
    // Places the geoms at local x element matrix.
    void SetMatrix(const SPM::Mtx4x3& elementMatrix);
    // The element matrix that this actor's placement stands for.
    SPM::Mtx4x3 GetElementMatrix() const;
    void CollideWithWorld();
    void ClearContacts();
    void SetEnabled(bool enabled);
    void AddToSpace(Space* space);
    Geoms::Geom* FindGeomByName(const std::string& name) const;
    Geoms::Geom* FindGeomContaining(const std::string& text) const;
    void FindGeomsContaining(const std::string& text, std::vector<Geoms::Geom*>& out) const;
    Geoms::Geom* FirstGeom() const { return geoms.empty() ? nullptr : geoms.front(); }
    const std::vector<Geoms::Geom*>& GetGeoms() const { return geoms; }

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    const ActorDef* GetDefinition() const { return definition; }
    void SetDefinition(const ActorDef* value) { definition = value; }
    Element* GetElement() const { return element; }
    void SetElement(Element* value);

protected:
    void InsertGeom(Geoms::Geom* geom);

    SPM::Mtx4x3 localMatrix;
    SPM::Mtx4x3 inverseLocalMatrix;
    const ActorDef* definition = nullptr;
    std::vector<Geoms::Geom*> geoms;
    Element* element = nullptr;
    std::string name;
};

class PassiveActor : public Actor
{
public:
    // Takes the geom off any body first.
    void AddGeom(Geoms::Geom* geom) override;
};

// An actor with a body that ODE integrates, made in the manager's world.
class ActiveActor : public Actor
{
public:
    ActiveActor();
    ~ActiveActor() override;

    // Binds the geom to the body first.
    void AddGeom(Geoms::Geom* geom) override;
    void SetLinearVelocity(const SPM::V3d& velocity) override;
    SPM::V3d GetLinearVelocity() const override;
    void SetAngularVelocity(const SPM::V3d& velocity) override;
    SPM::V3d GetAngularVelocity() const override;
    Body* GetBody() const override { return body; }
    float GetMass() const override;

    Body* GetActiveBody() const { return body; }
    // The record filled from the definition; the body itself keeps ODE's
    // default mass.
    Mass* GetMassRecord() const { return mass; }

private:
    Body* body = nullptr;
    Mass* mass = nullptr;
};

} // namespace PHY
