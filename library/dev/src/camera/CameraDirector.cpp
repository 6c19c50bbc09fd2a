/*
 * Owns the cameramen and decides which one is current. They come from Initialize,
 * ReadConfiguration, camera files, scripts or callers, are published to Lua, and are indexed by
 * group; that index holds plain pointers and has to be rebuilt whenever the list changes.
 * Selections go through SelectCameraman, which informs the cameramen, the observers and the Lua
 * global, while Update turns key commands into selections and then computes the current cameraman.
 * The debug cameraman is held outside the list, so stepping and name lookups don't meet it.
 * Initialize creates the default one and is expected before the rest.
 */
#include "library/dev/src/camera/CameraDirector.h"

#include <algorithm>
#include <memory>

#include "library/dev/src/camera/AnimatedCameraman.h"
#include "library/dev/src/camera/CameraDirectorObserver.h"
#include "library/dev/src/camera/CameraLog.h"
#include "library/dev/src/camera/CameraMvt.h"
#include "library/dev/src/camera/CameramanFactory.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace Camera {

namespace {

// The group given to the permanent cameramen made by CreatePermanentCameraman.
const char* const legacyGroup = "Legacy";
// The batch renderer's debug flag that must be set for DrawDebug to draw.
const int debugDrawFlag = 6;

// Lets a unique_ptr free the document on every way out of LoadCAMFile.
struct DocumentReleaser
{
    void operator()(XML::Document* document) const { delete document; }
};

// Slashes for backslashes, and no leading "//:" drive prefix.
std::string NormalizeCamPath(const std::string& path)
{
    // The prefix is tested after the conversion, so one written with backslashes is caught as
    // well: "//:cameras/a.cam" becomes "cameras/a.cam".
    std::string normalized = SYS::MakePath(path);
    if (normalized.compare(0, 3, "//:") == 0)
        normalized.erase(0, 3);
    return normalized;
}

// Leaves exactly one value on the stack in either case, nil standing for no cameraman.
void PushCameramanTable(lua_State* L, const Cameraman* cameraman)
{
    if (!cameraman) {
        lua_pushnil(L);
        return;
    }
    cameraman->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

int PushStringArray(lua_State* L, const std::vector<std::string>& texts)
{
    lua_createtable(L, int(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        // Lua arrays start at 1. The call pops the string it stores, so the table is back on top
        // for the next round and is the single result at the end.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int LuaDirectorGetCurrentCamera(CameraDirector& self, lua_State* L)
{
    // Returns no value at all, rather than nil, when nothing is selected.
    if (!self.GetCurrentCameraman())
        return 0;
    PushCameramanTable(L, self.GetCurrentCameraman());
    return 1;
}

std::string LuaDirectorGetCurrentCameramanName(CameraDirector& self)
{
    return self.GetCurrentCameraman() ? self.GetCurrentCameraman()->GetName() : std::string();
}

std::string LuaDirectorGetCurrentGroupName(CameraDirector& self)
{
    return self.GetCurrentGroup();
}

int LuaDirectorGetCameramanByName(CameraDirector& self, lua_State* L)
{
    // Argument 1 is the director itself. The strict type test also refuses numbers, which
    // lua_tostring would otherwise convert.
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    // Searches by display name, not by the Lua name under which the cameraman is published.
    const Cameraman* const found = self.FindCameramanByName(lua_tostring(L, 2));
    if (!found)
        return 0;
    PushCameramanTable(L, found);
    return 1;
}

int LuaDirectorGetGroupList(CameraDirector& self, lua_State* L)
{
    std::vector<std::string> names;
    self.GetGroupNames(names);
    return PushStringArray(L, names);
}

int LuaDirectorGetCameraListInGroup(CameraDirector& self, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    std::vector<std::string> names;
    self.GetCameramanNamesInGroup(lua_tostring(L, 2), names);
    return PushStringArray(L, names);
}

void LuaDirectorSetCurrentCameraman(CameraDirector& self, int32_t index)
{
    self.SetCurrentCameraman(index);
}

void LuaDirectorSetCurrentCameramanByName(CameraDirector& self, std::string name)
{
    self.SetCurrentCameramanByName(name);
}

void LuaDirectorSetCurrentGroup(CameraDirector& self, std::string group)
{
    self.SetCurrentGroup(group);
}

void LuaDirectorSetNextCameraman(CameraDirector& self)
{
    self.SetNextCameraman();
}

void LuaDirectorSetNextCameramanInGroup(CameraDirector& self)
{
    self.SetNextCameramanInGroup();
}

void LuaDirectorSetNextGroup(CameraDirector& self)
{
    self.SetNextGroup();
}

} // namespace

CameraDirector::CameraDirector(GameCameraMovementInterface& movement, int32_t width, int32_t height)
    : movement(movement), screenWidth(width), screenHeight(height)
{
    // Qualified to reach the name member of this particular base class.
    LUA::ObjectWithLuaSide::name = "CameraDirector";
    // Each factory is handed over to the director. The strings are the values a camera element may
    // give as its type.
    AddCameramanFactory(new CameramanFactoryTemplate<Cameraman>("Cameraman"));
    AddCameramanFactory(new CameramanFactoryTemplate<DebugCameraman>("Debug"));
    AddCameramanFactory(new CameramanFactoryTemplate<StaticCameraman>("Static"));
    AddCameramanFactory(new CameramanFactoryTemplate<EmbeddedCameraman>("Embedded"));
    AddCameramanFactory(new CameramanFactoryTemplate<ThirdPersonCameraman>("ThirdPerson"));
    AddCameramanFactory(new CameramanFactoryTemplate<AnimatedCameraman>("Animated"));
    // Without a Lua state the director still works; it just has no script side.
    if (LuaPlus::LuaState* const state = GetLuaState()) {
        CreateLuaSide(this, state);
        state->GetGlobals().SetObject("CameraDirector", GetLuaSide(state, this));
    }
}

CameraDirector::~CameraDirector()
{
    // The parser given to Initialize is owned here.
    delete cameraCommands;
    cameraCommands = nullptr;
    // The listed cameramen go before the debug one, because the replacement of a destroyed current
    // cameraman falls back on it.
    ClearCameramen(true);
    for (CameramanFactory* factory : factories)
        delete factory;
    factories.clear();
    if (debugCameraman) {
        // Cleared first, so that current never points at the deleted object.
        current = current == debugCameraman ? nullptr : current;
        DestroyCameraman(debugCameraman);
        debugCameraman = nullptr;
    }
    if (LuaPlus::LuaState* const state = GetLuaState()) {
        // The Lua state may outlive the director, so the globals that refer to it and its
        // cameramen are removed.
        SetCameraGlobal(nullptr);
        state->GetGlobals().SetNil("CameraDirector");
        DestroyLuaSide(state, this);
    }
    delete modeCategory;
}

LuaPlus::LuaState* CameraDirector::GetLuaState() const
{
    return movement.GetLuaState();
}

void CameraDirector::FillLuaSide(LuaPlus::LuaObject& table)
{
    CameraDirector* const self = nullptr;
    // The next two names are the same function, so scripts may use either.
    table.RegisterObjectFunctor("GetCurrentCamera", self, &LuaDirectorGetCurrentCamera);
    table.RegisterObjectFunctor("GetCurrentCameraman", self, &LuaDirectorGetCurrentCamera);
    table.RegisterObjectDirect("GetCurrentCameramanName", self, &LuaDirectorGetCurrentCameramanName);
    table.RegisterObjectDirect("GetCurrentGroupName", self, &LuaDirectorGetCurrentGroupName);
    table.RegisterObjectFunctor("GetCameramanByName", self, &LuaDirectorGetCameramanByName);
    table.RegisterObjectFunctor("GetGroupList", self, &LuaDirectorGetGroupList);
    table.RegisterObjectFunctor("GetCameraListInGroup", self, &LuaDirectorGetCameraListInGroup);
    table.RegisterObjectDirect("SetCurrentCameraman", self, &LuaDirectorSetCurrentCameraman);
    table.RegisterObjectDirect("SetCurrentCameramanByName", self, &LuaDirectorSetCurrentCameramanByName);
    table.RegisterObjectDirect("SetCurrentGroup", self, &LuaDirectorSetCurrentGroup);
    table.RegisterObjectDirect("SetNextCameraman", self, &LuaDirectorSetNextCameraman);
    table.RegisterObjectDirect("SetNextCameramanInGroup", self, &LuaDirectorSetNextCameramanInGroup);
    table.RegisterObjectDirect("SetNextGroup", self, &LuaDirectorSetNextGroup);
}

// Yields universe.Cameramen, creating either table on first use, or an empty object without a Lua
// state.
LuaPlus::LuaObject CameraDirector::GetCameramenTable() const
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return LuaPlus::LuaObject();
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject universe = LUA::GetOrCreateTable(globals, "universe");
    return LUA::GetOrCreateTable(universe, "Cameramen");
}

// Makes the cameraman reachable by scripts under its Lua name, so that name must be set
// beforehand.
void CameraDirector::PublishCameraman(Cameraman& cameraman)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    // Cameramen read from a file already have their Lua side by now.
    if (!cameraman.IsLuaSideCreated())
        cameraman.CreateLuaSide(state);
    LuaPlus::LuaObject table = GetCameramenTable();
    cameraman.SetInTable(table, &cameraman);
}

void CameraDirector::ForgetCameraman(Cameraman& cameraman)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table = GetCameramenTable();
    // A later cameraman of the same Lua name may have taken the entry.
    if (table[cameraman.GetLuaName().c_str()] == cameraman.GetLuaObject(state))
        cameraman.RemoveFromTable(&cameraman, table);
    // Done whether or not the table entry was its own, since the Lua side would otherwise refer to
    // a deleted cameraman.
    cameraman.DestroyLuaSide(state);
}

void CameraDirector::PrepareCameraNode(Cameraman& cameraman) const
{
    SPM::CameraNode& node = cameraman.GetCamera();
    // Perspective, 65 degrees, 4/3; near back to 100, the aspect following the screen.
    node.Reset(65.0f, 4.0f / 3.0f);
    node.SetFixedAspect(true);
    node.SetFar(15000.0f);
    node.SetLocalMatrix(SPM::Mtx4x3::Identity());
}

// The index names the cameraman for scripts and commands: 2 gives "camera2" and "CAMERA2". It is
// marked permanent, so ClearCameramen(false) spares it. The group index is left to the caller,
// which lets ReadConfiguration rebuild it once for several.
void CameraDirector::CreatePermanentCameraman(int32_t index)
{
    CameraMvt* const cameraman = new CameraMvt(movement);
    cameraman->SetMovementNotifier(notifier);
    cameraman->SetLuaName("camera" + std::to_string(index));
    PrepareCameraNode(*cameraman);
    PublishCameraman(*cameraman);
    cameraman->AddCommandCategory("CAMERA" + std::to_string(index));
    cameraman->BindCommandCategories(cameraCommands);
    cameraman->SetPermanent(true);
    cameraman->SetGroup(legacyGroup);
    cameraman->GetCamera().SetViewportSize(float(screenWidth), float(screenHeight));
    // Clamped to the end of the list: index 5 with two cameramen inserts at 2, index 0 at the
    // front.
    const std::size_t position = std::min(std::size_t(index), cameramen.size());
    cameramen.insert(cameramen.begin() + std::ptrdiff_t(position), cameraman);
}

// Takes ownership of the parser. Passing the same one again keeps it; a different one replaces and
// deletes the old.
void CameraDirector::Initialize(IPT::CommandParser* commands)
{
    if (cameraCommands != commands)
        delete cameraCommands;
    cameraCommands = commands;
    if (LuaPlus::LuaState* const state = GetLuaState()) {
        LuaPlus::LuaObject globals = state->GetGlobals();
        LuaPlus::LuaObject universe = LUA::GetOrCreateTable(globals, "universe");
        const LuaPlus::LuaObject table = LUA::GetOrCreateTable(universe, "Cameramen");
        // universe.Cameras is an empty table whose reads and writes both fall through to
        // universe.Cameramen, so scripts using either name see the same entries.
        LuaPlus::LuaObject cameras = universe.CreateTable("Cameras");
        LuaPlus::LuaObject through;
        through.AssignNewTable(state);
        through.SetObject("__index", table);
        through.SetObject("__newindex", table);
        cameras.SetMetaTable(through);
    }
    // Index 0 goes to the front of the list, which is why front() below is the cameraman just
    // made.
    CreatePermanentCameraman(0);
    cameramen.front()->SetName("default");
    SelectCameraman(cameramen.front());

    if (debugCameraman) {
        if (current == debugCameraman)
            current = nullptr;
        DestroyCameraman(debugCameraman);
    }
    debugCameraman = new DebugCameraman;
    debugCameraman->SetMovementNotifier(notifier);
    debugCameraman->SetName("cameraDebug");
    PrepareCameraNode(*debugCameraman);
    debugCameraman->GetCamera().SetViewportSize(float(screenWidth), float(screenHeight));
    // Published to Lua like the others but not put into the list.
    PublishCameraman(*debugCameraman);
    debugCameraman->AddCommandCategory("MoveDebugCamera");
    debugCameraman->AddCommandCategory("RotateDebugCamera");
    debugCameraman->BindCommandCategories(cameraCommands);
}

void CameraDirector::ReadConfiguration(SYS_OptionHandle* configuration, int32_t width, int32_t height)
{
    screenWidth = width;
    screenHeight = height;
    // Used when the section or the value can't be read.
    int32_t count = 1;
    if (configuration && configuration->SelectSection("Camera", false)) {
        int32_t read = 0;
        if (configuration->Read("CameraCount", SYS_OPTION_INT32, &read, 1))
            count = read;
    }
    // Only adds and never removes: with one cameraman present and a count of 3, indices 1 and 2
    // are created. A count at or below the present size changes nothing.
    for (int32_t i = int32_t(cameramen.size()); i < count; ++i)
        CreatePermanentCameraman(i);
    RebuildGroups();
}

void CameraDirector::SetMovementNotifier(MovementUpdateInterface* value)
{
    // Remembered as well as passed on, so cameramen created later can be given it.
    notifier = value;
    if (debugCameraman)
        debugCameraman->SetMovementNotifier(notifier);
    for (Cameraman* cameraman : cameramen)
        cameraman->SetMovementNotifier(notifier);
}

void CameraDirector::BindCommands(const IPT::CommandParser* commands)
{
    // The command pointers refer into this category, so they are cleared along with it. A null
    // parser thus switches the mode commands off, and Update then skips them.
    delete modeCategory;
    modeCategory = nullptr;
    switchModeCommand = nextGroupCommand = nextInGroupCommand = nextCameraCommand = nullptr;
    if (commands) {
        modeCategory = commands->CreateCategory("CAMERA_MODE");
        switchModeCommand = &modeCategory->GetBinaryCommand("CameraSwitchMode");
        nextGroupCommand = &modeCategory->GetBinaryCommand("NextCameraGroup");
        nextInGroupCommand = &modeCategory->GetBinaryCommand("NextCameraInGroup");
        nextCameraCommand = &modeCategory->GetBinaryCommand("NextCamera");
    }
    for (Cameraman* cameraman : cameramen)
        cameraman->BindCommandCategories(cameraCommands);
    if (debugCameraman)
        debugCameraman->BindCommandCategories(cameraCommands);
}

// The permanent cameramen keep their categories.
void CameraDirector::ReleaseCommandCategories()
{
    for (Cameraman* cameraman : cameramen) {
        if (!cameraman->IsPermanent())
            cameraman->ClearCommandCategories();
    }
}

// Returns false only when the file is absent, can't be read or has no root. Once the cameras are
// being read the answer is true, even if some are refused or an exception stops the loop; those
// already added stay.
bool CameraDirector::LoadCAMFile(const std::string& path)
{
    const std::string normalized = NormalizeCamPath(path);
    if (!SYS::MultiFileSystem::Instance().Exists(normalized)) {
        SYS_LOG_DEBUG(Logger(), "CameraDirector", "The camera description file '%s' doesn't exist", normalized.c_str());
        return false;
    }
    std::unique_ptr<XML::Document, DocumentReleaser> document(XML::LoadXmlFromFileSystem(normalized));
    if (!document) {
        SYS_LOG_DEBUG(Logger(), "CameraDirector", "Couldn't open cameras description file '%s'", normalized.c_str());
        return false;
    }
    const XML::Element* const root = document->GetRoot();
    if (!root) {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "Cameras description file '%s' has no root !?!", normalized.c_str());
        return false;
    }
    // Reset only now, so a file that fails to open leaves the earlier choice alone.
    firstLoaded = nullptr;
    try {
        for (const XML::Element* element = root->FindChild("camera"); element;
             element = element->FindNextSibling("camera")) {
            if (Cameraman* const cameraman = CreateCameramanFromXMLElement(*element)) {
                // Marks it as one that ClearCameramen(false) removes.
                cameraman->SetPermanent(false);
                // The node may have been set before this file was loaded.
                AimAtFollowed(*cameraman);
                cameramen.push_back(cameraman);
                if (!firstLoaded)
                    firstLoaded = cameraman;
            }
        }
        document.reset();
    } catch (...) {
        // The cameraman under construction was already destroyed where the exception passed
        // through.
        SYS_LOG_ERROR(Logger(), "CameraDirector", "Exception when loading cam file %s", normalized.c_str());
    }
    // Outside the try block, so a partly loaded file is grouped too.
    RebuildGroups();
    if (debugCameraman)
        debugCameraman->BindCommandCategories(cameraCommands);
    return true;
}

