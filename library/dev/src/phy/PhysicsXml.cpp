/*
 * Fills physics definitions from an XML tree. ElementDef::ReadFromXML is the entry: it reads the
 * element's materials, then its actors, and each actor reads its matrix, its geoms and the
 * materials that refer to them. Materials are fetched by name from the element definition, so
 * blocks with the same name write to one shared object. Most numbers go through ReadNumber and
 * become 0 when missing, whereas a material's numbers and a few whole children keep the value
 * already there.
 */
#include "library/dev/src/phy/PhysicsXml.h"

#include <string>

#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace PHY {

namespace {

// The number of a child element; 0 when it is missing or no number.
float ReadNumber(const XML::Element* element, const char* child)
{
    // Set beforehand because a failed read leaves the variable as it was.
    float value = 0.0f;
    SPM::GetTextAsFloat(XML::FindChild(element, child), value);
    return value;
}

// An element without the attribute reads as the empty name.
std::string NameOf(const XML::Element* element)
{
    std::string name;
    XML::GetAttribute(element, "name", name);
    return name;
}

template <class Kind>
void ReadGeom(const XML::Element* element, ActorDef& actor, const std::string& name)
{
    // The name that finds the geom is also stored in it, so that definition and lookup agree.
    Kind* const geom = actor.GetOrCreateGeom<Kind>(name);
    Kind::ReadFromXML(element, *geom);
    geom->name = name;
}

} // namespace

SPM::V3d ReadVectorFromXML(const XML::Element* element)
{
    return SPM::V3d(ReadNumber(element, "x"), ReadNumber(element, "y"), ReadNumber(element, "z"));
}

SPM::Mtx4x3 ReadMatrixFromXML(const XML::Element* element)
{
    SPM::Mtx4x3 m;
    if (const XML::Element* const pos = XML::FindChild(element, "pos"))
        m.pos = ReadVectorFromXML(pos);
    if (const XML::Element* const rot = XML::FindChild(element, "rot")) {
        const SPM::V3d angles = ReadVectorFromXML(rot);
        m.GetRotation().SetFromEulerAngles(angles.x, angles.y, angles.z);
    }
    return m;
}

void MaterialDef::ReadFromXML(const XML::Element* element, MaterialDef& material)
{
    // Only these two fields come from XML. Friction and bounce keep what the material already has.
    SPM::GetTextAsFloat(XML::FindChild(element, "cfm"), material.CFM);
    SPM::GetTextAsFloat(XML::FindChild(element, "erp"), material.ERP);
}

namespace Geoms {

void TransformDef::ReadFromXML(const XML::Element* element, TransformDef& definition)
{
    definition.localMatrix = ReadMatrixFromXML(element);
}

void RayDef::ReadFromXML(const XML::Element* element, RayDef& definition)
{
    definition.Origin = ReadVectorFromXML(XML::FindChild(element, "origin"));
    SPM::V3d direction = ReadVectorFromXML(XML::FindChild(element, "dir"));
    // One child gives two fields: a "dir" of (0, -10, 0) becomes Length 10 and Direction (0, -1,
    // 0).
    definition.Length = direction.NormalizeAndGetLength();
    definition.Direction = direction;
}

void SphereDef::ReadFromXML(const XML::Element* element, SphereDef& definition)
{
    definition.Radius = ReadNumber(element, "radius");
}

void CapsuleDef::ReadFromXML(const XML::Element* element, CapsuleDef& definition)
{
    definition.Rayon_ = ReadNumber(element, "radius");
    definition.Length_ = ReadNumber(element, "length");
}

void PlaneDef::ReadFromXML(const XML::Element* element, PlaneDef& definition)
{
    // Without the child the normal stays as it was, but a child that is there replaces all three
    // components: one with just "y" of 1 gives (0, 1, 0). The distance has no such guard and
    // becomes 0 when missing.
    if (const XML::Element* const normal = XML::FindChild(element, "normal"))
        definition.Normal = ReadVectorFromXML(normal);
    definition.Distance = ReadNumber(element, "distance");
}

void BoxDef::ReadFromXML(const XML::Element* element, BoxDef& definition)
{
    // The same rule as for a plane's normal: a "size" with "x" and "y" of 2 and no "z" gives a box
    // of depth 0.
    if (const XML::Element* const size = XML::FindChild(element, "size"))
        definition.Size = ReadVectorFromXML(size);
}

} // namespace Geoms

