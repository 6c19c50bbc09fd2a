#include "lsd/Player.h"

#include "lsd/AttributeKeys.h"
#include "lsd/Element.h"

namespace LSD {

void Player::OnElementPicked(Element* element)
{
    pointed = element;
    if (pointed && highlight)
        pointed->SetAttribute(Key::IsHighlighted, 1.0);
}

void Player::OnElementNoLongerPicked(Element* element)
{
    if (element && highlight)
        element->SetAttribute(Key::IsHighlighted, 0.0);
    if (element == pointed)
        pointed = nullptr;
}

void Player::SetHighlight(bool value)
{
    highlight = value;
    if (pointed)
        pointed->SetAttribute(Key::IsHighlighted, value ? 1.0 : 0.0);
}

} // namespace LSD
