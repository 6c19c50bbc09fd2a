// The "universe" table: the level engine's script face.
#include <memory>
#include <string>

#include <lua.hpp>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/gaf/DownloadComponent.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LevelInitializer.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/PickingHandler.h"
#include "library/dev/src/lsd/RendezVousLua.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/DiskFileSystem.h"

namespace LSD {

namespace {

// Argument checks come first: luaL_argerror must not jump over live C++
// objects.
bool UniverseIsStringArgument(lua_State* L, int index)
{
    // Stricter than lua_isstring, which also accepts numbers: here the number 12 is refused and
    // the string "12" passes. An absent argument has type LUA_TNONE and is refused too.
    return lua_type(L, index) == LUA_TSTRING;
}

// Copies by length, so a string with embedded zero bytes arrives whole. A value that is neither
// string nor number gives an empty string. Callers check the type first, because lua_tolstring
// would turn a number into a string in place on the stack.
std::string UniverseStringArgument(lua_State* L, int index)
{
    size_t length = 0;
    const char* const text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// Gathers the current level's agents, then its objects, into a new vector. The attribute queries
// below inherit this order. Without a current level the result is empty.
std::vector<Element*> UniverseLevelElements(const LevelEngine& engine)
{
    std::vector<Element*> elements;
    if (const Level* const level = engine.GetCurrentLevel()) {
        for (Agent* agent : level->GetAgents())
            elements.push_back(agent);
        for (Object* object : level->GetObjects())
            elements.push_back(object);
    }
    return elements;
}

// The element a face holds, only when the engine still knows it: a stale
// "__object" is never dereferenced.
Element* UniverseElementArgument(const LevelEngine& engine, lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return nullptr;
    // This pointer may be stale, so it serves for comparison and nothing else. What gets returned
    // is the engine's own pointer, found by a linear search through the level's elements and then
    // the preloaded agents.
    const Element* const pointer = LuaPlus::ToObject<Element>(L, index);
    if (!pointer)
        return nullptr;
    for (Element* element : UniverseLevelElements(engine)) {
        if (element == pointer)
            return element;
    }
    // Preloaded agents belong to the engine and not to a level, so their tables are accepted even
    // when no level is current.
    for (const auto& preloaded : engine.GetPreloadedAgents()) {
        if (preloaded.second.get() == pointer)
            return preloaded.second.get();
    }
    return nullptr;
}

// Pushes exactly one value, so callers can return its result directly. An element whose Lua table
// has not been built reads as nil, just like a null element.
int UniversePushElement(lua_State* L, const Element* element)
{
    if (element && element->GetLuaObject().IsTable())
        element->GetLuaObject().Push(L);
    else
        lua_pushnil(L);
    return 1;
}

// Builds an array that starts at 1, in list order. The index advances even for an element without
// a table, which leaves a hole: if the second of three has none, the script gets entries 1 and 3
// and nil at 2.
template <class List>
int UniversePushElementArray(lua_State* L, const List& list)
{
    lua_newtable(L);
    int index = 1;
    for (const auto* element : list) {
        UniversePushElement(L, element);
        // lua_rawseti pops the value just pushed, so the array is back on top for the next round.
        // It sits at -2 while the value is above it.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int UniversePushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int GetPlayerAgentLua(LevelEngine& engine, lua_State* L)
{
    return UniversePushElement(L, engine.GetPlayerAgent());
}

int SetPlayerAgentLua(LevelEngine& engine, lua_State* L)
{
    // Script arguments start at stack index 2 in these functions. Nil, or a table the engine no
    // longer knows, becomes null here, and null releases the agent held before without setting a
    // new one.
    engine.SetPlayerAgent(UniverseElementArgument(engine, L, 2));
    return 0;
}

int GetAgentsLua(LevelEngine& engine, lua_State* L)
{
    // With no level the script gets an empty table and not nil, so a loop over the result needs no
    // check of its own.
    if (!engine.GetCurrentLevel()) {
        lua_newtable(L);
        return 1;
    }
    return UniversePushElementArray(L, engine.GetCurrentLevel()->GetAgents());
}

int GetObjectsLua(LevelEngine& engine, lua_State* L)
{
    if (!engine.GetCurrentLevel()) {
        lua_newtable(L);
        return 1;
    }
    return UniversePushElementArray(L, engine.GetCurrentLevel()->GetObjects());
}

int GetPreLoadedAgentLua(LevelEngine& engine, lua_State* L)
{
    // luaL_argerror does not return to its caller; the return in front of it just gives the
    // function a well-formed exit. No std::string exists yet at this point, which is why the check
    // comes before the argument is read.
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    return UniversePushElement(L, engine.GetPreloadedAgent(UniverseStringArgument(L, 2)));
}

int GetElementUnderMouseLua(LevelEngine& engine, lua_State* L)
{
    return UniversePushElement(L, engine.GetElementUnderMouse());
}

int SelectElementLua(LevelEngine& engine, lua_State* L)
{
    Element* const element = UniverseElementArgument(engine, L, 2);
    PickingHandler* const picking = engine.GetLinks().pickingHandler;
    // Selecting takes two calls: the handler first learns which element is picked, then acts on
    // it. An unknown element or an absent picking handler makes the call do nothing, without a
    // script error.
    if (element && picking) {
        picking->SetPickedElement(element);
        picking->SelectPickedElement();
    }
    return 0;
}

int GetGameDeltaTimeLua(LevelEngine& engine, lua_State* L)
{
    GameComputationsInterface* const computations = engine.GetComputations();
    lua_pushnumber(L, computations ? lua_Number(computations->GetGameDeltaTime()) : 0);
    return 1;
}

int GetLevelVersionLua(LevelEngine& engine, lua_State* L)
{
    lua_pushnumber(L, engine.GetCurrentLevel() ? engine.GetCurrentLevel()->GetVersion() : 0.0f);
    return 1;
}

int ClearLevelLua(LevelEngine& engine, lua_State*)
{
    engine.ClearLevel();
    return 0;
}

int SetLevelToLoadLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    // Just stores the name in the engine; no load starts from this call.
    engine.SetLevelToLoad(UniverseStringArgument(L, 2));
    return 0;
}

int LoadLevelLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    // Nothing is returned to the script, so a name that matches no level goes unreported here.
    // Native code can ask HasLastLoadFailed.
    engine.LoadLevel(UniverseStringArgument(L, 2));
    return 0;
}

int AppendDynamicSublevelsLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    engine.AppendDynamicSublevels(UniverseStringArgument(L, 2));
    return 0;
}

int RestartLevelLua(LevelEngine& engine, lua_State*)
{
    engine.RestartLevel();
    return 0;
}

int LevelNameLua(LevelEngine& engine, lua_State* L)
{
    // An empty string stands for "no current level", so scripts can compare the result without
    // testing for nil. The function is registered as both LevelName and GetLevelName.
    return UniversePushText(L, engine.GetCurrentLevel() ? engine.GetCurrentLevel()->GetName() : std::string());
}

int PreviousLevelNameLua(LevelEngine& engine, lua_State* L)
{
    return UniversePushText(L, engine.GetPreviousLevel() ? engine.GetPreviousLevel()->GetName() : std::string());
}

int FollowWithCameraLua(LevelEngine& engine, lua_State* L)
{
    // Three kinds of argument are told apart: nil or nothing keeps the element followed so far,
    // another non-table value raises an error, and a table the engine does not know is ignored.
    // Passing nil therefore does not stop the following.
    if (lua_isnoneornil(L, 2))
        return 0;
    if (!lua_istable(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    Element* const element = UniverseElementArgument(engine, L, 2);
    if (!element)
        return 0;
    engine.SetFollowedElement(element);
    // The director is updated right away, after the followed element has changed, so it does not
    // have to wait for its next regular update. Both the render interface and the director may be
    // null.
    if (GameRenderInterface* const render = engine.GetRender()) {
        if (Camera::CameraDirector* const director = render->GetCameraDirector())
            director->Update(0.0f);
    }
    return 0;
}

int CreateUnlimitedRendezVousLua(LevelEngine& engine, lua_State* L)
{
    if (!lua_isnumber(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    // Out of range (NaN included) reads as a count no rendezvous accepts.
    const lua_Number asked = lua_tonumber(L, 2);
    // The range is tested before the cast, because converting a double that does not fit into
    // int32_t is undefined behaviour. NaN fails both comparisons and becomes -1. Fractions are cut
    // toward zero: -0.5 passes the test and becomes 0, while -5 becomes -1.
    const int32_t count = asked >= -1.0 && asked <= RendezVousLua::kMaxParameterCount ? int32_t(asked) : -1;
    // A refused count gives the script nil and no error, so the caller has to test the result
    // before using it.
    if (!RendezVousLua::AcceptsCount(count)) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    auto* const rendezVous = new RendezVousLua(state, uint32_t(count), LuaPlus::LuaObject(state, 3));
    engine.AddRendezVous(rendezVous);
    // A completed rendezvous frees itself, so the hook takes it out of the engine's set of open
    // ones; otherwise CancelAllRendezVous would later reach a dangling pointer. The hook is in
    // place before the script receives the table.
    rendezVous->SetCompletionHook([target = &engine](RendezVousLua& done) { target->RemoveRendezVous(&done); });
    rendezVous->GetLuaObject().Push(L);
    return 1;
}

int CancelAllRendezVousLua(LevelEngine& engine, lua_State*)
{
    engine.CancelAllRendezVous();
    return 0;
}

int CreateElementLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    // The optional arguments may be nil or absent but not of another type: 0 as the visible flag
    // raises an error. All three checks run before the first std::string is built.
    if (!lua_isnoneornil(L, 3) && !UniverseIsStringArgument(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    if (!lua_isnoneornil(L, 4) && !lua_isboolean(L, 4))
        return luaL_argerror(L, 4, "bad argument");
    const std::string definition = UniverseStringArgument(L, 2);
    // With a definition alone, "Crate" creates an element named "Crate_LUA" that is visible.
    // Passing nil as the name and false as the flag keeps the default name and hides the element.
    const std::string name = lua_isnoneornil(L, 3) ? definition + "_LUA" : UniverseStringArgument(L, 3);
    const bool visible = lua_isnoneornil(L, 4) || lua_toboolean(L, 4);
    return UniversePushElement(L, engine.CreateElement(definition, name, visible));
}

int DeleteElementLua(LevelEngine& engine, lua_State* L)
{
    // A stale or unknown table reaches DeleteElement as null and never as a dangling pointer.
    engine.DeleteElement(UniverseElementArgument(engine, L, 2));
    return 0;
}

std::string UniverseInterfaceFile(const LevelEngine& engine, const std::string& fileName)
{
    // The script names the file without folder or extension: "Menu" becomes "Menu.ui" under the
    // engine's "Interface" data root.
    return SYS::JoinPath(engine.GetEngine().GetDataRoot("Interface"), fileName + ".ui");
}

int DisplayDialogLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (!UniverseIsStringArgument(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    // The first argument names both the interface file and the dialog's registration in Lua; the
    // second names the widget to load from that file. If there is no document cache or it yields
    // no document, the call ends before a dialog is made.
    GUI::XMLManager* const documents = engine.GetLinks().documents;
    GUI::ParsedXML* const document = documents ? documents->Get(UniverseInterfaceFile(engine, UniverseStringArgument(L, 2))) : nullptr;
    if (!document)
        return 0;
    auto* const dialog = new GUI::Dialog;
    dialog->RegisterInLua(LuaPlus::LuaState::CastState(L), UniverseStringArgument(L, 2));
    dialog->LoadWidget(document, UniverseStringArgument(L, 3));
    if (Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine) {
        renderer->AddInterfaceRoot(&dialog->GetContent());
        // Undoes the line above when the dialog is popped, so the renderer does not keep drawing
        // the content of a closed dialog. It is connected before the push below, so no pop can
        // come before the hook exists.
        dialog->ConnectPopped([renderer, dialog] { renderer->RemoveInterfaceRoot(&dialog->GetContent()); });
    }
    if (engine.GetLinks().rootHandler)
        engine.GetLinks().rootHandler->Push(dialog);
    return 0;
}

int LoadWidgetLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (!UniverseIsStringArgument(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    GUI::XMLManager* const documents = engine.GetLinks().documents;
    GUI::ParsedXML* const document = documents ? documents->Get(UniverseInterfaceFile(engine, UniverseStringArgument(L, 2))) : nullptr;
    GUI::Root* const root = engine.GetInterfaceRoot();
    // Unlike DisplayDialog, this loads into the engine's existing interface root and gives the
    // script the widget's table. A missing cache, document, root or widget all end in the same
    // nil.
    GUI::Widget* const widget = document && root ? root->LoadWidget(document, UniverseStringArgument(L, 3)) : nullptr;
    if (!widget) {
        lua_pushnil(L);
        return 1;
    }
    widget->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

int UniverseReturnNothingLua(LevelEngine&, lua_State*)
{
    return 0;
}

// Serves LoadDebugWidget: the script sees the same nil that LoadWidget gives when nothing could be
// loaded.
int UniverseReturnNilLua(LevelEngine&, lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

std::vector<Element*> UniverseElementsWithAttribute(const LevelEngine& engine, const std::string& attribute)
{
    // The name is turned into a symbol once, ahead of the loop, and that key is used for all the
    // elements.
    const SYS::Symbol key = SYS::Symbol::FromString(attribute);
    std::vector<Element*> found;
    for (Element* element : UniverseLevelElements(engine)) {
        if (element->HasAttribute(key))
            found.push_back(element);
    }
    return found;
}

int CountElementsByAttributeLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    lua_pushnumber(L, lua_Number(UniverseElementsWithAttribute(engine, UniverseStringArgument(L, 2)).size()));
    return 1;
}

int GetElementsByAttributeLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    const std::vector<Element*> found = UniverseElementsWithAttribute(engine, UniverseStringArgument(L, 2));
    lua_newtable(L);
    for (size_t i = 0; i < found.size(); ++i) {
        // The array holds element names, not element tables, agents before objects. Elements that
        // share a name appear once each, so the length agrees with CountElementsByAttribute.
        UniversePushText(L, found[i]->GetName());
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int EnableHighlightLua(LevelEngine& engine, lua_State*)
{
    engine.SetHighlight(true);
    return 0;
}

int DisableHighlightLua(LevelEngine& engine, lua_State*)
{
    engine.SetHighlight(false);
    return 0;
}

int GetLevelNamesLua(LevelEngine&, lua_State* L)
{
    lua_newtable(L);
    return 1;
}

int LoadCommandsLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (!UniverseIsStringArgument(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    // Without a current level the request is dropped silently; it is not kept for the next load.
    if (Level* const level = engine.GetCurrentLevel())
        level->AddCommandSet(UniverseStringArgument(L, 2), UniverseStringArgument(L, 3));
    return 0;
}

int PreloadEffectLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine;
    // True needs both a renderer and an effect defined under that name. Without a renderer the
    // answer is false, not an error.
    lua_pushboolean(L, renderer && renderer->IsEffectDefined(UniverseStringArgument(L, 2)));
    return 1;
}

// Overwrites just the components the script supplies, so the caller's values act as defaults: pos
// = {x = 5} changes x and leaves y and z alone. The stack is as high on leaving as on entering.
void UniverseReadRow(lua_State* L, int table, const char* key, SPM::V3d& row)
{
    lua_getfield(L, table, key);
    if (lua_istable(L, -1)) {
        const char* const axes[] = {"x", "y", "z"};
        for (int axis = 0; axis < 3; ++axis) {
            lua_getfield(L, -1, axes[axis]);
            if (lua_isnumber(L, -1))
                row[axis] = float(lua_tonumber(L, -1));
            // Pops the axis value whether or not it was a number, so that -1 is the row table
            // again for the next axis.
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

int PlayEffectAtLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (!lua_istable(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    // Starting from the identity keeps the matrix usable when rows are missing: an empty table
    // plays the effect with the identity matrix.
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    UniverseReadRow(L, 3, "right", matrix.right);
    UniverseReadRow(L, 3, "up", matrix.up);
    UniverseReadRow(L, 3, "at", matrix.at);
    UniverseReadRow(L, 3, "pos", matrix.pos);
    if (Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine)
        renderer->PlayEffectAt(UniverseStringArgument(L, 2), matrix, std::string());
    return 0;
}

int StopAllEffectsLua(LevelEngine& engine, lua_State*)
{
    if (Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine)
        renderer->StopAllEffects();
    return 0;
}

int StopAllEffectsByNameLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine)
        renderer->StopAllEffectsByName(UniverseStringArgument(L, 2));
    return 0;
}

// The setter is a template argument, so each instance is a plain function with the signature the
// method table stores, and one body serves density, near and far distance. The value goes to
// whichever environment is current at the time of the call.
template <void (Renderer::Environment::*Setter)(float)>
int UniverseSetFogLua(LevelEngine& engine, lua_State* L)
{
    if (!lua_isnumber(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine)
        (renderer->GetCurrentEnvironment().*Setter)(float(lua_tonumber(L, 2)));
    return 0;
}

template <float (Renderer::Environment::*Getter)() const>
int UniverseGetFogLua(LevelEngine& engine, lua_State* L)
{
    // Without a renderer the script reads 0, which it cannot tell apart from a real value of 0.
    Renderer::RenderEngine* const renderer = engine.GetLinks().renderEngine;
    lua_pushnumber(L, renderer ? (renderer->GetCurrentEnvironment().*Getter)() : 0.0f);
    return 1;
}

// Takes one extra reference on the request and gives it back when the last copy of the shared
// pointer goes. The static_cast holds because the signals using this are connected to a request
// that AddDownloadLua created as UrlToDownloadLua.
std::shared_ptr<GAF::UrlToDownloadLua> UniverseHoldRequest(GAF::UrlToDownload* request)
{
    request->AddReference();
    return std::shared_ptr<GAF::UrlToDownloadLua>(static_cast<GAF::UrlToDownloadLua*>(request),
                                                  [](GAF::UrlToDownloadLua* value) { value->RemoveReference(); });
}

int AddDownloadLua(LevelEngine& engine, lua_State* L)
{
    if (!lua_istable(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    auto* const download = new GAF::UrlToDownloadLua(LuaPlus::LuaObject(state, 2));
    // The notifications may come from the downloader's thread: the script
    // hears of them on the loop thread, a later frame. A callback dropped
    // with its level still frees the result and the reference.
    LevelEngine* const target = &engine;
    download->success.connect([target](const GAF::DownloadResult* result, GAF::UrlToDownload* request) {
        // The deleter frees the result only when it is marked for deletion after use; otherwise
        // its owner keeps it. A shared pointer is used because std::function needs captures that
        // can be copied, and the copies must agree on a single release.
        const std::shared_ptr<const GAF::DownloadResult> kept(result, [](const GAF::DownloadResult* value) {
            if (value->IsDeleteAfterUse())
                delete value;
        });
        const std::shared_ptr<GAF::UrlToDownloadLua> held = UniverseHoldRequest(request);
        target->AddLazyComputeCallback([held, kept] { held->DeliverSuccess(kept.get()); });
    });
    download->failure.connect([target](GAF::UrlToDownload* request) {
        const std::shared_ptr<GAF::UrlToDownloadLua> held = UniverseHoldRequest(request);
        target->AddLazyComputeCallback([held] { held->DeliverFailure(); });
    });
    // Both signals are connected before this call, since the outcome may be reported from another
    // thread once the request is queued. The call also gives up our reference, and a refused
    // request is dropped, so the download pointer must not be used afterwards.
    engine.AddUrlToDownload(download);
    // Returns the script's own table from the stack, which works whether the request was queued or
    // refused.
    lua_pushvalue(L, 2);
    return 1;
}

int PlayAmbientSoundsLua(LevelEngine& engine, lua_State*)
{
    engine.ActivateAmbientSounds();
    return 0;
}

int StopAmbientSoundsLua(LevelEngine& engine, lua_State*)
{
    engine.DeactivateAmbientSounds();
    return 0;
}

int SetSoundListenerOnPlayerLua(LevelEngine& engine, lua_State* L)
{
    // Lua's usual truthiness is not applied: nil, 0 or a missing argument raises an error, so a
    // forgotten argument cannot pass for false.
    if (!lua_isboolean(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    engine.SetSoundListenerOnPlayer(lua_toboolean(L, 2) != 0);
    return 0;
}

int AllowNonStopMusicLua(LevelEngine& engine, lua_State* L)
{
    if (!lua_isboolean(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    engine.SetAllowNonStopMusic(lua_toboolean(L, 2) != 0);
    return 0;
}

int AddLevelInitializerLua(LevelEngine& engine, lua_State* L)
{
    if (!UniverseIsStringArgument(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    // A third argument that is not a function is ignored without an error, unlike a bad name. The
    // new initializer belongs to the engine once it is added.
    if (!lua_isfunction(L, 3))
        return 0;
    engine.AddLevelInitializer(
        new LevelInitializer(UniverseStringArgument(L, 2), LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), 3)));
    return 0;
}

} // namespace

// The order matters: the table must exist before it is bound to this engine and before methods are
// registered on it. BuildLevelTable does nothing until this has run.
void LevelEngine::CreateLuaObject(LuaPlus::LuaState* state)
{
    luaObject = state->GetGlobals().CreateTable("universe");
    LuaPlus::BindObject(luaObject, this);
    // This call is virtual, so a derived engine can add its own methods. An override has to call
    // the base version to keep the names registered there.
    RegisterLuaMethods();
}

void LevelEngine::RegisterLuaMethods()
{
    using Method = int (*)(LevelEngine&, lua_State*);
    // Maps script names to functions; a function may stand under several names. A new entry needs
    // the Method signature and must read its script arguments from index 2 on.
    static const std::pair<const char*, Method> methods[] = {
        {"GetPlayerAgent", &GetPlayerAgentLua},
        {"SetPlayerAgent", &SetPlayerAgentLua},
        {"GetAgents", &GetAgentsLua},
        {"GetPreLoadedAgent", &GetPreLoadedAgentLua},
        {"GetObjects", &GetObjectsLua},
        {"GetElementUnderMouse", &GetElementUnderMouseLua},
        {"SelectElement", &SelectElementLua},
        {"GetGameDeltaTime", &GetGameDeltaTimeLua},
        {"GetLevelVersion", &GetLevelVersionLua},
        {"ClearLevel", &ClearLevelLua},
        {"SetLevelToLoad", &SetLevelToLoadLua},
        {"LoadLevel", &LoadLevelLua},
        {"AppendDynamicSublevels", &AppendDynamicSublevelsLua},
        {"RestartLevel", &RestartLevelLua},
        {"LevelName", &LevelNameLua},
        {"GetLevelName", &LevelNameLua},
        {"PreviousLevelName", &PreviousLevelNameLua},
        {"GetPreviousLevelName", &PreviousLevelNameLua},
        {"FollowWithCamera", &FollowWithCameraLua},
        {"CreateUnlimitedRendezVous", &CreateUnlimitedRendezVousLua},
        {"CancelAllRendezVous", &CancelAllRendezVousLua},
        {"CreateElement", &CreateElementLua},
        {"DeleteElement", &DeleteElementLua},
        {"DisplayDialog", &DisplayDialogLua},
        {"LoadWidget", &LoadWidgetLua},
        {"LoadDebugWidget", &UniverseReturnNilLua},
        {"CountElementsByAttribute", &CountElementsByAttributeLua},
        {"GetElementsByAttribute", &GetElementsByAttributeLua},
        {"EnableHighlight", &EnableHighlightLua},
        {"DisableHighlight", &DisableHighlightLua},
        {"GetLevelNames", &GetLevelNamesLua},
        {"LoadCommands", &LoadCommandsLua},
        {"PreloadEffect", &PreloadEffectLua},
        {"PlayEffectAt", &PlayEffectAtLua},
        {"StopAllEffects", &StopAllEffectsLua},
        {"StopAllEffectsByName", &StopAllEffectsByNameLua},
        {"SetFogDensity", &UniverseSetFogLua<&Renderer::Environment::SetFogDensity>},
        {"SetFogNearDistance", &UniverseSetFogLua<&Renderer::Environment::SetFogNearDistance>},
        {"SetFogFarDistance", &UniverseSetFogLua<&Renderer::Environment::SetFogFarDistance>},
        {"GetFogDensity", &UniverseGetFogLua<&Renderer::Environment::GetFogDensity>},
        {"GetFogNearDistance", &UniverseGetFogLua<&Renderer::Environment::GetFogNearDistance>},
        {"GetFogFarDistance", &UniverseGetFogLua<&Renderer::Environment::GetFogFarDistance>},
        {"AddDownload", &AddDownloadLua},
        {"StartCollect", &UniverseReturnNothingLua},
        {"StopCollectAndFlush", &UniverseReturnNothingLua},
        {"PlayAmbientSounds", &PlayAmbientSoundsLua},
        {"StopAmbientSounds", &StopAmbientSoundsLua},
        {"SetSoundListenerOnPlayer", &SetSoundListenerOnPlayerLua},
        {"AllowNonStopMusic", &AllowNonStopMusicLua},
        {"AddLevelInitializer", &AddLevelInitializerLua},
    };
    for (const auto& method : methods)
        luaObject.RegisterObjectFunctor(method.first, this, method.second);
}

void LevelEngine::BuildLevelTable()
{
    if (!luaObject.IsTable())
        return;
    // Created before the test for a level, so after a build without one scripts find an empty
    // "Level" table.
    LuaPlus::LuaObject level = luaObject.CreateTable("Level");
    if (!currentLevel)
        return;
    CreateLuaAttributesTable(level, *currentLevel);
    LuaPlus::LuaObject components = level.CreateTable("Components");
    // Component tables are keyed by name, so components of one level need distinct names to be
    // reachable separately. Each table is bound to its component before the component publishes
    // into it.
    for (const auto& component : currentLevel->GetComponents()) {
        LuaPlus::LuaObject table = components.CreateTable(component->GetName().c_str());
        LuaPlus::BindObject(table, component.get());
        component->PublishToLua(table);
    }
    LuaPlus::LuaObject all = level.CreateTable("All");
    // Agents are entered into "All" before objects. The cast makes the compiler look InitLuaObject
    // up in Element, even if the derived class declares something else under that name.
    for (Agent* agent : currentLevel->GetAgents())
        static_cast<Element*>(agent)->InitLuaObject(all);
    for (Object* object : currentLevel->GetObjects())
        static_cast<Element*>(object)->InitLuaObject(all);
}

} // namespace LSD
