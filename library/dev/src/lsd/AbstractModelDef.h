#pragma once

#include <string>

#include "sys/Symbol.h"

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
    // The caller owns the model.
    virtual AbstractModel* CreateModel() const = 0;
    virtual SYS::Symbol GetDefaultBlendAnim() const;
    virtual SYS::Symbol GetBlendAnimForAttribute(SYS::Symbol attribute) const;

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
    AbstractModel* CreateModel() const override;
};

} // namespace LSD
