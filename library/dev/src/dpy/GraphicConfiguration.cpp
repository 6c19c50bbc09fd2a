/*
 * Collects changes to the graphic options and tells the listeners about them at the next present,
 * so that several changes within a frame cost one round. Listener and configuration point to each
 * other, and whichever is destroyed first clears the link held by the other.
 */
#include "library/dev/src/dpy/GraphicConfiguration.h"

#include <vector>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

GraphicConfigurationListener::GraphicConfigurationListener(uint32_t priority) : priority(priority)
{
    if (Core* const core = Core::PeekInstance())
        core->GetGraphicConfiguration().AddListener(this);
}

GraphicConfigurationListener::~GraphicConfigurationListener()
{
    if (configuration)
        configuration->RemoveListener(this);
}

GraphicConfiguration::~GraphicConfiguration()
{
    for (GraphicConfigurationListener* listener : listeners)
        listener->configuration = nullptr;
}

void GraphicConfiguration::AddListener(GraphicConfigurationListener* listener)
{
    if (!listener)
        return;
    // A listener belongs to one configuration at a time. It leaves the former one before the
    // pointer is set, because RemoveListener clears that pointer.
    if (listener->configuration && listener->configuration != this)
        listener->configuration->RemoveListener(listener);
    listener->configuration = this;
    listeners.insert(listener);
}

void GraphicConfiguration::RemoveListener(GraphicConfigurationListener* listener)
{
    if (listeners.erase(listener))
        listener->configuration = nullptr;
}

void GraphicConfiguration::NotifyListeners()
{
    // A listener may leave while it is told.
    const std::vector<GraphicConfigurationListener*> copy(listeners.begin(), listeners.end());
    for (GraphicConfigurationListener* listener : copy)
        if (listeners.count(listener))
            listener->OnGraphicConfigurationChanged(*this);
    changed = false;
}

void GraphicConfiguration::OnPresent()
{
    // The mark starts out true, so the first present notifies even when no option was touched.
    if (!changed && !(screen && screen->NeedsSizeChange()))
        return;
    SYS_LOG_INFO(logger, "GraphicConfiguration", "Screen needs a size change !");
    // The size request goes to the screen before the listeners run, since they may ask for the
    // width and height.
    if (screen)
        screen->ApplyRequestedSize();
    NotifyListeners();
}

void GraphicConfiguration::SetLightMaps(bool value)
{
    // The mark is only raised here: switching off and on again between two presents still causes a
    // round.
    if (value != lightMaps)
        changed = true;
    lightMaps = value;
}

void GraphicConfiguration::SetDepthShadows(bool value)
{
    if (value != depthShadows)
        changed = true;
    depthShadows = value;
}

uint32_t GraphicConfiguration::GetScreenWidth() const
{
    return screen ? screen->GetWidth() : 0;
}

uint32_t GraphicConfiguration::GetScreenHeight() const
{
    return screen ? screen->GetHeight() : 0;
}

} // namespace DPY
