// The "physicmodel" element of level element definitions comes with
// downloaded content too: whatever it holds, the readers build or amend a
// definition whose element builds, collides and steps.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <log4cxx/logger.h>

#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/fuzz/FuzzScene.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {
PHY::PhysicManager* manager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    manager = &PHYFUZZ::StartPhysics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(data, size));
    if (!document)
        return 0;
    // A new definition, and one amended as after a ".phy" load.
    PHY::ElementDef fresh;
    PHY::ElementDef::ReadFromXML(document->GetRoot(), fresh);
    PHYFUZZ::Exercise(*manager, fresh);

    PHY::ElementDef loaded;
    PHY::ActorDef* actor = loaded.CreateActor<PHY::ActiveActorDef>("a");
    actor->CreateGeom<PHY::Geoms::SphereDef>("s")->Radius = 1.0f;
    actor->CreateGeom<PHY::Geoms::BoxDef>("b")->Size = SPM::V3d(1, 1, 1);
    loaded.CreateActor<PHY::PassiveActorDef>("p")->CreateGeom<PHY::Geoms::PlaneDef>("g")->Normal = SPM::V3d(0, 1, 0);
    PHY::ElementDef::ReadFromXML(document->GetRoot(), loaded);
    PHYFUZZ::Exercise(*manager, loaded);
    return 0;
}