// Switches to the first camera of the last loaded file, but only while nothing or the front
// cameraman is current, so a choice made in the meantime is respected. The return value tells
// whether it switched.
bool CameraDirector::SelectLoadedCameramanOverDefault()
{
    if (!firstLoaded || std::find(cameramen.begin(), cameramen.end(), firstLoaded) == cameramen.end())
        return false;
    if (current && !cameramen.empty() && current != cameramen.front())
        return false;
    SelectCameraman(firstLoaded);
    return true;
}

// Returns null when the element is refused, with the reason logged for a missing or unsupported
// attribute. The caller gets a published cameraman that is not in the list yet and has to add it.
Cameraman* CameraDirector::CreateCameramanFromXMLElement(const XML::Element& element)
{
    std::string cameraName;
    if (!element.GetAttribute("name", cameraName)) {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "Found a camera with no name !");
        return nullptr;
    }
    std::string projection;
    if (!element.GetAttribute("projection", projection)) {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "Camera '%s' has no type !", cameraName.c_str());
        return nullptr;
    }
    if (projection != "Perspective") {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "Camera '%s' type is not supported ! (%s)", cameraName.c_str(),
                      projection.c_str());
        return nullptr;
    }
    std::string type;
    // "class" is read only when "type" is absent.
    if (!element.GetAttribute("type", type) && !element.GetAttribute("class", type)) {
        SYS_LOG_WARN(Logger(), "CameraDirector", "Camera '%s' has no type !", cameraName.c_str());
        return nullptr;
    }
    Cameraman* cameraman = CreateCameramanOfType(type);
    // A type that no factory knows is not an error here: it becomes a CameraMvt, whereas
    // CreateCameraman gives up on it.
    if (!cameraman)
        cameraman = new CameraMvt(movement);
    cameraman->SetMovementNotifier(notifier);
    cameraman->SetLuaName(cameraName);
    cameraman->SetName(cameraName);
    // The Lua side first: a CameraMvt's script parameters exist from then on.
    if (LuaPlus::LuaState* const state = GetLuaState())
        cameraman->CreateLuaSide(state);
    bool constructed = false;
    try {
        constructed = cameraman->ConstructFromXMLElement(element);
    } catch (...) {
        // Not yet in any list, so it would be lost if the exception simply passed. It is not
        // published either, and ForgetCameraman's check keeps it from removing the table entry of
        // another cameraman with the same Lua name.
        DestroyCameraman(cameraman);
        throw;
    }
    if (!constructed) {
        DestroyCameraman(cameraman);
        return nullptr;
    }
    cameraman->GetCamera().SetViewportSize(float(screenWidth), float(screenHeight));
    // Published only after the construction succeeded, so scripts don't find a half-read camera in
    // the table.
    PublishCameraman(*cameraman);
    cameraman->BindCommandCategories(cameraCommands);
    return cameraman;
}

