#pragma once

#include "library/dev/src/lsd/PickingHandler.h"

namespace IPT {
class BinaryCommand;
class CommandCategory;
class CommandParser;
} // namespace IPT

namespace LSD {

class Element;
class Parameters;

// The local player: highlights the element under the pointer, turns a
// "PlayerClick" into a selection handed to its own element's click script,
// and may carry the sound listener on that element. It also holds the
// element the cameras follow.
class Player : public PickingObserver
{
public:
    // Null parameters never allow a click.
    explicit Player(const Parameters* parameters);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() override;

    void OnElementPicked(Element* element) override;
    void OnElementNoLongerPicked(Element* element) override;
    void OnElementSelected(Element* element) override;

    // Each frame: movement flags cleared, commands read, a click selects.
    virtual void Update();
    virtual void ReleaseCommands();
    // The "PLAYER" category of the loaded binding file.
    virtual void BindCommands(const IPT::CommandParser& parser);

    // Appended to the handler's observers; hears of the element pointed now.
    // The handler must outlive the player or be detached first.
    void RegisterWith(PickingHandler* handler);

    // Moves the click (and listener) components from the old element.
    void SetPlayerElement(Element* element);
    Element* GetPlayerElement() const { return playerElement; }
    Element* GetPointedElement() const { return pointed; }
    void SetHighlightPointed(bool value);
    bool IsHighlightPointed() const { return highlightPointed; }
    void SetSoundListenerFollowsPlayer(bool value);
    bool IsSoundListenerFollowingPlayer() const { return soundListenerFollows; }

    Element* GetFollowedElement() const { return followed; }
    void SetFollowedElement(Element* value) { followed = value; }
    IPT::CommandCategory* GetCategory() const { return category; }

private:
    void SetPointed(Element* element);
    void AttachSoundListener();

    IPT::CommandCategory* category = nullptr;
    IPT::BinaryCommand* clickCommand = nullptr;
    Element* playerElement = nullptr;
    Element* pointed = nullptr;
    const Parameters* parameters;
    bool highlightPointed = true;
    bool soundListenerFollows = false;
    PickingHandler* picking = nullptr;
    Element* followed = nullptr;
};

} // namespace LSD
