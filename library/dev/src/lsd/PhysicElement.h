#pragma once

#include <list>
#include <map>
#include <optional>
#include <string>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/sys/DeleteObservable.h"

namespace PHY {
class Element;
namespace Geoms {
class CappedCylinder;
class Geom;
class Ray;
class Sphere;
} // namespace Geoms
} // namespace PHY

namespace LSD {

class LoaderInformationInterface;
class PhysicElement;

// A contact found by the physics layer, seen from the element that asks.
struct TracedContact
{
    PhysicElement* source = nullptr;
    PhysicElement* destination = nullptr;
    PHY::Geoms::Geom* sourceGeom = nullptr;
    PHY::Geoms::Geom* destinationGeom = nullptr;
    SPM::V3d position;
    SPM::V3d normal;
    float depth = 0.0f;
};

// An element with a rigid body; the body traces contacts to it only while
// it is active (its model loaded, in the world).
class PhysicElement : public Element, public PHY::CollisionHandler
{
public:
    PhysicElement(LoaderInformationInterface& information, GameComputationsInterface* computations,
                  GameRenderInterface* render);
    ~PhysicElement() override;

    void Initialize(const EltDef_ABC& definition) override;
    // Flag 1: the collision shapes of its body.
    void DebugDraw() override;
    void RemoveFromWorld() override;
    void Reset() override;
    void MoveForward(float) override;
    void MoveBackward(float) override;
    void SuperimposeOn(Element& other) override;
    bool HasPhysic() const override;
    void AddToPhysicWorld() override;
    void UpdateModelToPhysic() override;
    Element* GetPhysicElement() override { return HasPhysic() ? this : nullptr; }
    void OnModelLoaded() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    virtual void ClearCollisions();

    PHY::Element* GetBody() const { return body; }
    bool IsPhysicActive() const;
    void UpdatePhysicToModel();
    SPM::V3d GetPhysicPos() const;
    SPM::V3d GetPhysicAngle() const;
    SPM::V3d GetPhysicAxisX() const;
    SPM::V3d GetPhysicAxisY() const;
    SPM::V3d GetPhysicAxisZ() const;
    const SPM::V3d& GetPhysicSpeed() const { return physicSpeed; }
    void SetPhysicSpeed(const SPM::V3d& value) { physicSpeed = value; }
    SPM::V3d GetLinearVelocity() const;
    SPM::V3d GetAngularVelocity() const;
    float GetMass() const;
    void Collide();
    // Collides only when the body moved since the last collision.
    void LazyCollide();
    void SetPhysicEnabled(bool enabled);
    void SetAllGeomsCollideBits(uint32_t bits);
    void SetAllGeomsCategoryBits(uint32_t bits);
    uint32_t GetCategoryBits() const;
    bool SetCollideBitsForGeoms(const std::string& text, uint32_t collide, uint32_t category);
    void MoveAlongBody(float x, float y, float z);
    void BlendPhysicAngle(const SPM::V3d& at, const SPM::V3d& up, float factor);
    void RotatePhysic(const SPM::V3d& degrees);
    void GetAllGeoms(std::list<PHY::Geoms::Geom*>& geoms) const;
    PHY::Geoms::Sphere* FindSphereGeom(const std::string& actor, const std::string& geom) const;
    PHY::Geoms::Ray* FindRayGeom(const std::string& actor, const std::string& geom) const;
    PHY::Geoms::CappedCylinder* FindCapsuleGeom(const std::string& actor, const std::string& geom) const;
    // False when a geom, body or collision handler of the contact is missing.
    bool TraceContact(const PHY::ContactRecord& record, TracedContact& out) const;

    // A name keeps the first function connected under it.
    void ConnectFunction(const std::string& name, const LuaPlus::LuaObject& function);

private:
    void CallMoveFunction(const char* name);
    PHY::Geoms::Geom* FindGeom(const std::string& actor, const std::string& geom) const;

    SPM::V3d physicSpeed;
    std::map<std::string, LuaPlus::LuaObject> connectedFunctions;
    PHY::Element* body = nullptr;
    SPM::Mtx4x3 lastCollidedMatrix;
};

// A ray description of a script: common geom settings, "origin", then
// "direction" (its length becomes the ray's; a zero one is refused).
void FillRayFromLUA(LuaPlus::LuaState* state, PHY::Geoms::Ray& ray, const LuaPlus::LuaObject& description);

// Every physical thing of a level that is no agent.
class Object : public PhysicElement
{
public:
    using PhysicElement::PhysicElement;
    ~Object() override;
    void AddToLevel(Level& level) override;
};

// The characters of a level.
class Agent : public PhysicElement, public SYS::DeleteObservable
{
public:
    using PhysicElement::PhysicElement;
    ~Agent() override;
    void ReadFromXml(const XML::Element& entry) override;
    void SetMoveRequested(bool value) override;
    bool IsMoveRequested() const override { return moveRequested; }
    void AddToLevel(Level& level) override;

    // Asked by the scripts, consumed by the agent's physics step.
    const SPM::V3d& GetVelocity() const { return velocity; }
    void SetVelocity(const SPM::V3d& value) { velocity = value; }
    // IsWalkingForward on and one more IsWalking, and back.
    void StartWalkingForward();
    void StopWalkingForward();
    // The animation entry queued for the agent; absent (null) or a map whose
    // non-emptiness holds idle animations back.
    using QueuedEntry = std::map<std::string, std::string>;
    const QueuedEntry* GetCurrentQueuedEntry() const { return queuedEntry ? &*queuedEntry : nullptr; }
    void SetCurrentQueuedEntry(const QueuedEntry& entry) { queuedEntry = entry; }
    void ClearCurrentQueuedEntry() { queuedEntry.reset(); }

private:
    bool moveRequested = false;
    SPM::V3d velocity;
    std::optional<QueuedEntry> queuedEntry;
};

} // namespace LSD