void CameraDirector::CreateCameraman(const std::string& type, const std::string& cameramanName,
                                     const std::string& group)
{
    // The Lua name must be free, because it is the key in the script table. The new cameraman uses
    // the same text for both of its names.
    if (FindCameramanByLuaName(cameramanName)) {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "A camera named '%s' already exists!", cameramanName.c_str());
        return;
    }
    Cameraman* const cameraman = CreateCameramanOfType(type);
    if (!cameraman)
        return;
    cameraman->SetLuaName(cameramanName);
    cameraman->SetName(cameramanName);
    cameraman->SetGroup(group);
    PublishCameraman(*cameraman);
    AimAtFollowed(*cameraman);
    cameramen.push_back(cameraman);
    RebuildGroups();
}

// On true the director owns the cameraman and will delete it. On false, for null or a Lua name
// already in use, it stays with the caller.
bool CameraDirector::AddCameraman(Cameraman* cameraman)
{
    if (!cameraman)
        return false;
    if (FindCameramanByLuaName(cameraman->GetLuaName())) {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "A camera named '%s' already exists!",
                      cameraman->GetLuaName().c_str());
        return false;
    }
    PublishCameraman(*cameraman);
    AimAtFollowed(*cameraman);
    cameramen.push_back(cameraman);
    RebuildGroups();
    return true;
}

