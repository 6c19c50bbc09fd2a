// phy-dump NAME DIR...: loads NAME.phy as the game does (the directory given
// last is searched first) and prints its actors and geoms.
#include <cstdio>
#include <memory>
#include <string>

#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace {

// Six significant digits per component, so 1.5, 0 and -2 give "(1.5, 0, -2)"; three numbers in %g
// form stay well within the 96 characters.
std::string Vector(const SPM::V3d& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return text;
}

// The key of a material in the definition's map, or "own" for one that a
// geom holds alone.
std::string MaterialName(const PHY::ElementDef& definition, const PHY::MaterialDef* material)
{
    if (!material)
        return "none";
    // Materials are matched by address, not by content, so a geom's private copy of a named
    // material still counts as "own". If one material is held under two keys, the first in map
    // order is printed.
    for (const auto& entry : definition.MaterialDefMap)
        if (entry.second == material)
            return "'" + entry.first + "'";
    return "own";
}

// Tries the concrete geom types one after the other and describes the first that fits; a type
// without a branch here falls through to plain "geom".
std::string Shape(const PHY::Geoms::GeomDef& geom)
{
    char text[160];
    if (const auto* box = dynamic_cast<const PHY::Geoms::BoxDef*>(&geom))
        return "box size " + Vector(box->Size);
    if (const auto* sphere = dynamic_cast<const PHY::Geoms::SphereDef*>(&geom)) {
        std::snprintf(text, sizeof text, "sphere radius %g", double(sphere->Radius));
        return text;
    }
    if (const auto* capsule = dynamic_cast<const PHY::Geoms::CapsuleDef*>(&geom)) {
        std::snprintf(text, sizeof text, "capsule radius %g length %g", double(capsule->Rayon_),
                      double(capsule->Length_));
        return text;
    }
    // The buffer holds just the tail here, since the normal is already a string and goes in front
    // of it.
    if (const auto* plane = dynamic_cast<const PHY::Geoms::PlaneDef*>(&geom)) {
        std::snprintf(text, sizeof text, " distance %g", double(plane->Distance));
        return "plane normal " + Vector(plane->Normal) + text;
    }
    if (const auto* ray = dynamic_cast<const PHY::Geoms::RayDef*>(&geom)) {
        std::snprintf(text, sizeof text, " length %g", double(ray->Length));
        return "ray origin " + Vector(ray->Origin) + " direction " + Vector(ray->Direction) + text;
    }
    // Both vectors are flat, three numbers to a vertex and three indices to a triangle: 24
    // coordinates and 36 indices print as 8 vertices and 12 triangles.
    if (const auto* mesh = dynamic_cast<const PHY::Geoms::TriMeshDef*>(&geom)) {
        std::snprintf(text, sizeof text, "trimesh %zu vertices %zu triangles", mesh->VerticesVector.size() / 3,
                      mesh->IndicesVector.size() / 3);
        return text;
    }
    if (dynamic_cast<const PHY::Geoms::TransformDef*>(&geom))
        return "transform";
    return "geom";
}

// Prints a geom on one line and then its child one level deeper. The width 2 * depth pads an empty
// string, so an actor's own geoms, at depth 1, are indented by two blanks.
void PrintGeom(const PHY::ElementDef& definition, const std::string& key, const PHY::Geoms::GeomDef& geom,
               int depth)
{
    std::printf("%*sgeom '%s' %s at %s material %s\n", 2 * depth, "", key.c_str(), Shape(geom).c_str(),
                Vector(geom.localMatrix.pos).c_str(), MaterialName(definition, geom.GetMaterial()).c_str());
    // A child has no key in the actor's map, so its own name stands in. Its position is printed as
    // stored, not combined with the parent's.
    if (const PHY::Geoms::GeomDef* child = geom.GetChild())
        PrintGeom(definition, child->name, *child, depth + 1);
}

void Print(const PHY::ElementDef& definition)
{
    // Passive actors have no mass to show; the cast to ActiveActorDef decides both the word and
    // whether a mass follows. The root is recognised by address.
    for (const auto& entry : definition.ActorDefMap) {
        const PHY::ActorDef& actor = *entry.second;
        const auto* active = dynamic_cast<const PHY::ActiveActorDef*>(&actor);
        std::printf("actor '%s' %s", entry.first.c_str(), active ? "active" : "passive");
        if (active)
            std::printf(" mass %g", double(active->Mass));
        std::printf(" at %s%s\n", Vector(actor.LocalMatrix.pos).c_str(),
                    definition.RootActor == &actor ? " root" : "");
        for (const auto& geom : actor.GeomDefMap)
            PrintGeom(definition, geom.first, *geom.second, 1);
    }
    for (const auto& entry : definition.JointDefMap) {
        const PHY::Joints::JointDef& joint = *entry.second;
        // A joint end without an actor prints as an empty name between the quotes.
        std::printf("joint '%s' between '%s' and '%s'\n", entry.first.c_str(),
                    joint.ActorDef1 ? joint.ActorDef1->Name.c_str() : "", joint.ActorDef2 ? joint.ActorDef2->Name.c_str() : "");
    }
}

} // namespace

const char* const kUsage = "usage: phy-dump NAME DIR...\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    // The exit status is 2 for wrong usage, and 1 when the definition is not found or does not
    // load.
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Must come before the loop, whose Exists calls go through this file system.
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    const std::string name = argv[1];
    PHY::ElementDefSerializer* const serializer = PHY::ElementDefSerializer::GetInstance();
    bool present = false;
    for (int i = 2; i < argc; ++i) {
        serializer->AddSearchDirectory(argv[i]);
        // Once the file has been found the probe is skipped, but the remaining directories are
        // still added, because their order decides which copy is loaded.
        present = present || SYS::MultiFileSystem::Instance().Exists(SYS::JoinPath(argv[i], name + ".phy"));
    }
    int status = 0;
    if (!present) {
        std::fprintf(stderr, "phy-dump: no '%s.phy' in the directories\n", name.c_str());
        status = 1;
    } else {
        const std::unique_ptr<PHY::ElementDef> definition(serializer->Load(name));
        // Load hands back a definition object in any case this code expects, so failure is read
        // from its contents: neither actors nor materials. A definition with materials alone is
        // still printed.
        if (definition->ActorDefMap.empty() && definition->MaterialDefMap.empty()) {
            std::fprintf(stderr, "phy-dump: '%s.phy' did not load\n", name.c_str());
            status = 1;
        } else {
            std::printf("element '%s' from '%s'\n", name.c_str(), serializer->GetLastPath().c_str());
            Print(*definition);
        }
    }
    // The definition's pointer has gone out of scope by now, so it is destroyed before the
    // serializer is released.
    PHY::ElementDefSerializer::ReleaseInstance();
    return status;
}
