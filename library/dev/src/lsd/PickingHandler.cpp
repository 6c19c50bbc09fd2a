/*
 * Holds the one picked element and tells a list of observers when it changes or is selected. The
 * setters store the new element before they call Notify, so an observer that asks for the picked
 * element finds the new state. The old element is reported as left before the new one is reported
 * as picked. Neither elements nor observers are owned, so an observer must be removed before it
 * dies.
 */
#include "library/dev/src/lsd/PickingHandler.h"

#include <algorithm>

namespace LSD {

PickingHandler::~PickingHandler() = default;

// An observer may add or remove observers while it is told: each walk goes
// over a copy of the list and skips those removed meanwhile.
template <class Call>
void PickingHandler::Notify(Call call)
{
    const std::vector<PickingObserver*> listeners = observers;
    for (PickingObserver* observer : listeners) {
        if (std::find(observers.begin(), observers.end(), observer) != observers.end())
            call(observer);
    }
}

void PickingHandler::SetPickedElement(Element* element)
{
    // Setting the same element again, null included, tells nobody.
    if (element == picked)
        return;
    Element* const previous = picked;
    picked = element;
    if (previous)
        Notify([previous](PickingObserver* observer) { observer->OnElementNoLongerPicked(previous); });
    if (element)
        Notify([element](PickingObserver* observer) { observer->OnElementPicked(element); });
}

void PickingHandler::ClearPickedElement()
{
    Element* const previous = picked;
    picked = nullptr;
    if (previous)
        Notify([previous](PickingObserver* observer) { observer->OnElementNoLongerPicked(previous); });
}

void PickingHandler::SelectPickedElement()
{
    if (!picked)
        return;
    // A local copy: every observer hears of the same element even if one of them changes the
    // picked one.
    Element* const selected = picked;
    Notify([selected](PickingObserver* observer) { observer->OnElementSelected(selected); });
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