void CameraDirector::SetFollowedNode(SPM::TNode* node)
{
    // Kept for cameramen that join later, which are aimed at it when they are added.
    followed = node;
    for (Cameraman* const cameraman : cameramen)
        AimAtFollowed(*cameraman);
}

void CameraDirector::AimAtFollowed(Cameraman& cameraman) const
{
    // Cameramen that don't follow anything fail the cast and are left alone.
    if (FollowingCameraman* const following = dynamic_cast<FollowingCameraman*>(&cameraman))
        following->SetTarget(followed);
}

Cameraman* CameraDirector::CreateCameramanOfType(const std::string& type)
{
    CameramanFactory* const factory = FindFactory(type);
    return factory ? factory->Create() : nullptr;
}

// Clears the two pointers that may still name a cameraman about to be deleted. The debug cameraman
// steps in if there is one; otherwise current becomes null and the Lua global nil, while the group
// name stays as it was.
void CameraDirector::ReplaceCurrentBeforeDestroying(Cameraman& cameraman)
{
    if (returnCameraman == &cameraman)
        returnCameraman = nullptr;
    if (current != &cameraman)
        return;
    // Not a selection: the destroyed cameraman is told nothing.
    current = debugCameraman;
    if (current)
        currentGroup = current->GetGroup();
    SetCameraGlobal(current);
}

