#pragma once

#include <vector>

namespace LSD {

class Element;

class PickingObserver
{
public:
    virtual ~PickingObserver() = default;
    virtual void OnElementPicked(Element* element) = 0;
    virtual void OnElementNoLongerPicked(Element* element) = 0;
    virtual void OnElementSelected(Element* element) = 0;
};

// The element under the pointer and who wants to hear when it changes.
class PickingHandler
{
public:
    PickingHandler() = default;
    PickingHandler(const PickingHandler&) = delete;
    PickingHandler& operator=(const PickingHandler&) = delete;
    virtual ~PickingHandler();

    void SetPickedElement(Element* element);
    void ClearPickedElement();
    void SelectPickedElement();
    Element* GetPickedElement() const { return picked; }
    // The observer hears at once of the element pointed now.
    void AddObserver(PickingObserver* observer);
    // Every occurrence.
    void RemoveObserver(PickingObserver* observer);

private:
    template <class Call>
    void Notify(Call call);

    Element* picked = nullptr;
    std::vector<PickingObserver*> observers;
};

} // namespace LSD
