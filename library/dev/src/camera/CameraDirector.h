#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"

class SYS_OptionHandle;

namespace IPT { class BinaryCommand; class CommandCategory; class CommandParser; }
namespace SPM { class TNode; }
namespace XML { class Element; }

namespace Camera {

class CameraDirectorObserver;
class CameramanFactory;
class Cameraman;
class DebugCameraman;
class GameCameraMovementInterface;
class MovementUpdateInterface;

// Owns the cameramen of a game engine, made by one factory per type from
// ".cam" files, scripts and the configuration, and decides which one is
// current. Scripts see it as the global "CameraDirector", the cameramen in
// universe.Cameramen and the current one as the global "camera".
class CameraDirector : public LUA::ObjectWithLuaSide, public DPY::GraphicConfigurationListener
{
public:
    CameraDirector(GameCameraMovementInterface& movement, int32_t width, int32_t height);
    CameraDirector(const CameraDirector&) = delete;
    CameraDirector& operator=(const CameraDirector&) = delete;
    ~CameraDirector() override;

    void FillLuaSide(LuaPlus::LuaObject& table) override;
    // The current camera's axes and view volume, under debug-draw flag 6.
    virtual void DrawDebug();
    void OnGraphicConfigurationChanged(DPY::GraphicConfiguration& configuration) override;

    // Takes the camera command set (may be null); makes the default and the
    // debug cameramen and selects the default one.
    void Initialize(IPT::CommandParser* cameraCommands);
    // [Camera] CameraCount permanent cameramen, counting the default one.
    void ReadConfiguration(SYS_OptionHandle* configuration, int32_t width, int32_t height);
    void SetMovementNotifier(MovementUpdateInterface* notifier);
    MovementUpdateInterface* GetMovementNotifier() const { return notifier; }
    // "CAMERA_MODE" from the game's commands; the cameramen's own categories
    // from the camera command set.
    void BindCommands(const IPT::CommandParser* commands);
    void ReleaseCommandCategories();

    bool LoadCAMFile(const std::string& path);
    // The first cameraman the last loaded file made (null: none).
    Cameraman* GetFirstLoadedCameraman() const { return firstLoaded; }
    // Selects the first cameraman of the last loaded file while the default
    // one is current; true when it did.
    bool SelectLoadedCameramanOverDefault();
    // Not added to the list.
    Cameraman* CreateCameramanFromXMLElement(const XML::Element& element);
    void CreateCameraman(const std::string& type, const std::string& name, const std::string& group);
    Cameraman* CreateCameramanOfType(const std::string& type);
    // Takes the cameraman, published and listed like a created one; false
    // (the caller keeps it) when its Lua name is taken.
    bool AddCameraman(Cameraman* cameraman);
    void RemoveCameraman(const std::string& luaName);
    // Every cameraman, or only those that are not permanent.
    void ClearCameramen(bool all);

    // Takes the factory; a second one of a type name is refused (and freed).
    bool AddCameramanFactory(CameramanFactory* factory);
    void RemoveCameramanFactory(const std::string& type);
    CameramanFactory* FindFactory(const std::string& type) const;
    void GetCameramanTypes(std::vector<std::string>& types) const;

    Cameraman* GetCurrentCameraman() const { return current; }
    bool IsDebugCameraman(const Cameraman* cameraman) const;
    bool IsDebugCameramanCurrent() const { return current && IsDebugCameraman(current); }
    Cameraman* FindCameramanByName(const std::string& cameramanName) const;
    Cameraman* FindCameramanByLuaName(const std::string& luaName) const;
    void GetGroupNames(std::vector<std::string>& names) const;
    void GetCameramanNamesInGroup(const std::string& group, std::vector<std::string>& names) const;

    void SelectCameraman(Cameraman* cameraman);
    // Modulo the number of cameramen; nothing without any.
    void SetCurrentCameraman(int32_t index);
    void SetCurrentCameramanByName(const std::string& cameramanName);
    // Remembers the current cameraman as the one the cycling commands go back to.
    void SelectDebugCameraman();
    void SetReturnCameraman(Cameraman* cameraman) { returnCameraman = cameraman; }
    void SetCurrentGroup(const std::string& group);
    void SetNextCameraman();
    void SetNextGroup();
    void SetNextCameramanInGroup();

    // Polls the commands, then computes the current cameraman.
    void Update(uint32_t frameTime);

    void AddObserver(CameraDirectorObserver* observer);
    void RemoveObserver(CameraDirectorObserver* observer);
    void NotifySelected(Cameraman* cameraman);
    void NotifyUnselected(Cameraman* cameraman);

    const std::vector<Cameraman*>& GetCameramen() const { return cameramen; }
    // What every following cameraman aims at, those made later included (not
    // owned; null: none). Whoever owns the node clears it before it goes.
    void SetFollowedNode(SPM::TNode* node);
    SPM::TNode* GetFollowedNode() const { return followed; }
    DebugCameraman* GetDebugCameraman() const { return debugCameraman; }
    const std::string& GetCurrentGroup() const { return currentGroup; }
    const IPT::CommandParser* GetCameraCommands() const { return cameraCommands; }
    IPT::CommandCategory* GetModeCategory() const { return modeCategory; }
    GameCameraMovementInterface& GetMovement() const { return movement; }
    int32_t GetScreenWidth() const { return screenWidth; }
    int32_t GetScreenHeight() const { return screenHeight; }

private:
    LuaPlus::LuaState* GetLuaState() const;
    // universe.Cameramen, with universe made when missing; nil without a state.
    LuaPlus::LuaObject GetCameramenTable() const;
    void PublishCameraman(Cameraman& cameraman);
    void ForgetCameraman(Cameraman& cameraman);
    void CreatePermanentCameraman(int32_t index);
    void PrepareCameraNode(Cameraman& cameraman) const;
    void SetCameraGlobal(Cameraman* cameraman);
    // The cameraman to destroy is no longer current: the debug one takes over.
    void ReplaceCurrentBeforeDestroying(Cameraman& cameraman);
    void DestroyCameraman(Cameraman* cameraman);
    // Gives a following cameraman the followed node.
    void AimAtFollowed(Cameraman& cameraman) const;
    void RebuildGroups();
    // While the debug cameraman is current the cycling commands go back.
    void LeaveDebugCameraman();

    IPT::CommandCategory* modeCategory = nullptr;
    IPT::BinaryCommand* switchModeCommand = nullptr;
    IPT::BinaryCommand* nextGroupCommand = nullptr;
    IPT::BinaryCommand* nextInGroupCommand = nullptr;
    IPT::BinaryCommand* nextCameraCommand = nullptr;
    IPT::CommandParser* cameraCommands = nullptr;
    std::list<CameramanFactory*> factories;
    std::multimap<std::string, Cameraman*> groups;
    std::vector<Cameraman*> cameramen;
    std::list<CameraDirectorObserver*> observers;
    Cameraman* current = nullptr;
    Cameraman* firstLoaded = nullptr;
    DebugCameraman* debugCameraman = nullptr;
    Cameraman* returnCameraman = nullptr;
    SPM::TNode* followed = nullptr;
    std::string currentGroup;
    GameCameraMovementInterface& movement;
    MovementUpdateInterface* notifier = nullptr;
    int32_t screenWidth;
    int32_t screenHeight;
};

} // namespace Camera
