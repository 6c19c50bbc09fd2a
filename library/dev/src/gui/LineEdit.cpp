#include "gui/LineEdit.h"

#include "gui/WindowHandler.h"

namespace GUI {

LineEdit::LineEdit()
{
    SetFocusable(true);
    SetPressable(true);
}

LineEdit::~LineEdit()
{
    if (WindowHandler* const gui = WindowHandler::PeekInstance())
        gui->ClearTextInputTarget(this);
}

void LineEdit::HandleFocusedInput()
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!gui)
        return;
    if (gui->GetTextInputTarget() != this) {
        gui->SetTextInputTarget(this);
        return;
    }
    for (const char code : gui->TakeTypedCharacters())
        TypeCharacter(static_cast<unsigned char>(code));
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