// The last step only: callers must have taken the cameraman out of the list and replaced it as
// current beforehand.
void CameraDirector::DestroyCameraman(Cameraman* cameraman)
{
    if (cameraman == firstLoaded)
        firstLoaded = nullptr;
    // Before the delete, as it still reads the Lua name and object.
    ForgetCameraman(*cameraman);
    delete cameraman;
}

void CameraDirector::RemoveCameraman(const std::string& luaName)
{
    const auto found = std::find_if(cameramen.begin(), cameramen.end(),
                                    [&luaName](const Cameraman* c) { return c->GetLuaName() == luaName; });
    if (found == cameramen.end())
        return;
    Cameraman* const cameraman = *found;
    // Erased first, so the rebuild at the end no longer meets it.
    cameramen.erase(found);
    ReplaceCurrentBeforeDestroying(*cameraman);
    DestroyCameraman(cameraman);
    RebuildGroups();
}

// Removes the loaded cameramen, or with all set the permanent ones too. Both parts keep their
// order.
void CameraDirector::ClearCameramen(bool all)
{
    std::vector<Cameraman*> kept;
    std::vector<Cameraman*> leaving;
    for (Cameraman* cameraman : cameramen)
        (cameraman->IsPermanent() && !all ? kept : leaving).push_back(cameraman);
    cameramen.swap(kept);
    // The groups must not name what is destroyed below.
    RebuildGroups();
    for (Cameraman* cameraman : leaving) {
        // Checked for each one, since any of them may be current or be the one to return to from
        // the debug view.
        ReplaceCurrentBeforeDestroying(*cameraman);
        DestroyCameraman(cameraman);
    }
}

