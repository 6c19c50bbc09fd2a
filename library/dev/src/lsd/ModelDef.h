#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsd/AbstractModelDef.h"

namespace LSD {

class Parameters;

// Model definitions whose mixer blends animations chosen by attributes.
class BlendAnimModelDef : public AbstractModelDef
{
public:
    using BlendAnims = std::map<SYS::Symbol, SYS::Symbol>;

    BlendAnimModelDef(const std::string& name, Parameters* parameters) : AbstractModelDef(name), parameters(parameters)
    {
    }
    SYS::Symbol GetBlendAnimForAttribute(SYS::Symbol attribute) const override;

    bool HasBlendAnims() const { return hasBlendAnims; }
    void SetHasBlendAnims(bool value) { hasBlendAnims = value; }
    // Attribute symbol to blend-animation symbol.
    const BlendAnims& GetBlendAnims() const { return blendAnims; }
    void AddBlendAnim(SYS::Symbol attribute, SYS::Symbol animation) { blendAnims[attribute] = animation; }
    Parameters* GetParameters() const { return parameters; }

private:
    Parameters* parameters;
    bool hasBlendAnims = false;
    BlendAnims blendAnims;
};

// One model of the model manager, by name.
class ModelDef : public BlendAnimModelDef
{
public:
    using BlendAnimModelDef::BlendAnimModelDef;
    AbstractModel* CreateModel() const override;
};

// A dressed character read from a doll file.
class ModelDollDef : public BlendAnimModelDef
{
public:
    using BoneWeights = std::map<SYS::Symbol, float>;
    using Channels = std::map<SYS::Symbol, BoneWeights>;

    using BlendAnimModelDef::BlendAnimModelDef;
    AbstractModel* CreateModel() const override;

    bool HasChannels() const { return hasChannels; }
    void SetHasChannels(bool value) { hasChannels = value; }
    void AddChannelInMixer(SYS::Symbol channel, const BoneWeights& bones) { channels[channel] = bones; }
    const Channels& GetChannels() const { return channels; }

private:
    bool hasChannels = false;
    Channels channels;
};

// Several models drawn as one.
class CompositeModelDef : public AbstractModelDef
{
public:
    AbstractModel* CreateModel() const override;
    void AddModelDef(std::unique_ptr<ModelDef> model) { models.push_back(std::move(model)); }
    const std::vector<std::unique_ptr<ModelDef>>& GetModelDefs() const { return models; }

private:
    std::vector<std::unique_ptr<ModelDef>> models;
};

} // namespace LSD
