/*
 * Builds model definitions from short clip descriptions and gives them to models. Make returns a
 * model that has its definition at once; MakeLoading returns one without, and Arrive supplies it
 * later, as when loading ends. ClipModels keeps the definitions but not the models.
 */
#include "library/dev/src/lsd/tests/support/ModelFixtures.h"

#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/sys/Symbol.h"

namespace LSDTest {

MDL::ModelDef* BuildClipsDef(const std::vector<ClipShape>& clips, const std::string& defaultClip)
{
    MDL::ModelDef* const definition = new MDL::ModelDef;
    for (const ClipShape& shape : clips) {
        MDL::PostureClipDef* const clipDef = new MDL::PostureClipDef;
        clipDef->SetDuration(shape.duration);
        clipDef->SetIsLoop(shape.loop);
        MDL::PostureClip* const clip = new MDL::PostureClip;
        const SYS::Symbol key = SYS::Symbol::FromString(shape.name);
        clip->SetKey(key);
        clip->SetDefinition(clipDef);
        definition->GetClips()[key] = clip;
    }
    // An empty name leaves the definition with no default clip set by this function.
    if (!defaultClip.empty())
        definition->SetDefaultClip(SYS::Symbol::FromString(defaultClip));
    return definition;
}

ClipModels::~ClipModels()
{
    // Models hold plain pointers to these definitions, so none may use its definition after this
    // point.
    for (MDL::ModelDef* const definition : definitions)
        delete definition;
}

MDL::Model* ClipModels::Make(const std::vector<ClipShape>& clips, const std::string& defaultClip)
{
    MDL::Model* const model = MakeLoading("clips");
    definitions.push_back(BuildClipsDef(clips, defaultClip));
    model->SetModelDef(definitions.back());
    return model;
}

MDL::Model* ClipModels::MakeLoading(const std::string& name)
{
    return new MDL::Model(SYS::Symbol::FromString(name));
}

void ClipModels::Arrive(MDL::Model& model, const std::vector<ClipShape>& clips)
{
    definitions.push_back(BuildClipsDef(clips));
    model.SetModelDef(definitions.back());
}

bool WriteEmptyModelFile(const std::string& path, const std::string& name)
{
    MDL::DataArchive archive;
    MDL::ModelDef* const model = new MDL::ModelDef;
    model->SetKey(SYS::Symbol::FromString(name));
    archive.Insert(model);
    const bool written = archive.SaveArchive(path, true, false);
    // Deleted only after SaveArchive, which still needs the inserted model to write it.
    delete model;
    return written;
}

} // namespace LSDTest
