#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/trackable.hpp>

#include "library/dev/src/lsd/AbstractModelDef.h"
#include "library/dev/src/lsd/AlternativeMap.h"

namespace LSD {

class Parameters;

// Single-model definitions: the clip map all their models share, the
// attribute-driven blend animations, and the engine parameters.
class BaseModelDef : public AbstractModelDef
{
public:
    using BlendAnims = std::map<SYS::Symbol, SYS::Symbol>;

    BaseModelDef(const std::string& name, Parameters* parameters) : AbstractModelDef(name), parameters(parameters) {}
    SYS::Symbol GetBlendAnimForAttribute(SYS::Symbol attribute) const override;
    bool HasAnimAlternatives() const override { return alternatives.IsNonTrivial(); }
    const AnimAlternativeMap* GetAnimAlternatives() const override { return &alternatives; }

    bool HasBlendAnims() const { return hasBlendAnims; }
    void SetHasBlendAnims(bool value) { hasBlendAnims = value; }
    // Attribute symbol to blend-animation symbol; a later entry replaces.
    const BlendAnims& GetBlendAnims() const { return blendAnims; }
    void AddBlendAnim(SYS::Symbol attribute, SYS::Symbol animation) { blendAnims[attribute] = animation; }
    Parameters* GetParameters() const { return parameters; }
    AnimAlternativeMap& GetAlternatives() { return alternatives; }

protected:
    void CompileAlternatives(const MDL::Model& model);

private:
    AnimAlternativeMap alternatives;
    BlendAnims blendAnims;
    bool hasBlendAnims = false;
    Parameters* parameters;
};

// One model file of the model manager. Tracked: a geometry arriving after
// the definition went reaches nothing.
class ModelDef : public BaseModelDef, public boost::signals2::trackable
{
public:
    using BaseModelDef::BaseModelDef;
    AbstractModel* CreateModel() override;
    // Recompiles the clip map for every model that becomes ready.
    void PrepareModel(MDL::Model* model) override;
};

// A dressed character read from a doll file.
class ModelDollDef : public BaseModelDef, public boost::signals2::trackable
{
public:
    using BoneWeights = std::map<SYS::Symbol, float>;
    using Channels = std::map<SYS::Symbol, BoneWeights>;

    using BaseModelDef::BaseModelDef;
    AbstractModel* CreateModel() override;
    // The clip map is compiled from the first root only.
    void PrepareModel(MDL::Model* model) override;

    bool HasChannels() const { return hasChannels; }
    void SetHasChannels(bool value) { hasChannels = value; }
    // The first channel of a name stays.
    void AddChannelInMixer(SYS::Symbol channel, const BoneWeights& bones);
    const Channels& GetChannels() const { return channels; }
    bool IsCompiled() const { return compiled; }

private:
    void PrepareRoot(class ModelDoll& model);

    Channels channels;
    bool hasChannels = false;
    bool compiled = false;
};

// Several models drawn as one.
class CompositeModelDef : public AbstractModelDef
{
public:
    AbstractModel* CreateModel() override;
    // The first sub-definition's answer; null without any.
    SYS::Symbol GetBlendAnimForAttribute(SYS::Symbol attribute) const override;
    void AddModelDef(std::unique_ptr<ModelDef> model) { models.push_back(std::move(model)); }
    const std::vector<std::unique_ptr<ModelDef>>& GetModelDefs() const { return models; }

private:
    std::vector<std::unique_ptr<ModelDef>> models;
};

} // namespace LSD
