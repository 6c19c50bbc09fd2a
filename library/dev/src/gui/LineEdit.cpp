#include "gui/LineEdit.h"

#include "gui/WindowHandler.h"

namespace GUI {

LineEdit::LineEdit()
{
    SetFocusable(true);
    SetPressable(true);
}

void LineEdit::HandleFocusedInput()
{
    if (WindowHandler* const gui = WindowHandler::PeekInstance())
        gui->SetTextInputTarget(this);
}

void LineEdit::TypeCharacter(uint32_t code)
{
    if (code == '\b') {
        if (!text.empty())
            text.pop_back();
        return;
    }
    if (code >= 0x20 && code < 0x7F)
        text.push_back(static_cast<char>(code));
}

} // namespace GUI
