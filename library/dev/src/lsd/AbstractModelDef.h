#pragma once

#include <string>

#include "library/dev/src/lsd/AlternativeMap.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL { class Model; }

namespace LSD {

class AbstractModel;

// What an element definition makes its elements' models from.
class AbstractModelDef
{
public:
    explicit AbstractModelDef(const std::string& name = std::string()) : name(name) {}
    AbstractModelDef(const AbstractModelDef&) = delete;
    AbstractModelDef& operator=(const AbstractModelDef&) = delete;
    virtual ~AbstractModelDef();
    // The caller owns the model; null when none can be made.
    virtual AbstractModel* CreateModel() = 0;
    virtual SYS::Symbol GetDefaultBlendAnim() const;
    virtual SYS::Symbol GetBlendAnimForAttribute(SYS::Symbol attribute) const;
    virtual bool HasAnimAlternatives() const { return false; }
    // Once the main model's geometry is there.
    virtual void PrepareModel(MDL::Model*) {}
    // The clip chosen for keywords; null for kinds without one.
    virtual const AnimAlternativeMap* GetAnimAlternatives() const { return nullptr; }

    const std::string& GetName() const { return name; }

    static SYS::Symbol GetUnknownBlendAnim();
    static bool IsKnownBlendAnim(SYS::Symbol animation) { return animation != GetUnknownBlendAnim(); }

private:
    std::string name;
};

// The definition of "none": its models never load.
class NullModelDef : public AbstractModelDef
{
public:
    AbstractModel* CreateModel() override;
};

} // namespace LSD
