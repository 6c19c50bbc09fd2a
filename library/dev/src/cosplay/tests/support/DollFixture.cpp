/*
 * Gives doll tests a display without a real device and small model files to load. A DollDisplay
 * puts a null renderer into the shared DPY::Core and gives its hold on that core back when it
 * goes. The two writers build a definition in memory, save it as an archive and report whether the
 * save worked.
 */
#include "library/dev/src/cosplay/tests/support/DollFixture.h"

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/ModelDef.h"

namespace TST {

DollDisplay::DollDisplay()
{
    DPY::NullRenderer* const renderer = new DPY::NullRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
}

DollDisplay::~DollDisplay()
{
    DPY::Core::ReleaseInstance();
}

bool WriteEmptyModel(const std::string& path, const std::string& name)
{
    MDL::DataArchive archive;
    MDL::ModelDef* const model = new MDL::ModelDef;
    model->SetKey(SYS::Symbol::FromString(name));
    archive.Insert(model);
    const bool written = archive.SaveArchive(path, true, false);
    // The archive was handed this pointer, so the model is deleted only after the save.
    delete model;
    return written;
}

bool WriteSphereModel(const std::string& path, const std::string& name, float height, float radius)
{
    MDL::DataArchive archive;
    MDL::Geometry* const geometry = new MDL::Geometry;
    geometry->SetKey(SYS::Symbol::FromString(name + "Geometry"));
    // Height 10 and radius 4 give a sphere that spans y from 6 to 14.
    geometry->SetBoundingVolume(new CLN::Sphere(SPM::V3d(0.0f, height, 0.0f), radius));
    MDL::ModelDef* const model = new MDL::ModelDef;
    model->SetKey(SYS::Symbol::FromString(name));
    model->GetGeometries()[SYS::Symbol::FromCString("main")] = geometry;
    // This must be a key of the geometry map filled above. The geometry's own key is a separate
    // name, such as "TowerGeometry" for a model "Tower".
    model->SetDefaultGeometry(SYS::Symbol::FromCString("main"));
    archive.Insert(geometry);
    archive.Insert(model);
    const bool written = archive.SaveArchive(path, true, false);
    delete model;
    return written;
}

} // namespace TST
