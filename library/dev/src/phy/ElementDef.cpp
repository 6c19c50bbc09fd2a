/*
 * Turns a stored description into run-time elements and owns the parts of that description.
 * CreateElement works through the maps in a set order: the space comes before the actors that join
 * it, and joints and bits come after the actors they need. The bits live both here and in the geom
 * definitions, and the setters keep the two in step.
 */
#include "library/dev/src/phy/ElementDef.h"

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/phy/Space.h"

namespace PHY {

ElementDef::ElementDef() = default;

ElementDef::~ElementDef()
{
    for (auto& entry : ActorDefMap)
        delete entry.second;
    // These have left the map, so this list is the one place that still frees them.
    for (ActorDef* replaced : replacedActors)
        delete replaced;
    // Gives up the map's own reference, taken in GetMaterial; a material referenced elsewhere
    // lives on.
    for (auto& entry : MaterialDefMap)
        MaterialDef::Release(entry.second);
    // Held by nothing else: the map's joint definitions go with it.
    for (auto& entry : JointDefMap)
        delete entry.second;
    ActorDefMap.clear();
    replacedActors.clear();
    MaterialDefMap.clear();
    JointDefMap.clear();
    RootActor = nullptr;
}

// The element keeps a pointer to this definition, which therefore has to outlive its use there.
Element* ElementDef::CreateElement() const
{
    Element* const element = new Element;
    element->SetDefinition(this);
    // Set before the actors so that AddActor puts each into it. Without an own space the element
    // has none until SetSpace is called.
    if (ownSpace) {
        PhysicManager* const manager = PhysicManager::PeekInstance();
        Space* const space = new HashSpace(manager ? manager->GetSpace() : nullptr);
        space->SetContactGroup(manager ? manager->GetContactGroup() : nullptr);
        element->SetOwnedSpace(space);
    }
    Actor* first = nullptr;
    bool rootSet = false;
    for (const auto& entry : ActorDefMap) {
        const ActorDef* const definition = entry.second;
        if (!definition)
            continue;
        Actor* const actor = definition->CreateActor();
        if (definition == RootActor) {
            element->AddRootActor(actor);
            rootSet = true;
        } else {
            element->AddActor(actor);
        }
        if (!first)
            first = actor;
    }
    // Reached when RootActor is null or not in the map, for instance after being replaced. With
    // "arm" and "body" the root becomes "arm", by name order, instead of depending on addresses.
    if (!rootSet && first)
        element->SetRootActor(first);
    for (const auto& entry : JointDefMap)
        if (entry.second)
            entry.second->CreateJoint(*element);
    // Overwrites the bits of the geoms just created. The casts keep the bit pattern: -1 becomes
    // 0xFFFFFFFF.
    element->SetCategoryBits(uint32_t(category));
    element->SetCollideBits(uint32_t(collide));
    return element;
}

MaterialDef* ElementDef::GetMaterial(const std::string& name)
{
    MaterialDef*& slot = MaterialDefMap[name];
    if (!slot) {
        slot = new MaterialDef;
        slot->name = name;
        slot->AddReference();
    }
    return slot;
}

// Reaches the geom definitions present now; ones added later keep their own bits.
void ElementDef::SetCategory(int32_t bits)
{
    category = bits;
    for (auto& actor : ActorDefMap)
        if (actor.second)
            for (auto& geom : actor.second->GeomDefMap)
                if (geom.second)
                    geom.second->categoryBits = bits;
}

void ElementDef::SetCollide(int32_t bits)
{
    collide = bits;
    for (auto& actor : ActorDefMap)
        if (actor.second)
            for (auto& geom : actor.second->GeomDefMap)
                if (geom.second)
                    geom.second->collideBits = bits;
}

ActorDef* ElementDef::FindActor(const std::string& name) const
{
    const auto found = ActorDefMap.find(name);
    return found == ActorDefMap.end() ? nullptr : found->second;
}

// A replaced definition is parked, not deleted, so that RootActor and pointers handed out earlier
// stay valid.
template <class Kind>
Kind* ElementDef::CreateActor(const std::string& name)
{
    Kind* const actor = new Kind;
    actor->Name = name;
    ActorDef*& slot = ActorDefMap[name];
    if (slot)
        replacedActors.push_back(slot);
    slot = actor;
    return actor;
}

template <class Kind>
ActorDef* ElementDef::GetOrCreateActor(const std::string& name)
{
    if (ActorDef* const found = FindActor(name))
        return found;
    return CreateActor<Kind>(name);
}

// The template bodies are in this source file, so another Kind needs its own lines here to link.
template ActiveActorDef* ElementDef::CreateActor<ActiveActorDef>(const std::string& name);
template PassiveActorDef* ElementDef::CreateActor<PassiveActorDef>(const std::string& name);
template ActorDef* ElementDef::GetOrCreateActor<ActiveActorDef>(const std::string& name);
template ActorDef* ElementDef::GetOrCreateActor<PassiveActorDef>(const std::string& name);

} // namespace PHY
