/*
 * Turns an XML entry into an element definition, then builds elements, models and physics from it.
 * ReadFromXml drives the load: name and type come first, then physics, model, Lua table,
 * type-dependent defaults, and last the entry's own attributes, which are therefore applied over
 * the defaults. The definition owns its model and physics parts, and CreateModel and CreatePhysics
 * ask those parts for instances. ObjectDef and AgentDef differ in their defaults, in how they
 * register and in the element they build.
 */
#include "library/dev/src/lsd/EltDef.h"

#include <lua.hpp>

#include "library/dev/src/lsd/AbstractModelDef.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace LSD {

namespace {

// A 32-bit mask attribute; absent or malformed reads 0.
int32_t ReadMask(const XML::Element& element, const char* name)
{
    int32_t bits = 0;
    if (!XML::GetAttributeAs(&element, name, bits))
        return 0;
    return bits;
}

int LuaDefinitionAttributes(lua_State* L)
{
    // The upvalue has to be pushed as an AttributeHolder pointer, which is why CreateLuaTable
    // casts before making the closure.
    const AttributeHolder* const holder = LuaPlus::UpvalueObject<AttributeHolder>(L);
    lua_newtable(L);
    const AttributeHolder* nearest = holder;
    // Only the nearest holder with a map of its own is copied; maps further up the parent chain
    // are not merged in. If no holder in the chain has one, the script gets an empty table rather
    // than nil.
    while (nearest && !nearest->GetOwnMap())
        nearest = nearest->GetParent();
    if (nearest) {
        for (const auto& entry : *nearest->GetOwnMap()) {
            lua_pushnumber(L, entry.second);
            lua_setfield(L, -2, entry.first.ToString().c_str());
        }
    }
    return 1;
}

} // namespace

EltDef_ABC::EltDef_ABC(LoaderInformationInterface* information, GameComputationsInterface* computations,
                       GameRenderInterface* render)
    : name(SYS::Symbol::FromString(std::string())), information(information), computations(computations),
      render(render)
{
}

EltDef_ABC::EltDef_ABC(const std::string& name, const std::string& type)
    : name(SYS::Symbol::FromString(name)), type(type)
{
}

// Defaulted here, where AbstractModelDef and PHY::ElementDef are complete types, as unique_ptr
// needs in order to delete them.
EltDef_ABC::~EltDef_ABC() = default;

AbstractModel* EltDef_ABC::CreateModel() const
{
    // Null when no model definition is set, which is also how ReadModel leaves things for an
    // unknown kind or a missing file attribute.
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
    // Keeps the flag in step with the pointer, so passing null switches physics off.
    hasPhysics = physicsDef != nullptr;
}

void EltDef_ABC::ReadFromXml(const XML::Element& entry)
{
    std::string text;
    // An absent name or type leaves the value given at construction.
    if (entry.GetAttribute("name", text))
        name = SYS::Symbol::FromString(text);
    if (entry.GetAttribute("type", text))
        type = text;
    if (const XML::Element* const physicModel = entry.FindChild("physicmodel"))
        ReadPhysics(*physicModel);
    ReadModel(entry.FindChild("model"));
    // The table receives name and type as plain strings, so both must be final by now.
    CreateLuaTable(information ? information->GetLuaState() : nullptr);
    SetDefaultAttributes();
    ReadAttributesToAttributeHolder(entry, *this);
}

void EltDef_ABC::ReadPhysics(const XML::Element& physicModel)
{
    hasPhysics = true;
    std::string file;
    // With a "model" attribute the body comes from that file, and an "actor" child is then read
    // over it. Without one, the physicmodel element itself describes the body.
    const bool fromFile = physicModel.GetAttribute("model", file);
    if (fromFile) {
        // Balanced: the serializer outlives this load only when others hold it.
        physicsDef.reset(PHY::ElementDefSerializer::GetInstance()->Load(file));
        PHY::ElementDefSerializer::ReleaseInstance();
        if (physicModel.FindChild("actor"))
            PHY::ElementDef::ReadFromXML(&physicModel, *physicsDef);
    } else {
        physicsDef.reset(new PHY::ElementDef);
        PHY::ElementDef::ReadFromXML(&physicModel, *physicsDef);
    }
    // Any readable non-zero number turns the flag on. Zero or unreadable text leaves it alone, so
    // isSpace="0" does not undo a flag that is already set.
    double space = 0.0;
    if (physicModel.HasAttribute("isSpace") && XML::GetAttributeAs(&physicModel, "isSpace", space) && space != 0.0)
        physicsDef->ownSpace = true;
    // Both masks are written every time: a missing attribute stores 0, even over a definition
    // loaded from a file.
    physicsDef->SetCategory(ReadMask(physicModel, "category"));
    physicsDef->SetCollide(ReadMask(physicModel, "collide"));
}

