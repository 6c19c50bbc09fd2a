/*
 * Keeps a list of slot descriptions and puts them on the element's doll when it is drawn, then
 * strips the doll once it has gone undrawn long enough. ReadFromXml fills the list, OnRendered
 * applies it and zeroes the undrawn time, and Compute adds to that time and unloads. The loaded
 * flag links the two sides: loading happens only while it is false, counting only while it is
 * true. Overrides from Lua edit the same list, so they survive an unload and come back with the
 * next load.
 */
#include "library/dev/src/lsd/AgentLoaderComponent.h"

#include <array>

#include "library/dev/src/cosplay/Doll.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/ModelDoll.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/xml/Document.h"

namespace LSD {

namespace {

// A missing element, model or doll all end in null, so callers need a single check.
ModelDoll* AgentDoll(Element* element)
{
    AbstractModel* const model = element ? element->GetModel() : nullptr;
    return model ? model->GetDoll() : nullptr;
}

// A missing child and a child without text both give the empty symbol, which ApplySlot takes as
// "no model" or "leave the shading".
SYS::Symbol ChildSymbol(const XML::Element& slot, const char* name)
{
    std::string text;
    const XML::Element* const child = slot.FindChild(name);
    if (!child || !child->GetText(text))
        return SYS::Symbol();
    return SYS::Symbol::FromString(text);
}

const char* AgentName(const Element* element)
{
    return element ? element->GetName().c_str() : "";
}

} // namespace

// The doll is reached through the element and not owned here, so the parts put on it are taken off
// before the component goes.
AgentLoaderComponent::~AgentLoaderComponent()
{
    UnloadBodyPartsNow();
}

const std::string& AgentLoaderComponent::GetName() const
{
    static const std::string name = "AgentLoader";
    return name;
}

void AgentLoaderComponent::Compute()
{
    if (!loaded)
        return;
    GameComputationsInterface* const computations = element ? element->GetComputations() : nullptr;
    // Without computations no time is added, so the parts then stay on.
    notDrawnTime += computations ? computations->GetGameDeltaTime() : 0u;
    // The limit itself still counts as loaded: 30000 keeps the parts, 30001 unloads them.
    if (loaded && notDrawnTime > kUnloadDelay)
        UnloadBodyPartsNow();
}

void AgentLoaderComponent::OnRendered(Renderer::RenderLists*)
{
    // Zeroed on each draw, loaded or not, so a fresh load starts with the full delay ahead of it.
    notDrawnTime = 0;
    if (!loaded)
        LoadBodyPartsNow();
}

void AgentLoaderComponent::Reset()
{
    UnloadBodyPartsNow();
}

void AgentLoaderComponent::ReadFromXml(const XML::Element& entry)
{
    // Reading replaces the earlier list, and an entry without "slots" leaves it empty. The doll is
    // not touched here; the new list shows at the next load.
    slots.clear();
    const XML::Element* const list = entry.FindChild("slots");
    if (!list)
        return;
    for (const XML::Element* slot = list->FindChild("slot"); slot; slot = slot->FindNextSibling("slot"))
        ReadSlot(*slot);
}

void AgentLoaderComponent::ReadSlot(const XML::Element& entry)
{
    std::string key;
    if (!entry.GetAttribute("key", key))
        return;
    Slot slot;
    slot.name = SYS::Symbol::FromString(key);
    slot.model = ChildSymbol(entry, "model");
    slot.shading = ChildSymbol(entry, "texture");
    std::string color;
    if (const XML::Element* const child = entry.FindChild("renderColor"))
        if (child->GetText(color))
            slot.renderColor = ::GetColorByString(color);
    // Keys are not checked for duplicates: a load applies both entries in order, the later one
    // last, while FindSlot returns the first.
    slots.push_back(slot);
}

void AgentLoaderComponent::ApplySlot(const Slot& slot)
{
    ModelDoll* const doll = AgentDoll(element);
    if (!doll)
        return;
    // An empty model clears the doll slot's model.
    doll->ChangeSlotModel(slot.name, slot.model);
    // Shading comes after the model change above, so it is set on the slot's new model.
    if (slot.shading != SYS::Symbol())
        if (CosPlay::Doll* const dressed = doll->GetCosPlayDoll())
            dressed->ChangeShading(slot.name, slot.shading);
    if (slot.renderColor != 0) {
        // The packed order is alpha, red, green, blue, but the doll takes alpha last: 0x80FF0000
        // becomes red 1, green 0, blue 0, alpha 128/255, about 0.5.
        const uint32_t c = slot.renderColor;
        doll->SetSlotColor(slot.name, {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                       float(c & 0xFF) / 255.0f, float((c >> 24) & 0xFF) / 255.0f});
    }
}

void AgentLoaderComponent::LoadBodyPartsNow()
{
    SYS_LOG_DEBUG(Logger(), "AgentLoader", "Loading BodyParts on agent %s ", AgentName(element));
    for (const Slot& slot : slots)
        ApplySlot(slot);
    loaded = true;
}

void AgentLoaderComponent::UnloadBodyPartsNow()
{
    SYS_LOG_DEBUG(Logger(), "AgentLoader", "Unloading BodyParts on agent %s ", AgentName(element));
    // Goes through the doll's own slots and not the list here, so parts that came from elsewhere
    // are cleared too. Union slots keep their models.
    if (ModelDoll* const doll = AgentDoll(element))
        if (CosPlay::Doll* const dressed = doll->GetCosPlayDoll())
            for (const auto& entry : dressed->GetSlots())
                if (!entry.second->IsUnion())
                    dressed->ChangeModel(entry.first, SYS::Symbol());
    loaded = false;
}

// The pointer goes into the vector, so it is good only until the next push_back.
AgentLoaderComponent::Slot* AgentLoaderComponent::FindSlot(SYS::Symbol name)
{
    for (Slot& slot : slots)
        if (slot.name == name)
            return &slot;
    return nullptr;
}

void AgentLoaderComponent::OverrideShading(SYS::Symbol name, SYS::Symbol shading)
{
    if (Slot* const slot = FindSlot(name)) {
        slot->shading = shading;
        // Applied at once, whether or not the parts are loaded, and the whole slot is applied
        // again, not just the shading.
        ApplySlot(*slot);
        return;
    }
    SYS_LOG_WARN(Logger(), "AgentLoader", "Trying to override shading on slot %s but it does not exist",
                 name.ToCString());
    Slot slot;
    slot.name = name;
    slot.shading = shading;
    // Remembered as a new slot, so later loads apply it as well and a second override of the same
    // name finds it.
    slots.push_back(slot);
    ApplySlot(slots.back());
}

void AgentLoaderComponent::OverrideModel(SYS::Symbol name, SYS::Symbol model)
{
    if (Slot* const slot = FindSlot(name)) {
        slot->model = model;
        ApplySlot(*slot);
        return;
    }
    SYS_LOG_WARN(Logger(), "AgentLoader", "Trying to override model on slot %s but it does not exist",
                 name.ToCString());
    Slot slot;
    slot.name = name;
    slot.model = model;
    slots.push_back(slot);
    ApplySlot(slots.back());
}

void AgentLoaderComponent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("OverrideShading", this, &AgentLoaderComponent::LuaOverrideShading);
    table.RegisterObjectFunctor("OverrideModel", this, &AgentLoaderComponent::LuaOverrideModel);
}

// Argument 1 is the object the method is called on, so the slot name is 2 and the shading 3. A
// wrong type raises a Lua error before anything is changed.
int AgentLoaderComponent::LuaOverrideShading(AgentLoaderComponent& self, lua_State* L)
{
    self.OverrideShading(SYS::Symbol::FromCString(luaL_checkstring(L, 2)),
                         SYS::Symbol::FromCString(luaL_checkstring(L, 3)));
    return 0;
}

int AgentLoaderComponent::LuaOverrideModel(AgentLoaderComponent& self, lua_State* L)
{
    self.OverrideModel(SYS::Symbol::FromCString(luaL_checkstring(L, 2)),
                       SYS::Symbol::FromCString(luaL_checkstring(L, 3)));
    return 0;
}

} // namespace LSD
