#pragma once

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/Player.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace Camera { class MovementUpdateInterface; }
namespace GAF {
class LoadingScreen;
class UrlToDownload;
} // namespace GAF
namespace GUI {
class ParsedXML;
class Root;
class RootHandler;
class Widget;
class XMLManager;
} // namespace GUI
namespace IPT {
class CommandCategory;
class CommandManager;
} // namespace IPT
namespace Renderer { class RenderEngine; }
namespace SND { class SoundManager; }

namespace LSD {

class CommandCustomizationInterface;
class Element;
class Level;
class LevelComponent;
class LevelInitializer;
class PickingHandler;
class RendezVousLua;

// What the level engine reaches of its game engine besides the loader
// information; each link may be null (tests, tools).
struct LevelEngineLinks
{
    Renderer::RenderEngine* renderEngine = nullptr;
    PickingHandler* pickingHandler = nullptr;
    SND::SoundManager* soundManager = nullptr;
    // The camera director's listener while the sound follows the camera.
    Camera::MovementUpdateInterface* cameraSoundListener = nullptr;
    // Hands a level name to the loading state and makes it the next state.
    std::function<void(const std::string&)> startLoading;
    // Given to every level the factory makes.
    CommandCustomizationInterface* customization = nullptr;
    // The GUI's document cache and root stack.
    GUI::XMLManager* documents = nullptr;
    GUI::RootHandler* rootHandler = nullptr;
};

// Owns the current level and what happens around it: loading, clearing,
// run-time elements, the deferred work of each frame and "universe".
class LevelEngine : public EltDefManager, public virtual LuaPlus::Bound
{
public:
    using LazyComputeCallback = std::function<void()>;
    using LevelPredicate = std::function<bool(const Level&)>;
    using LevelComponentFactory = std::function<LevelComponent*(Level&)>;
    using PostLoadElementCallback = std::function<void(Element&)>;

    LevelEngine(LoaderInformationInterface& engine, GameComputationsInterface* computations,
                GameRenderInterface* render, GUI::Root* interfaceRoot, LevelEngineLinks links = {});
    ~LevelEngine() override;

    virtual void InitializeLevelEngine(const std::string& levelName, const std::map<std::string, std::string>& paths,
                                       LuaPlus::LuaState* luaState, GAF::LoadingScreen* loadingScreen);
    virtual void RegisterCommands(IPT::CommandManager& manager);
    virtual void UnregisterCommands();
    virtual void Compute();
    virtual void DrawOverlay() {}
    virtual void AppendDynamicSublevels(const std::string& path);
    virtual void RegisterLuaMethods();
    virtual void CollectLevelFiles(const std::string& directory, std::vector<std::string>& files);
    virtual bool IsLevelFile(const std::string& path) const;
    virtual bool AcceptLevelFile(const std::string& path) const { return IsLevelFile(path); }