// Takes ownership in every case: a factory whose type is already taken is deleted here, so the
// caller must not touch it after a false.
bool CameraDirector::AddCameramanFactory(CameramanFactory* factory)
{
    if (!factory)
        return false;
    if (FindFactory(factory->GetType())) {
        SYS_LOG_ERROR(Logger(), "CameraDirector", "'%s' camera type already defined!", factory->GetType().c_str());
        delete factory;
        return false;
    }
    factories.push_back(factory);
    return true;
}

void CameraDirector::RemoveCameramanFactory(const std::string& type)
{
    const auto found = std::find_if(factories.begin(), factories.end(),
                                    [&type](const CameramanFactory* f) { return f->GetType() == type; });
    if (found == factories.end())
        return;
    delete *found;
    factories.erase(found);
}

CameramanFactory* CameraDirector::FindFactory(const std::string& type) const
{
    for (CameramanFactory* factory : factories) {
        if (factory->GetType() == type)
            return factory;
    }
    return nullptr;
}

void CameraDirector::GetCameramanTypes(std::vector<std::string>& types) const
{
    // Starts from an empty list, unlike the two name queries further down, which append.
    types.clear();
    for (const CameramanFactory* factory : factories)
        types.push_back(factory->GetType());
}

bool CameraDirector::IsDebugCameraman(const Cameraman* cameraman) const
{
    return cameraman && cameraman == debugCameraman;
}

// Display names need not be unique; the first match in list order is returned.
Cameraman* CameraDirector::FindCameramanByName(const std::string& cameramanName) const
{
    for (Cameraman* cameraman : cameramen) {
        if (cameraman->GetName() == cameramanName)
            return cameraman;
    }
    return nullptr;
}

Cameraman* CameraDirector::FindCameramanByLuaName(const std::string& luaName) const
{
    for (Cameraman* cameraman : cameramen) {
        if (cameraman->GetLuaName() == luaName)
            return cameraman;
    }
    return nullptr;
}

void CameraDirector::GetGroupNames(std::vector<std::string>& names) const
{
    // Equal names are neighbours in the sorted index, so comparing with the previous one is enough
    // to list each group once. Since this starts empty, a group with an empty name is not listed.
    std::string previous;
    for (const auto& entry : groups) {
        if (entry.first != previous) {
            names.push_back(entry.first);
            previous = entry.first;
        }
    }
}

