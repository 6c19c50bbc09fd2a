#pragma once

#include <memory>
#include <string>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Symbol.h"

namespace PHY {
class Element;
class ElementDef;
} // namespace PHY

namespace LSD {

class AbstractModel;
class AbstractModelDef;
class Element;
class EltDefManager;
class GameComputationsInterface;
class GameRenderInterface;
class LoaderInformationInterface;
class BaseModelDef;
class ModelDef;
class ModelDollDef;

// What every element definition gives its elements: a name, a type word, the
// default attributes (the elements' attribute parent), a model and physics.
class EltDef_ABC : public AttributeHolder
{
public:
    EltDef_ABC(LoaderInformationInterface* information, GameComputationsInterface* computations,
               GameRenderInterface* render);
    EltDef_ABC(const std::string& name, const std::string& type);
    EltDef_ABC(const EltDef_ABC&) = delete;
    EltDef_ABC& operator=(const EltDef_ABC&) = delete;
    ~EltDef_ABC() override;

    // A "def" entry: physics, model, Lua table, defaults, then the attribute
    // blocks, which override the defaults.
    virtual void ReadFromXml(const XML::Element& entry);
    // False when the registry refuses the name; the caller then deletes it.
    virtual bool Register(EltDefManager& registry) = 0;
    // The caller owns the element.
    virtual Element* CreateElement(const std::string& name) const = 0;
    virtual std::string GetTypeName() const = 0;
    virtual void SetDefaultAttributes() {}

    // Name, Lua table, null model definition and defaults, without a file.
    void InitializeWithoutFile(const std::string& name);

    SYS::Symbol GetNameSymbol() const { return name; }
    const std::string& GetName() const { return name.ToString(); }
    const std::string& GetType() const { return type; }

    // Null without model definition; the caller owns the model.
    AbstractModel* CreateModel() const;
    void SetModelDef(std::unique_ptr<AbstractModelDef> value);
    const AbstractModelDef* GetModelDef() const { return modelDef.get(); }

    // Null without physics definition; the caller owns the physics.
    PHY::Element* CreatePhysics() const;
    void SetPhysicsDef(std::unique_ptr<PHY::ElementDef> value);
    const PHY::ElementDef* GetPhysicsDef() const { return physicsDef.get(); }
    bool HasPhysics() const { return hasPhysics; }

    void CreateLuaTable(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }

    void ParseMixerBlendAnims(const XML::Element& element, ModelDef& model);
    void ParseMixerBlendAnims(const XML::Element& element, ModelDollDef& doll);
    void LoadDollAnimsMixer(const XML::Element& element, ModelDollDef* doll);

    LoaderInformationInterface* GetLoaderInformation() const { return information; }
    GameComputationsInterface* GetComputations() const { return computations; }
    GameRenderInterface* GetRender() const { return render; }

private:
    void ReadPhysics(const XML::Element& physicModel);
    void ReadModel(const XML::Element* model);
    // Steps shared by both mixer forms; false when "anims" is missing.
    bool ParseBlendAnims(const XML::Element& element, BaseModelDef& model);

    SYS::Symbol name;
    std::string type;
    std::unique_ptr<AbstractModelDef> modelDef;
    LuaPlus::LuaObject luaTable;
    bool hasPhysics = false;
    std::unique_ptr<PHY::ElementDef> physicsDef;
    LoaderInformationInterface* information = nullptr;
    GameComputationsInterface* computations = nullptr;
    GameRenderInterface* render = nullptr;
};

// Objects, triggers and the like; defaults chosen by the entry's type word.
class ObjectDef : public EltDef_ABC
{
public:
    using EltDef_ABC::EltDef_ABC;
    bool Register(EltDefManager& registry) override;
    Element* CreateElement(const std::string& name) const override;
    std::string GetTypeName() const override { return "object"; }
    void SetDefaultAttributes() override;
};

// Characters; "NPC" entries are marked "IsNPC".
class AgentDef : public EltDef_ABC
{
public:
    using EltDef_ABC::EltDef_ABC;
    bool Register(EltDefManager& registry) override;
    // Built by the module's factory.
    Element* CreateElement(const std::string& name) const override;
    std::string GetTypeName() const override { return "agent"; }
    void SetDefaultAttributes() override;
};

} // namespace LSD
