#pragma once

#include <memory>
#include <string>

#include "lsd/AttributeHolder.h"
#include "sys/Symbol.h"

namespace PHY {
class Element;
class ElementDef;
} // namespace PHY

namespace LSD {

class AbstractModel;
class AbstractModelDef;

// What every element definition gives its elements: a name, a type word, the
// default attributes (the elements' attribute parent), a model and physics.
class EltDef_ABC : public AttributeHolder
{
public:
    EltDef_ABC(const std::string& name, const std::string& type);
    EltDef_ABC(const EltDef_ABC&) = delete;
    EltDef_ABC& operator=(const EltDef_ABC&) = delete;
    ~EltDef_ABC() override;

    SYS::Symbol GetNameSymbol() const { return name; }
    const std::string& GetName() const { return name.ToString(); }
    const std::string& GetType() const { return type; }
    virtual std::string GetTypeName() const { return type; }

    // Null without model definition; the caller owns the model.
    AbstractModel* CreateModel() const;
    void SetModelDef(std::unique_ptr<AbstractModelDef> value);
    const AbstractModelDef* GetModelDef() const { return modelDef.get(); }

    // Null without physics definition; the caller owns the physics.
    PHY::Element* CreatePhysics() const;
    void SetPhysicsDef(std::unique_ptr<PHY::ElementDef> value);
    const PHY::ElementDef* GetPhysicsDef() const { return physicsDef.get(); }

private:
    SYS::Symbol name;
    std::string type;
    std::unique_ptr<AbstractModelDef> modelDef;
    std::unique_ptr<PHY::ElementDef> physicsDef;
};

} // namespace LSD