void ActorDef::ReadFromXML(ElementDef& definition, ActorDef& actor, const XML::Element* element)
{
    actor.SetLocalMatrix(ReadMatrixFromXML(element));
    // First pass: creates the geoms. Children with other names, such as "pos" or "material", fall
    // through without effect.
    for (const XML::Element* child = XML::GetFirstChild(element); child; child = XML::GetNextSibling(child)) {
        const std::string name = NameOf(child);
        if (XML::IsNamed(*child, "ray")) {
            Geoms::RayDef* const ray = new Geoms::RayDef;
            // A ray is wrapped in a transform: a child named "eye" makes the transform
            // "Transformeye" around the ray "eye". The same XML child feeds both, "pos" and "rot"
            // the transform, "origin" and "dir" the ray.
            Geoms::TransformDef* const transform = actor.GetOrCreateGeom<Geoms::TransformDef>("Transform" + name);
            transform->SetGeomDefTransformed(ray);
            Geoms::TransformDef::ReadFromXML(child, *transform);
            Geoms::RayDef::ReadFromXML(child, *ray);
            ray->name = name;
        } else if (XML::IsNamed(*child, "sphere")) {
            ReadGeom<Geoms::SphereDef>(child, actor, name);
        } else if (XML::IsNamed(*child, "capsule")) {
            ReadGeom<Geoms::CapsuleDef>(child, actor, name);
        } else if (XML::IsNamed(*child, "plane")) {
            ReadGeom<Geoms::PlaneDef>(child, actor, name);
        } else if (XML::IsNamed(*child, "box")) {
            ReadGeom<Geoms::BoxDef>(child, actor, name);
        }
    }
    // Reading writes into the shared material, so a "cfm" given here also changes it for other
    // holders of that name.
    if (const XML::Element* const material = XML::FindChild(element, "material")) {
        MaterialDef* const shared = definition.GetMaterial(NameOf(material));
        MaterialDef::ReadFromXML(material, *shared);
        actor.SetMaterial(shared);
    }
    // Second pass: it looks geoms up by name, so it has to follow the pass that creates them. A
    // child with a material but no matching geom is skipped, and its material is then not created
    // either.
    for (const XML::Element* child = XML::GetFirstChild(element); child; child = XML::GetNextSibling(child)) {
        const XML::Element* const material = XML::FindChild(child, "material");
        if (!material)
            continue;
        Geoms::GeomDef* const geom = actor.FindGeom(NameOf(child));
        if (!geom)
            continue;
        MaterialDef* const shared = definition.GetMaterial(NameOf(material));
        MaterialDef::ReadFromXML(material, *shared);
        geom->SetMaterial(shared);
    }
}

void ActiveActorDef::ReadFromXML(const XML::Element* element, ActiveActorDef& actor, ElementDef& definition)
{
    // The part common to all actors is read first; a missing "mass" then sets the mass to 0.
    ActorDef::ReadFromXML(definition, actor, element);
    actor.Mass = ReadNumber(element, "mass");
}

void ElementDef::ReadFromXML(const XML::Element* node, ElementDef& definition)
{
    // Materials come before actors so that an actor can refer to one by name alone. If "ice" has a
    // "cfm" of 0.5 here, an actor's "ice" block without numbers keeps 0.5.
    for (const XML::Element* material = XML::FindChild(node, "material"); material;
         material = XML::FindNextSibling(material, "material"))
        MaterialDef::ReadFromXML(material, *definition.GetMaterial(NameOf(material)));
    for (const XML::Element* actor = XML::FindChild(node, "actor"); actor;
         actor = XML::FindNextSibling(actor, "actor")) {
        const std::string name = NameOf(actor);
        std::string type;
        XML::GetAttribute(actor, "type", type);
        if (type == "active") {
            ActorDef* const found = definition.GetOrCreateActor<ActiveActorDef>(name);
            // An existing passive actor keeps its class; its "mass" has nowhere to go.
            if (ActiveActorDef* const active = dynamic_cast<ActiveActorDef*>(found))
                ActiveActorDef::ReadFromXML(actor, *active, definition);
            else
                ActorDef::ReadFromXML(definition, *found, actor);
        } else {
            // Any type but exactly "active", including a missing one, lands here, and no mass is
            // read.
            ActorDef::ReadFromXML(definition, *definition.GetOrCreateActor<PassiveActorDef>(name), actor);
        }
    }
}

} // namespace PHY
