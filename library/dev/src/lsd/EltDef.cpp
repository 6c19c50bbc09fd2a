#include "lsd/EltDef.h"

#include "lsd/AbstractModelDef.h"
#include "phy/Element.h"
#include "phy/ElementDef.h"

namespace LSD {

EltDef_ABC::EltDef_ABC(const std::string& name, const std::string& type)
    : name(SYS::Symbol::FromString(name)), type(type)
{
}

EltDef_ABC::~EltDef_ABC() = default;

AbstractModel* EltDef_ABC::CreateModel() const
{
    return modelDef ? modelDef->CreateModel() : nullptr;
}

void EltDef_ABC::SetModelDef(std::unique_ptr<AbstractModelDef> value)
{
    modelDef = std::move(value);
}

PHY::Element* EltDef_ABC::CreatePhysics() const
{
    return physicsDef ? physicsDef->CreateElement() : nullptr;
}

void EltDef_ABC::SetPhysicsDef(std::unique_ptr<PHY::ElementDef> value)
{
    physicsDef = std::move(value);
}

} // namespace LSD
