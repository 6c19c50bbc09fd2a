#include "lsd/Level.h"

#include <algorithm>

#include "lsd/Element.h"

namespace LSD {

Level::~Level() = default;

void Level::AddGraphicChange(const std::shared_ptr<ElementHandle>& element)
{
    const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
    if (std::find(graphicChanges.begin(), graphicChanges.end(), element) == graphicChanges.end())
        graphicChanges.push_back(element);
}

void Level::WithdrawGraphicChanges(const Element* element)
{
    if (!element)
        return;
    // By handle: a dying element's handle no longer names it.
    const std::shared_ptr<ElementHandle>& handle = element->GetHandle();
    const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
    graphicChanges.erase(std::remove(graphicChanges.begin(), graphicChanges.end(), handle), graphicChanges.end());
}

size_t Level::GetGraphicChangeCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
    return graphicChanges.size();
}

void Level::HandleGraphicChanges()
{
    std::deque<std::shared_ptr<ElementHandle>> pending;
    {
        const std::lock_guard<std::recursive_mutex> lock(graphicChangesMutex);
        pending.swap(graphicChanges);
    }
    // Elements die on this thread only: a live entry stays alive here.
    for (const std::shared_ptr<ElementHandle>& entry : pending) {
        if (Element* const element = entry->GetElement()) {
            while (element->RunOneDeferredCall()) {
            }
        }
    }
}

} // namespace LSD
