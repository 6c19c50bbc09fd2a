#pragma once

#include <cstdint>
#include <set>

namespace DPY {

class GraphicConfiguration;
class Screen;

// Told when the graphic options change; lower priorities first.
class GraphicConfigurationListener
{
public:
    // Joins the core's configuration when the core exists.
    explicit GraphicConfigurationListener(uint32_t priority = 0);
    // Leaves the configuration it listens to.
    virtual ~GraphicConfigurationListener();
    GraphicConfigurationListener(const GraphicConfigurationListener&) = delete;
    GraphicConfigurationListener& operator=(const GraphicConfigurationListener&) = delete;

    virtual void OnGraphicConfigurationChanged(GraphicConfiguration& configuration) = 0;

    uint32_t GetPriority() const { return priority; }

private:
    friend class GraphicConfiguration;
    uint32_t priority;
    GraphicConfiguration* configuration = nullptr;
};

// The options other parts of the game react to, and the current screen.
class GraphicConfiguration
{
public:
    GraphicConfiguration() = default;
    virtual ~GraphicConfiguration();
    GraphicConfiguration(const GraphicConfiguration&) = delete;
    GraphicConfiguration& operator=(const GraphicConfiguration&) = delete;

    void AddListener(GraphicConfigurationListener* listener);
    void RemoveListener(GraphicConfigurationListener* listener);
    // Every listener in order, then the changed mark is cleared.
    void NotifyListeners();
    // Once a present: applies a pending screen size and notifies.
    void OnPresent();

    bool IsChanged() const { return changed; }
    void SetChanged(bool value) { changed = value; }
    bool UsesManagedTextures() const { return managedTextures; }
    void SetManagedTextures(bool value) { managedTextures = value; }
    // These two mark the configuration changed when the value differs.
    bool UsesLightMaps() const { return lightMaps; }
    void SetLightMaps(bool value);
    bool UsesDepthShadows() const { return depthShadows; }
    void SetDepthShadows(bool value);
    bool UsesBloom() const { return bloom; }
    void SetBloom(bool value) { bloom = value; }
    bool UsesMotionBlur() const { return motionBlur; }
    void SetMotionBlur(bool value) { motionBlur = value; }
    bool UsesDynamicWeather() const { return dynamicWeather; }
    void SetDynamicWeather(bool value) { dynamicWeather = value; }

    Screen* GetScreen() const { return screen; }
    void SetScreen(Screen* value) { screen = value; }
    uint32_t GetScreenWidth() const;
    uint32_t GetScreenHeight() const;

private:
    struct ListenerOrder
    {
        bool operator()(const GraphicConfigurationListener* a, const GraphicConfigurationListener* b) const
        {
            if (a->GetPriority() != b->GetPriority())
                return a->GetPriority() < b->GetPriority();
            return a < b;
        }
    };

    std::set<GraphicConfigurationListener*, ListenerOrder> listeners;
    bool managedTextures = true;
    bool changed = true;
    bool lightMaps = true;
    bool depthShadows = true;
    bool bloom = true;
    bool motionBlur = true;
    bool dynamicWeather = true;
    Screen* screen = nullptr;
};

} // namespace DPY
