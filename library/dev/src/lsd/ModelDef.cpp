/*
 * Turns definitions into models and fills in their animation data once geometry has arrived.
 * CreateModel obtains the engine object from its manager, wraps it, and passes it to
 * WhenGeometryReady, which runs PrepareModel at once or on the model's OnModelDefSet signal.
 * PrepareModel compiles the clip alternatives held by the definition and, when blend animations
 * are enabled, gives the model a mixer with their clips. A doll can change its root later, so its
 * definition also listens for that and prepares the new root the same way. A composite builds its
 * parts through their own definitions.
 */
#include "library/dev/src/lsd/ModelDef.h"

#include <boost/bind/bind.hpp>

#include "library/dev/src/cosplay/Doll.h"
#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/lsd/CompositeModel.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/Model.h"
#include "library/dev/src/lsd/ModelDoll.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/sys/SystemInit.h"

namespace LSD {

namespace {

// At once when the geometry is there, else when it arrives; the bound
// definition is tracked, so a definition deleted meanwhile is not reached.
template <class Definition>
void WhenGeometryReady(Definition& definition, MDL::Model* model)
{
    if (!model)
        return;
    if (model->HasModelDef()) {
        definition.PrepareModel(model);
        return;
    }
    // The bind expression exposes the definition pointer to signals2, which is how its trackable
    // base is found. A lambda capturing the pointer would hide it and lose the automatic
    // disconnection.
    model->OnModelDefSet.connect(boost::bind(&Definition::PrepareModel, &definition, model));
}

// The mixer's tracks carry their clips' names: the element's blend methods
// ask the mixer by clip name.
std::map<SYS::Symbol, SYS::Symbol> TracksOfBlendAnims(const BaseModelDef::BlendAnims& blendAnims)
{
    // Keyed by clip, not by attribute, so attributes sharing a clip share a track: speed to run
    // and fear to run give the single entry run to run.
    std::map<SYS::Symbol, SYS::Symbol> tracks;
    for (const auto& entry : blendAnims)
        tracks[entry.second] = entry.second;
    return tracks;
}

} // namespace

SYS::Symbol BaseModelDef::GetBlendAnimForAttribute(SYS::Symbol attribute) const
{
    const auto found = blendAnims.find(attribute);
    return found == blendAnims.end() ? GetUnknownBlendAnim() : found->second;
}

void BaseModelDef::CompileAlternatives(const MDL::Model& model)
{
    ModelAnimCompiler(model).CompileTo(alternatives);
}

AbstractModel* ModelDef::CreateModel()
{
    MDL::ModelManager* const manager = MDL::ModelManager::PeekInstance();
    MDL::Model* const main = manager ? manager->CreateModel(GetName()) : nullptr;
    if (!main)
        return nullptr;
    // The wrapper takes ownership of the engine model. If the geometry is already there, the model
    // is fully prepared before this method returns.
    Model* const model = new Model(this, GetParameters(), main);
    WhenGeometryReady(*this, main);
    SYS::GetLoadingTracker()->Step();
    return model;
}

void ModelDef::PrepareModel(MDL::Model* model)
{
    if (!model)
        return;
    CompileAlternatives(*model);
    if (!HasBlendAnims())
        return;
    // A mixer that already exists is kept and just receives the clips.
    if (!model->GetMixer())
        model->CreateMixer(false);
    model->AddClipsInMixer(TracksOfBlendAnims(GetBlendAnims()));
}

void ModelDollDef::AddChannelInMixer(SYS::Symbol channel, const BoneWeights& bones)
{
    // emplace leaves an existing entry alone, so a repeated name keeps its first bone weights and
    // the new ones are dropped with a warning.
    if (!channels.emplace(channel, bones).second)
        SYS_LOG_WARN(Logger(), "ModelDollDef", "Channel already added.. skipping this one");
}

AbstractModel* ModelDollDef::CreateModel()
{
    CosPlay::DollManager* const dolls = CosPlay::DollManager::PeekInstance();
    const CosPlay::DollDef* const dollDef = dolls ? dolls->GetDollDef(GetName()) : nullptr;
    CosPlay::Doll* const doll = dollDef ? dolls->CreateDoll(GetName()) : nullptr;
    if (!doll)
        return nullptr;
    ModelDoll* const model = new ModelDoll(this, doll, GetParameters());
    // Covers roots set later through SetRoot; the first root is handled by the direct call below.
    model->GetRootChangedSignal().connect(boost::bind(&ModelDollDef::PrepareRoot, this, boost::ref(*model)));
    WhenGeometryReady(*this, doll->GetRootModel());
    return model;
}

void ModelDollDef::PrepareRoot(ModelDoll& model)
{
    // The root is read when the signal fires, so this is the new one, whose geometry may still be
    // on its way.
    WhenGeometryReady(*this, model.GetInstance());
}

void ModelDollDef::PrepareModel(MDL::Model* model)
{
    if (!model)
        return;
    // The clip map belongs to the definition and is compiled once, while the mixer belongs to a
    // root model, so the steps after this block run again for a new root.
    if (!compiled) {
        CompileAlternatives(*model);
        compiled = true;
    }
    if (!HasBlendAnims())
        return;
    if (!model->GetMixer())
        model->CreateMixer(hasChannels);
    model->AddClipsInMixer(TracksOfBlendAnims(GetBlendAnims()));
    MDL::AnimationMixer_ABC* const mixer = model->GetMixer();
    if (!hasChannels || !mixer)
        return;
    // Reached only with blend animations and channels both enabled. Every mixer gets its own heap
    // copy of the weights, separate from the definition's map.
    for (const auto& channel : channels)
        mixer->AddChannel(channel.first, new BoneWeights(channel.second));
}

AbstractModel* CompositeModelDef::CreateModel()
{
    CompositeModel* const composite = new CompositeModel;
    for (const std::unique_ptr<ModelDef>& part : models)
        composite->AddModel(part->CreateModel());
    return composite;
}

SYS::Symbol CompositeModelDef::GetBlendAnimForAttribute(SYS::Symbol attribute) const
{
    return models.empty() ? SYS::Symbol() : models.front()->GetBlendAnimForAttribute(attribute);
}

} // namespace LSD
