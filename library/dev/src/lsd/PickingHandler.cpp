#include "lsd/PickingHandler.h"

#include <algorithm>

namespace LSD {

PickingHandler::~PickingHandler() = default;

// An observer may add or remove observers while it is told: each walk goes
// over a copy of the list.
void PickingHandler::SetPickedElement(Element* element)
{
    if (element == picked)
        return;
    Element* const previous = picked;
    picked = element;
    const std::vector<PickingObserver*> listeners = observers;
    if (previous) {
        for (PickingObserver* observer : listeners)
            observer->OnElementNoLongerPicked(previous);
    }
    if (element) {
        for (PickingObserver* observer : listeners)
            observer->OnElementPicked(element);
    }
}

void PickingHandler::ClearPickedElement()
{
    Element* const previous = picked;
    picked = nullptr;
    if (!previous)
        return;
    const std::vector<PickingObserver*> listeners = observers;
    for (PickingObserver* observer : listeners)
        observer->OnElementNoLongerPicked(previous);
}

void PickingHandler::SelectPickedElement()
{
    if (!picked)
        return;
    Element* const selected = picked;
    const std::vector<PickingObserver*> listeners = observers;
    for (PickingObserver* observer : listeners)
        observer->OnElementSelected(selected);
}

void PickingHandler::AddObserver(PickingObserver* observer)
{
    observers.push_back(observer);
    if (picked && observer)
        observer->OnElementPicked(picked);
}

void PickingHandler::RemoveObserver(PickingObserver* observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

} // namespace LSD
