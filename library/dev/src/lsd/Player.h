#pragma once

#include "lsd/PickingHandler.h"

namespace LSD {

class Element;

// The local player: the element the cameras follow and the element under
// the pointer, which its highlight switch marks "IsHighlighted".
class Player : public PickingObserver
{
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() override = default;

    Element* GetFollowedElement() const { return followed; }
    void SetFollowedElement(Element* value) { followed = value; }

    void OnElementPicked(Element* element) override;
    void OnElementNoLongerPicked(Element* element) override;
    void OnElementSelected(Element*) override {}
    Element* GetPointedElement() const { return pointed; }
    void SetHighlight(bool value);
    bool IsHighlightEnabled() const { return highlight; }

private:
    Element* followed = nullptr;
    Element* pointed = nullptr;
    bool highlight = true;
};

} // namespace LSD