void CameraDirector::GetCameramanNamesInGroup(const std::string& group, std::vector<std::string>& names) const
{
    // The range is empty for an unknown group, and nothing is appended.
    const auto range = groups.equal_range(group);
    for (auto it = range.first; it != range.second; ++it)
        names.push_back(it->second->GetName());
}

// Must follow every change of the list. Cameramen of one group keep their list order, which is the
// order SetNextCameramanInGroup steps through.
void CameraDirector::RebuildGroups()
{
    groups.clear();
    for (Cameraman* cameraman : cameramen)
        groups.emplace(cameraman->GetGroup(), cameraman);
}

// Keeps the script global "camera" equal to the current cameraman, or nil without one.
void CameraDirector::SetCameraGlobal(Cameraman* cameraman)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    if (cameraman)
        globals.SetObject("camera", cameraman->GetLuaObject(state));
    else
        globals.SetNil("camera");
}

// The common path of every selection. The old cameraman is released before the new one starts, and
// OnSelect receives the old one, or null the first time. Selecting the current cameraman again
// runs the whole sequence with it on both sides.
void CameraDirector::SelectCameraman(Cameraman* cameraman)
{
    if (!cameraman)
        return;
    SYS_LOG_DEBUG(Logger(), "CameraDirector", "Selecting Cameraman %s", cameraman->GetName().c_str());
    Cameraman* const previous = current;
    if (previous) {
        previous->OnUnselect();
        NotifyUnselected(previous);
    }
    cameraman->OnSelect(previous);
    NotifySelected(cameraman);
    // Updated only after the notifications, so an observer that asks the director during them
    // still gets the previous cameraman.
    current = cameraman;
    currentGroup = cameraman->GetGroup();
    SetCameraGlobal(cameraman);
}

void CameraDirector::SetCurrentCameraman(int32_t index)
{
    if (cameramen.empty())
        return;
    const int64_t count = int64_t(cameramen.size());
    // Wraps in both directions. With three cameramen, 4 gives 1, and -1 gives (-1 + 3) % 3 = 2;
    // the added count is needed because % keeps the sign in C++. The 64-bit type leaves room for
    // the sum.
    SelectCameraman(cameramen[std::size_t(((int64_t(index) % count) + count) % count)]);
}

void CameraDirector::SetCurrentCameramanByName(const std::string& cameramanName)
{
    if (Cameraman* const found = FindCameramanByName(cameramanName))
        SelectCameraman(found);
}

void CameraDirector::SelectDebugCameraman()
{
    if (!debugCameraman)
        return;
    // Choosing the debug view twice must not record the debug cameraman itself, or leaving it
    // would lead back to it.
    if (current && current != debugCameraman)
        returnCameraman = current;
    SelectCameraman(debugCameraman);
}

void CameraDirector::SetCurrentGroup(const std::string& group)
{
    const auto found = groups.find(group);
    if (found == groups.end()) {
        SYS_LOG_DEBUG(Logger(), "CameraDirector", "Camera group \"%s\" doesn't exist", group.c_str());
        return;
    }
    // Takes one cameraman of the group; an unknown group leaves the selection as it was.
    SelectCameraman(found->second);
}

void CameraDirector::SetNextCameraman()
{
    if (cameramen.empty())
        return;
    const auto found = std::find(cameramen.begin(), cameramen.end(), current);
    // The debug cameraman is not in the list, so there is no next one from it; Update leaves the
    // debug view through LeaveDebugCameraman.
    if (found == cameramen.end())
        return;
    // The last one is followed by the first.
    const std::size_t position = std::size_t(found - cameramen.begin() + 1) % cameramen.size();
    SelectCameraman(cameramen[position]);
    SYS_LOG_INFO(Logger(), "CameraDirector", "Camera %u ( %s )", unsigned(position), current->GetName().c_str());
}

void CameraDirector::SetNextGroup()
{
    if (groups.empty())
        return;
    // Finds the first entry of the next group name in sorted order: from "A" among "A", "B" and
    // "C" it goes to "B", and from "C" back to "A". It works even if the current group has lost
    // its last cameraman.
    auto next = groups.upper_bound(currentGroup);
    if (next == groups.end())
        next = groups.begin();
    SelectCameraman(next->second);
    SYS_LOG_INFO(Logger(), "CameraDirector", "Group: \"%s\" (Camera: \"%s\")", currentGroup.c_str(),
                 current->GetName().c_str());
}

void CameraDirector::SetNextCameramanInGroup()
{
    const auto range = groups.equal_range(currentGroup);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != current)
            continue;
        auto next = std::next(it);
        // After the last of the group comes its first, so a group of one selects the same
        // cameraman again.
        SelectCameraman(next == range.second ? range.first->second : next->second);
        // The selection has changed current, so going on would match the next entry as well and
        // step once more.
        break;
    }
    SYS_LOG_INFO(Logger(), "CameraDirector", "Camera: \"%s\" (Group: \"%s\")",
                 current ? current->GetName().c_str() : "", currentGroup.c_str());
}