    virtual void LoadLevel(const std::string& name);
    // Whether the last LoadLevel found no level of its name.
    bool HasLastLoadFailed() const { return lastLoadFailed; }
    void ClearLevel();
    void RestartLevel();
    void SetLevelToLoad(const std::string& name) { levelToLoad = name; }
    const std::string& GetLevelToLoad() const { return levelToLoad; }
    void PreloadAllAgents(const std::string& directory);
    void PreloadAgent(const std::string& file);
    Element* GetPreloadedAgent(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<Element>>& GetPreloadedAgents() const { return preloadedAgents; }

    Element* CreateElement(const std::string& definitionName, const std::string& elementName, bool visible);
    void DeleteElement(Element* element);
    GUI::Widget* LoadInterfaceElement(const std::string& name);

    // Takes over the caller's reference: the downloader's when queued,
    // dropped when refused.
    void AddUrlToDownload(GAF::UrlToDownload* url);
    // Any thread.
    void AddLazyComputeCallback(const LazyComputeCallback& function);
    size_t GetLazyComputeCallbackCount() const;
    void ComputeDeferredWork();

    void AddLevelInitializer(LevelPredicate predicate, LevelComponentFactory factory);
    // Owned from now on.
    void AddLevelInitializer(LevelInitializer* initializer);

    static void SetDynamicSublevels(const std::string& levelName, const std::string& path, LevelEngine* engine);
    static void ClearDynamicSublevels();

    Element* FindAgent(const std::string& name) const;
    Element* FindElement(const std::string& name) const;

    void PostLoadLevelGlobalInitializations();
    void PostLoadLevel();

    void SetPostLoadElementCallback(PostLoadElementCallback callback) { postLoadElement = std::move(callback); }
    void SetAllowNonStopMusic(bool value) { allowNonStopMusic = value; }
    bool IsNonStopMusicAllowed() const { return allowNonStopMusic; }

    Level* GetCurrentLevel() const { return currentLevel.get(); }
    Level* GetPreviousLevel() const { return previousLevel.get(); }
    Level* GetLevelBeforePrevious() const { return levelBeforePrevious.get(); }
    GUI::ParsedXML* GetInterfaceElements() const { return interfaceElements; }
    GUI::Root* GetInterfaceRoot() const { return interfaceRoot; }
    IPT::CommandCategory* GetDebugCategory() const { return debugCategory; }
    IPT::CommandCategory* GetEngineCategory() const { return engineCategory; }

    // The player record.
    Player& GetPlayer() { return player; }
    Element* GetPlayerAgent() const { return playerAgent; }
    // Releases the agent held before; null only releases.
    void SetPlayerAgent(Element* agent);
    Element* GetFollowedElement() const { return player.GetFollowedElement(); }
    // The player record's followed element, which the following cameramen aim at.
    void SetFollowedElement(Element* element);
    Element* GetElementUnderMouse() const;
    void SetSoundListenerOnPlayer(bool value);
    bool IsSoundListenerOnPlayer() const { return player.IsSoundListenerFollowingPlayer(); }
    void SetHighlight(bool value);
    // The "AmbientSound" components of the current level's elements that
    // carry "HasAmbientSound", agents first.
    void ActivateAmbientSounds();
    void DeactivateAmbientSounds();
    bool IsHighlightEnabled() const { return player.IsHighlightPointed(); }

    // "universe": built by the game engine once; "Level" after each load.
    void CreateLuaObject(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }
    void BuildLevelTable();

    // Open until they complete (and free themselves) or are cancelled.
    void AddRendezVous(RendezVousLua* rendezVous);
    void RemoveRendezVous(RendezVousLua* rendezVous);
    void CancelAllRendezVous();
    size_t GetRendezVousCount() const { return rendezVous.size(); }

    LoaderInformationInterface& GetEngine() const { return engine; }
    GameRenderInterface* GetRender() const { return render; }
    GameComputationsInterface* GetComputations() const { return computations; }
    const LevelEngineLinks& GetLinks() const { return links; }

private:
    bool lastLoadFailed = false;

    struct LazyEntry
    {
        LazyComputeCallback function;
        Level* level;
    };

    void CancelPendingWork(Level& level);
    void ReleasePlayerAgent();
    void SetAmbientSounds(bool on);
    void TakePlayerAgent(Element* agent);
    void PublishInAll(Element& element);
    void PublishAllElements();
    void RunScriptIfPresent(const std::string& path);
    std::string GetLevelsPath() const;
    Level* MakeLevel();
    IPT::CommandCategory* BuildCategory(const std::string& name, const std::vector<std::string>& commands);
    void DeleteCategories();

    LoaderInformationInterface& engine;
    GameComputationsInterface* computations;
    GameRenderInterface* render;
    LevelEngineLinks links;
    IPT::CommandManager* commandManager = nullptr;
    IPT::CommandCategory* debugCategory = nullptr;
    IPT::CommandCategory* engineCategory = nullptr;
    GUI::ParsedXML* interfaceElements = nullptr;
    GUI::Root* interfaceRoot;
    std::string levelToLoad;
    std::unique_ptr<Level> currentLevel;
    std::unique_ptr<Level> previousLevel;
    std::unique_ptr<Level> levelBeforePrevious;
    std::map<std::string, std::unique_ptr<Element>> preloadedAgents;
    PostLoadElementCallback postLoadElement;
    Player player;
    Element* playerAgent = nullptr;
    bool allowNonStopMusic = false;
    LuaPlus::LuaObject luaObject;
    // Guards the queue and which level is current.
    mutable std::recursive_mutex lazyMutex;
    std::deque<std::unique_ptr<LazyEntry>> lazyQueue;
    std::set<RendezVousLua*> rendezVous;
    std::vector<std::pair<LevelPredicate, LevelComponentFactory>> levelInitializers;
    std::list<std::unique_ptr<LevelInitializer>> scriptInitializers;
};

} // namespace LSD