void EltDef_ABC::ReadModel(const XML::Element* model)
{
    // The first child alone decides the kind of model; later siblings are ignored.
    const XML::Element* const choice = model ? model->GetFirstChild() : nullptr;
    if (!choice) {
        modelDef.reset(new NullModelDef);
        return;
    }
    Parameters* const parameters = information ? &information->GetParameters() : nullptr;
    std::string file;
    // Cleared first, so an early return below leaves no model definition at all, unlike the
    // NullModelDef used for "none" or an empty model.
    modelDef.reset();
    if (choice->IsNamed("single")) {
        if (!choice->GetAttribute("model", file))
            return;
        // Held by its concrete type until filled, because that type selects the
        // ParseMixerBlendAnims overload.
        std::unique_ptr<ModelDef> single(new ModelDef(file, parameters));
        for (const XML::Element* mixer = choice->FindChild("mixerblendanims"); mixer;
             mixer = mixer->FindNextSibling("mixerblendanims"))
            ParseMixerBlendAnims(*mixer, *single);
        modelDef = std::move(single);
    } else if (choice->IsNamed("composite")) {
        // Parts lacking a "model" attribute are skipped, so the composite can end up with none.
        std::unique_ptr<CompositeModelDef> composite(new CompositeModelDef);
        for (const XML::Element* part = choice->FindChild("single"); part; part = part->GetNextSibling())
            if (part->GetAttribute("model", file))
                composite->AddModelDef(std::unique_ptr<ModelDef>(new ModelDef(file, parameters)));
        modelDef = std::move(composite);
    } else if (choice->IsNamed("dolldef")) {
        if (!choice->GetAttribute("fileName", file))
            return;
        std::unique_ptr<ModelDollDef> doll(new ModelDollDef(file, parameters));
        if (const XML::Element* const mixer = choice->FindChild("mixerblendanims"))
            ParseMixerBlendAnims(*mixer, *doll);
        modelDef = std::move(doll);
    } else if (choice->IsNamed("none")) {
        modelDef.reset(new NullModelDef);
    }
}

bool EltDef_ABC::ParseBlendAnims(const XML::Element& element, BaseModelDef& model)
{
    // Set before the check, so the model stays flagged even when this returns false.
    model.SetHasBlendAnims(true);
    const XML::Element* const anims = element.FindChild("anims");
    if (!anims) {
        SYS_LOG_ERROR(Logger(), "EltDef_ABC", " No anims to load !! ");
        return false;
    }
    for (const XML::Element* anim = anims->FindChild("anim"); anim; anim = anim->FindNextSibling("anim")) {
        std::string animation;
        std::string attribute;
        if (!anim->GetAttribute("name", animation) || !anim->GetAttribute("attr", attribute))
            continue;
        const SYS::Symbol key = SYS::Symbol::FromString(attribute);
        // The attribute drives the blend and starts at 0. For name="walk" attr="w", attribute w is
        // created as 0 and tied to animation walk. In a load from XML, the entry's own attributes
        // are read later and can supply another starting value.
        SetAttribute(key, 0.0);
        model.AddBlendAnim(key, SYS::Symbol::FromString(animation));
    }
    return true;
}

void EltDef_ABC::ParseMixerBlendAnims(const XML::Element& element, ModelDef& model)
{
    ParseBlendAnims(element, model);
}

void EltDef_ABC::ParseMixerBlendAnims(const XML::Element& element, ModelDollDef& doll)
{
    // The result is ignored on purpose of order: channels are read even when the anims are
    // missing.
    ParseBlendAnims(element, doll);
    const XML::Element* const channels = element.FindChild("channels");
    if (!channels)
        return;
    doll.SetHasChannels(true);
    for (const XML::Element* channel = channels->FindChild("channel"); channel;
         channel = channel->FindNextSibling("channel")) {
        std::string channelName;
        if (!channel->GetAttribute("name", channelName))
            continue;
        // Fresh for each channel. A bone without a name or a readable weight is left out, and a
        // repeated name keeps the last weight: spine 0.5 then spine 0.8 gives 0.8. A channel with
        // no usable bones is still added.
        ModelDollDef::BoneWeights bones;
        for (const XML::Element* bone = channel->FindChild("bone"); bone; bone = bone->FindNextSibling("bone")) {
            std::string boneName;
            float weight = 0.0f;
            if (bone->GetAttribute("name", boneName) && XML::GetAttributeAs(bone, "weight", weight))
                bones[SYS::Symbol::FromString(boneName)] = weight;
        }
        doll.AddChannelInMixer(SYS::Symbol::FromString(channelName), bones);
    }
}

void EltDef_ABC::LoadDollAnimsMixer(const XML::Element& element, ModelDollDef* doll)
{
    if (!doll) {
        SYS_LOG_ERROR(Logger(), "EltDef_ABC", "LoadDollAnimsMixer(): NULL Doll ! Can't load mixer");
        return;
    }
    if (const XML::Element* const mixer = element.FindChild("mixerblendanims"))
        ParseMixerBlendAnims(*mixer, *doll);
}

