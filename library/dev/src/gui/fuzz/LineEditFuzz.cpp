// Key and character events, modifier states and clipboard texts are outside
// input: fed to a line edit under each mode, the cursor, selection and
// anchor stay within the visible text and the text within its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Unicode.h"
#include "platform/window/Clipboard.h"

namespace {

// Input: a mode byte, then events of four bytes (operation, a, b, c);
// a clipboard operation takes the next a bytes as its text.
const uint32_t kEditKeys[] = {0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E, 0x08, 0x0D, 0x1B, 0x41};

// Once a process; a test that runs the target clears it after putting the
// settings back.
bool lineEditFuzzingPrepared = false;

void PrepareLineEditFuzzing()
{
    if (lineEditFuzzingPrepared)
        return;
    lineEditFuzzingPrepared = true;
    for (const char* name : {"Quarrow.GUI", "Quarrow.XML", "Quarrow.SYS", "Quarrow.IPT"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    GUI::WindowHandler::GetInstance();
    static GUI::FixedMetricFont font(10.0f, 10.0f, 10.0f, nullptr);
    GUI::AbstractFont::SetDefaultFont(&font);
    WND::SetClipboardScripted(true);
}

void CheckLineEdit(GUI::LineEdit& edit)
{
    const int32_t length = int32_t(edit.GetWideText().size());
    for (const int32_t index :
         {edit.GetCursorIndex(), edit.GetSelectionStart(), edit.GetSelectionEnd(), edit.GetSelectionAnchor()})
        if (index < 0 || index > length)
            __builtin_trap();
    if (edit.GetEditRecord().Length() > edit.GetMaxLength())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareLineEditFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PrepareLineEditFuzzing();
    if (size == 0)
        return 0;
    WND::ClearKeyStates();
    WND::GetScriptedClipboard() = WND::ScriptedClipboard();
    std::unique_ptr<GUI::LineEdit> edit(new GUI::LineEdit);
    edit->SetMinimumSize(80, 20);
    edit->SetClampedWidth(80);
    edit->SetClampedHeight(20);
    const uint8_t mode = data[0];
    static const char* const regexes[] = {".*", "[0-9]*", "", ".*"};
    edit->SetValidationRegex(regexes[mode & 3]);
    if (mode & 4)
        edit->SetMaxLength(3);
    edit->SetPassword((mode & 8) != 0);
    edit->SetObfuscated((mode & 16) != 0);
    edit->SetAcceptingNewline((mode & 32) != 0);
    if (mode & 64)
        edit->SetVStretch(1);
    if (mode & 128)
        edit->SetEditText("12ab");
    edit->SetInputState(true);
    CheckLineEdit(*edit);

    std::size_t at = 1;
    while (at + 4 <= size) {
        const uint8_t operation = data[at];
        const uint8_t a = data[at + 1];
        const uint8_t b = data[at + 2];
        const uint8_t c = data[at + 3];
        at += 4;
        switch (operation & 7) {
        case 0:
        case 1: {
            const uint32_t key = (b & 1) ? kEditKeys[a % (sizeof kEditKeys / sizeof kEditKeys[0])] : a;
            WND::SetKeyDown(0x10, (b & 2) != 0);
            WND::SetKeyDown(0x11, (b & 4) != 0);
            edit->ProcessInputEvent(key, c, IPT::KeyboardDevice_ABC::eKey);
            break;
        }
        case 2:
        case 3:
            edit->ProcessInputEvent(uint32_t(a) | (uint32_t(b) << 8), c, IPT::KeyboardDevice_ABC::eCharacter);
            break;
        case 4: {
            const std::size_t count = std::min<std::size_t>(a, size - at);
            const std::string bytes(reinterpret_cast<const char*>(data + at), count);
            at += count;
            std::u16string text;
            if (b & 1) {
                // Raw units: lone surrogates and zeros included.
                for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                    text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
            } else {
                SYS::Unicode::Utf8OrLatin1ToWide(bytes, text);
            }
            WND::ScriptedClipboard& clipboard = WND::GetScriptedClipboard();
            clipboard.hasText = (c & 1) == 0;
            clipboard.text = text;
            clipboard.openFails = (c & 2) != 0;
            clipboard.allocationFails = (c & 4) != 0;
            break;
        }
        case 5:
            // Kinds other than key and character are not handled.
            edit->ProcessInputEvent(a, b, c);
            break;
        case 6:
            if (a & 1)
                edit->SetMaxLength(b & 0x80 ? 0xFFFFFFFFu : b);
            else
                edit->SetInputState((b & 1) != 0);
            break;
        default:
            edit->OnPressed(int32_t(int8_t(a)) * 2, int32_t(int8_t(b)));
            break;
        }
        CheckLineEdit(*edit);
    }
    edit->SetInputState(false);
    CheckLineEdit(*edit);
    return 0;
}
