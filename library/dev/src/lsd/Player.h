#pragma once

namespace LSD {

class Element;

// The local player: the element the cameras follow.
class Player
{
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    virtual ~Player() = default;

    Element* GetFollowedElement() const { return followed; }
    void SetFollowedElement(Element* value) { followed = value; }

private:
    Element* followed = nullptr;
};

} // namespace LSD