void EltDef_ABC::InitializeWithoutFile(const std::string& value)
{
    // Type is not touched here, so the defaults set below depend on the one given earlier.
    name = SYS::Symbol::FromString(value);
    CreateLuaTable(information ? information->GetLuaState() : nullptr);
    modelDef.reset(new NullModelDef);
    SetDefaultAttributes();
}

void EltDef_ABC::CreateLuaTable(LuaPlus::LuaState* state)
{
    // Without a Lua state the definition still works, but has no table for scripts.
    if (!state)
        return;
    luaTable.AssignNewTable(state);
    LuaPlus::BindObject(luaTable, this);
    luaTable.SetString("name", GetName().c_str());
    luaTable.SetString("type", GetTypeName().c_str());
    CreateLuaAttributesTable(luaTable, *this);
    lua_State* const L = luaTable.GetCState();
    // Stack from here, top last: table; table, closure; then table again once lua_setfield pops
    // the closure.
    luaTable.Push(L);
    // A script may keep the function past the definition.
    LuaPlus::PushObjectClosure(L, &LuaPlus::Guarded<&LuaDefinitionAttributes>, static_cast<AttributeHolder*>(this));
    lua_setfield(L, -2, "GetAttributesTable");
    // Any other key reads and writes the attribute of that name, as
    // "attributes" does.
    lua_getfield(L, -1, "attributes");
    // The definition table shares the metatable of its "attributes" table, which must have one or
    // the indexes below would be wrong. The stack goes from table, attributes, metatable to table,
    // attributes when lua_setmetatable pops, and the final pop clears both. Metatable lookups
    // apply only to absent keys, so "name" and "type" still come from the table itself.
    lua_getmetatable(L, -1);
    lua_setmetatable(L, -3);
    lua_pop(L, 2);
}

bool ObjectDef::Register(EltDefManager& registry)
{
    return registry.RegisterObject(this);
}

Element* ObjectDef::CreateElement(const std::string& elementName) const
{
    // A definition made without engine links makes no elements.
    if (!GetLoaderInformation())
        return nullptr;
    // The caller receives a raw pointer to a new object, already named by the time Initialize
    // reads this definition.
    Object* const object = new Object(*GetLoaderInformation(), GetComputations(), GetRender());
    object->SetElementName(elementName);
    object->Initialize(*this);
    return object;
}

void ObjectDef::SetDefaultAttributes()
{
    SetAttribute(Key::AnimSpeed, 1.0);
    // The match is exact and case-sensitive. "trigger" and "Trigger" are both listed, but "sound"
    // matches nothing and gets AnimSpeed alone. ChangeLevel and CheckPoint also count as triggers.
    const std::string& word = GetType();
    if (word == "Cyclo" || word == "SkyBox") {
        SetAttribute(Key::IsAlwaysVisible, 1.0);
        SetAttribute(Key::IsSkyBox, 1.0);
        SetAttribute(Key::CastShadow, 0.0);
        SetAttribute(Key::NoPicking, 1.0);
    } else if (word == "trigger" || word == "Trigger") {
        SetAttribute(Key::IsTrigger, 1.0);
    } else if (word == "ChangeLevel") {
        SetAttribute(Key::IsTrigger, 1.0);
        SetAttribute(Key::IsChangeLevel, 1.0);
    } else if (word == "CheckPoint") {
        SetAttribute(Key::IsCheckPoint, 1.0);
        SetAttribute(Key::IsTrigger, 1.0);
    } else if (word == "Sound") {
        SetAttribute(Key::HasAmbientSound, 1.0);
    }
}

bool AgentDef::Register(EltDefManager& registry)
{
    return registry.RegisterAgent(this);
}

Element* AgentDef::CreateElement(const std::string& elementName) const
{
    LoaderInformationInterface* const links = GetLoaderInformation();
    if (!links)
        return nullptr;
    Factory* const factory = links->GetFactory();
    // The plain Agent is used only when there is no factory; a factory that returns null makes the
    // whole call return null.
    Agent* const agent = factory ? factory->CreateAgent(*links, GetComputations(), GetRender())
                                 : new Agent(*links, GetComputations(), GetRender());
    if (!agent)
        return nullptr;
    agent->SetElementName(elementName);
    agent->Initialize(*this);
    return agent;
}

void AgentDef::SetDefaultAttributes()
{
    SetAttribute(Key::AnimSpeed, 1.0);
    SetAttribute(Key::IsHuman, 1.0);
    SetAttribute(Key::CanWalk, 1.0);
    SetAttribute(Key::CurrentSpeed, 200.0);
    SetAttribute(Key::RotationSpeed, 90.0);
    // Adds to the human defaults above instead of replacing them, so an NPC still walks at 200 and
    // turns at 90 unless its entry says otherwise.
    if (GetType() == "NPC")
        SetAttribute(Key::IsNPC, 1.0);
}

} // namespace LSD