void CameraDirector::LeaveDebugCameraman()
{
    // Without a recorded cameraman, the first of the list (never a null one).
    Cameraman* const target = returnCameraman ? returnCameraman : (cameramen.empty() ? nullptr : cameramen.front());
    if (target)
        SelectCameraman(target);
}

// Commands come first, so a cameraman chosen in this frame is also the one computed in it.
void CameraDirector::Update(uint32_t frameTime)
{
    if (modeCategory) {
        modeCategory->Update();
        if (nextGroupCommand && nextGroupCommand->IsActivated()) {
            // While the debug cameraman is current, any of the three step commands leads back to
            // the cameraman used before it instead of stepping.
            if (IsDebugCameramanCurrent())
                LeaveDebugCameraman();
            else
                SetNextGroup();
        }
        if (nextInGroupCommand && nextInGroupCommand->IsActivated()) {
            if (IsDebugCameramanCurrent())
                LeaveDebugCameraman();
            else
                SetNextCameramanInGroup();
        }
        if (nextCameraCommand && nextCameraCommand->IsActivated()) {
            if (IsDebugCameramanCurrent())
                LeaveDebugCameraman();
            else
                SetNextCameraman();
        }
    }
    if (!current)
        return;
    current->UpdateCommandCategories();
    // The elapsed time goes on unscaled; for an animated cameraman it counts in milliseconds.
    current->Compute(float(frameTime));
}

void CameraDirector::AddObserver(CameraDirectorObserver* observer)
{
    // Only the pointer is stored, so an observer has to be removed before it is destroyed. One
    // added twice is called twice.
    observers.push_back(observer);
}

void CameraDirector::RemoveObserver(CameraDirectorObserver* observer)
{
    // Removes every entry of this observer; an unknown one is ignored.
    observers.remove(observer);
}

void CameraDirector::NotifySelected(Cameraman* cameraman)
{
    // The loop stands on the entry being called, so an observer must not remove itself from within
    // this callback.
    for (CameraDirectorObserver* observer : observers)
        observer->OnCameramanSelected(cameraman);
}

void CameraDirector::NotifyUnselected(Cameraman* cameraman)
{
    for (CameraDirectorObserver* observer : observers)
        observer->OnCameramanUnselected(cameraman);
}

void CameraDirector::OnGraphicConfigurationChanged(DPY::GraphicConfiguration& configuration)
{
    // Stored as well, because cameramen created later take their viewport from these two values.
    screenWidth = int32_t(configuration.GetScreenWidth());
    screenHeight = int32_t(configuration.GetScreenHeight());
    for (Cameraman* cameraman : cameramen)
        cameraman->GetCamera().SetViewportSize(float(screenWidth), float(screenHeight));
}

void CameraDirector::DrawDebug()
{
    // Only looks for an existing renderer. Without one, without a current cameraman or with the
    // flag off, nothing is drawn.
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!current || !batch || !batch->IsDebugFlagSet(debugDrawFlag))
        return;
    SPM::CameraNode node(current->GetCamera());
    const SPM::Mtx4x3 world = node.GetWorldMatrix();
    // Put back at the end, so later drawing by others keeps its colour.
    const uint32_t previousColour = batch->GetColour();
    const struct
    {
        // Refers into the world matrix above, which outlives the array.
        const SPM::V3d& axis;
        uint32_t colour;
    } axes[] = {{world.right, 0xFFFF0000u}, {world.up, 0xFF00FF00u}, {world.at, 0xFF0000FFu}};
    for (const auto& axis : axes) {
        batch->SetColour(axis.colour);
        // Lines of length 10 along the camera's own axes, starting at its position.
        batch->AddLine(world.pos, world.pos + axis.axis * 10.0f);
    }
    SPM::V3d corners[8];
    node.GetFrustumCorners(corners);
    batch->SetColour(0xFF64FADCu);
    for (int i = 0; i < 4; ++i) {
        // Closes the ring: corner 3 connects back to 0. Four rounds of three lines give the twelve
        // edges, two rings of four corners and the links between them.
        const int next = (i + 1) % 4;
        batch->AddLine(corners[i], corners[next]);
        batch->AddLine(corners[4 + i], corners[4 + next]);
        batch->AddLine(corners[i], corners[4 + i]);
    }
    batch->SetColour(previousColour);
}

} // namespace Camera
