#include "lsd/Player.h"

#include "lsd/Element.h"

namespace LSD {

namespace {

const SYS::Symbol& IsHighlightedKey()
{
    static const SYS::Symbol key = SYS::Symbol::FromCString("IsHighlighted");
    return key;
}

} // namespace

void Player::OnElementPicked(Element* element)
{
    pointed = element;
    if (pointed && highlight)
        pointed->SetAttribute(IsHighlightedKey(), 1.0);
}

void Player::OnElementNoLongerPicked(Element* element)
{
    if (element && highlight)
        element->SetAttribute(IsHighlightedKey(), 0.0);
    if (element == pointed)
        pointed = nullptr;
}

void Player::SetHighlight(bool value)
{
    highlight = value;
    if (pointed)
        pointed->SetAttribute(IsHighlightedKey(), value ? 1.0 : 0.0);
}

} // namespace LSD
