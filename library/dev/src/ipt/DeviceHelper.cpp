/*
 * Maps control names to numbered slots for mouse, keyboard and joypad, and slots back to names.
 * The constructor sizes the slot lists with nulls and loads the names from the traits; real
 * controls are then put in their slots, and FillEmptyControls must fill the rest before lookups,
 * which index the lists without a null or range check. Names are searched in upper case, and
 * unknown ones give the shared empty controls.
 */
#include "library/dev/src/ipt/DeviceHelper.h"

#include <algorithm>
#include <cctype>

#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/DeviceManager.h"

namespace IPT {

namespace {

// One table row. Several rows may carry the same slot, which is how a control gets alternative
// names.
struct SlotName
{
    const char* name;
    int32_t slot;
};

// The DirectInput key codes under their constant names, "KEY_" for "DIK_".
const SlotName kKeyNames[] = {
    {"KEY_ESCAPE", 1}, {"KEY_1", 2}, {"KEY_2", 3}, {"KEY_3", 4}, {"KEY_4", 5}, {"KEY_5", 6}, {"KEY_6", 7},
    {"KEY_7", 8}, {"KEY_8", 9}, {"KEY_9", 10}, {"KEY_0", 11}, {"KEY_MINUS", 12}, {"KEY_EQUALS", 13},
    {"KEY_BACK", 14}, {"KEY_TAB", 15}, {"KEY_Q", 16}, {"KEY_W", 17}, {"KEY_E", 18}, {"KEY_R", 19}, {"KEY_T", 20},
    {"KEY_Y", 21}, {"KEY_U", 22}, {"KEY_I", 23}, {"KEY_O", 24}, {"KEY_P", 25}, {"KEY_LBRACKET", 26},
    {"KEY_RBRACKET", 27}, {"KEY_RETURN", 28}, {"KEY_LCONTROL", 29}, {"KEY_A", 30}, {"KEY_S", 31}, {"KEY_D", 32},
    {"KEY_F", 33}, {"KEY_G", 34}, {"KEY_H", 35}, {"KEY_J", 36}, {"KEY_K", 37}, {"KEY_L", 38},
    {"KEY_SEMICOLON", 39}, {"KEY_APOSTROPHE", 40}, {"KEY_GRAVE", 41}, {"KEY_LSHIFT", 42}, {"KEY_BACKSLASH", 43},
    {"KEY_Z", 44}, {"KEY_X", 45}, {"KEY_C", 46}, {"KEY_V", 47}, {"KEY_B", 48}, {"KEY_N", 49}, {"KEY_M", 50},
    {"KEY_COMMA", 51}, {"KEY_PERIOD", 52}, {"KEY_SLASH", 53}, {"KEY_RSHIFT", 54}, {"KEY_MULTIPLY", 55},
    {"KEY_LMENU", 56}, {"KEY_SPACE", 57}, {"KEY_CAPITAL", 58}, {"KEY_F1", 59}, {"KEY_F2", 60}, {"KEY_F3", 61},
    {"KEY_F4", 62}, {"KEY_F5", 63}, {"KEY_F6", 64}, {"KEY_F7", 65}, {"KEY_F8", 66}, {"KEY_F9", 67},
    {"KEY_F10", 68}, {"KEY_NUMLOCK", 69}, {"KEY_SCROLL", 70}, {"KEY_NUMPAD7", 71}, {"KEY_NUMPAD8", 72},
    {"KEY_NUMPAD9", 73}, {"KEY_SUBTRACT", 74}, {"KEY_NUMPAD4", 75}, {"KEY_NUMPAD5", 76}, {"KEY_NUMPAD6", 77},
    {"KEY_ADD", 78}, {"KEY_NUMPAD1", 79}, {"KEY_NUMPAD2", 80}, {"KEY_NUMPAD3", 81}, {"KEY_NUMPAD0", 82},
    {"KEY_DECIMAL", 83}, {"KEY_OEM_102", 86}, {"KEY_F11", 87}, {"KEY_F12", 88}, {"KEY_F13", 100},
    {"KEY_F14", 101}, {"KEY_F15", 102}, {"KEY_KANA", 112}, {"KEY_ABNT_C1", 115}, {"KEY_CONVERT", 121},
    {"KEY_NOCONVERT", 123}, {"KEY_YEN", 125}, {"KEY_ABNT_C2", 126}, {"KEY_NUMPADEQUALS", 141},
    {"KEY_PREVTRACK", 144}, {"KEY_AT", 145}, {"KEY_COLON", 146}, {"KEY_UNDERLINE", 147}, {"KEY_KANJI", 148},
    {"KEY_STOP", 149}, {"KEY_AX", 150}, {"KEY_UNLABELED", 151}, {"KEY_NEXTTRACK", 153},
    {"KEY_NUMPADENTER", 156}, {"KEY_RCONTROL", 157}, {"KEY_MUTE", 160}, {"KEY_CALCULATOR", 161},
    {"KEY_PLAYPAUSE", 162}, {"KEY_MEDIASTOP", 164}, {"KEY_VOLUMEDOWN", 174}, {"KEY_VOLUMEUP", 176},
    {"KEY_WEBHOME", 178}, {"KEY_NUMPADCOMMA", 179}, {"KEY_DIVIDE", 181}, {"KEY_SYSRQ", 183}, {"KEY_RMENU", 184},
    {"KEY_PAUSE", 197}, {"KEY_HOME", 199}, {"KEY_UP", 200}, {"KEY_PRIOR", 201}, {"KEY_LEFT", 203},
    {"KEY_RIGHT", 205}, {"KEY_END", 207}, {"KEY_DOWN", 208}, {"KEY_NEXT", 209}, {"KEY_INSERT", 210},
    {"KEY_DELETE", 211}, {"KEY_LWIN", 219}, {"KEY_RWIN", 220}, {"KEY_APPS", 221}, {"KEY_POWER", 222},
    {"KEY_SLEEP", 223}, {"KEY_WAKE", 227}, {"KEY_WEBSEARCH", 229}, {"KEY_WEBFAVORITES", 230},
    {"KEY_WEBREFRESH", 231}, {"KEY_WEBSTOP", 232}, {"KEY_WEBFORWARD", 233}, {"KEY_WEBBACK", 234},
    {"KEY_MYCOMPUTER", 235}, {"KEY_MAIL", 236}, {"KEY_MEDIASELECT", 237},
    // Alternative names.
    {"KEY_BACKSPACE", 14}, {"KEY_NUMPADSTAR", 55}, {"KEY_LALT", 56}, {"KEY_CAPSLOCK", 58},
    {"KEY_NUMPADMINUS", 74}, {"KEY_NUMPADPLUS", 78}, {"KEY_NUMPADPERIOD", 83}, {"KEY_NUMPADSLASH", 181},
    {"KEY_RALT", 184}, {"KEY_UPARROW", 200}, {"KEY_PGUP", 201}, {"KEY_LEFTARROW", 203}, {"KEY_RIGHTARROW", 205},
    {"KEY_DOWNARROW", 208}, {"KEY_PGDN", 209},
    // The legends of an AZERTY keyboard.
    {"KEY_AZERTY_SQUARE", 41}, {"KEY_AZERTY_RPARENTHESIS", 12}, {"KEY_AZERTY_EQUALS", 13}, {"KEY_AZERTY_A", 16},
    {"KEY_AZERTY_Z", 17}, {"KEY_AZERTY_E", 18}, {"KEY_AZERTY_R", 19}, {"KEY_AZERTY_T", 20}, {"KEY_AZERTY_Y", 21},
    {"KEY_AZERTY_U", 22}, {"KEY_AZERTY_I", 23}, {"KEY_AZERTY_O", 24}, {"KEY_AZERTY_P", 25},
    {"KEY_AZERTY_CIRCUMFLEX", 26}, {"KEY_AZERTY_DOLLAR", 27}, {"KEY_AZERTY_Q", 30}, {"KEY_AZERTY_S", 31},
    {"KEY_AZERTY_D", 32}, {"KEY_AZERTY_F", 33}, {"KEY_AZERTY_G", 34}, {"KEY_AZERTY_H", 35}, {"KEY_AZERTY_J", 36},
    {"KEY_AZERTY_K", 37}, {"KEY_AZERTY_L", 38}, {"KEY_AZERTY_M", 39}, {"KEY_AZERTY_U_GRAVE", 40},
    {"KEY_AZERTY_STAR", 43}, {"KEY_AZERTY_MULTIPLY", 43}, {"KEY_AZERTY_LESS_THAN", 86}, {"KEY_AZERTY_W", 44},
    {"KEY_AZERTY_X", 45}, {"KEY_AZERTY_C", 46}, {"KEY_AZERTY_V", 47}, {"KEY_AZERTY_B", 48}, {"KEY_AZERTY_N", 49},
    {"KEY_AZERTY_COMMA", 50}, {"KEY_AZERTY_SEMICOLON", 51}, {"KEY_AZERTY_COLON", 52}, {"KEY_AZERTY_BANG", 53},
    {"KEY_AZERTY_EXCLAMATION_MARK", 53},
};

// Each axis takes two slots, one for each direction, with the even slot first. The first three
// axes have two spellings for a direction, so XLEFT and X_LEFT both mean slot 0.
const SlotName kJoypadAxisNames[] = {
    {"XLEFT", 0}, {"X_LEFT", 0}, {"XRIGHT", 1}, {"X_RIGHT", 1}, {"YUP", 2}, {"Y_UP", 2}, {"YDOWN", 3},
    {"Y_DOWN", 3}, {"ZFAR", 4}, {"Z_FAR", 4}, {"ZNEAR", 5}, {"Z_NEAR", 5}, {"ROT_XLEFT", 6}, {"ROT_XRIGHT", 7},
    {"ROT_YUP", 8}, {"ROT_YDOWN", 9}, {"ROT_ZFAR", 10}, {"ROT_ZNEAR", 11}, {"SLIDER0_LEFT", 12},
    {"SLIDER0_RIGHT", 13}, {"SLIDER1_LEFT", 14}, {"SLIDER1_RIGHT", 15},
};

// N is deduced from the array, so the same function takes the named tables above and the braced
// lists written at the call. Names must be in upper case, because Find converts the name it looks
// for.
template <std::size_t N>
void Fill(ControlNameMap& map, const SlotName (&names)[N])
{
    for (const SlotName& entry : names)
        map.emplace(entry.name, entry.slot);
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Tries the name as given, then with the "KEY_" prefix, so keyboard bindings may leave it out: "a"
// becomes "A", is not found, and "KEY_A" then gives slot 30. A failure of both returns the map's
// end.
const ControlNameMap::const_iterator Find(const ControlNameMap& map, const std::string& name)
{
    const std::string upper = UpperCase(name);
    const auto found = map.find(upper);
    return found != map.end() ? found : map.find("KEY_" + upper);
}

// Gives the slot of a control for the reverse lookup. A control's own code wins; one that reports
// -1, as the empty controls do, is located by its position in the list.
template <class Control>
int32_t SlotOf(const Control_ABC& control, const std::vector<Control*>& list)
{
    const int code = control.GetCode();
    if (code != -1)
        return code;
    // A control that is not in the list gives the list's size, one past the last slot, so
    // NameOfSlot finds no name and answers with its unknown text.
    const auto at = std::find(list.begin(), list.end(), &control);
    return static_cast<int32_t>(at - list.begin());
}

// Scans the whole map, since it is keyed by name. Where a slot has several names the result is the
// first in the map's order, not the first in the table: slot 14 has both KEY_BACK and
// KEY_BACKSPACE.
std::string NameOfSlot(const ControlNameMap& map, int32_t slot, const char* unknown)
{
    for (const auto& entry : map)
        if (entry.second == slot)
            return entry.first;
    return unknown;
}

} // namespace

void MouseTraits::FillNames(ControlNameMap& binary, ControlNameMap& analogic)
{
    // The wheel directions are binary controls placed after the five buttons, so the mouse needs
    // at least seven binary slots.
    Fill(binary, {{"BUTTON_LEFT", 0}, {"BUTTON_MIDDLE", 1}, {"BUTTON_RIGHT", 2}, {"BUTTON_X1", 3},
                  {"BUTTON_X2", 4}, {"WHEEL_UP", 5}, {"WHEEL_DOWN", 6}});
    Fill(analogic, {{"X_LEFT", 0}, {"X_RIGHT", 1}, {"Y_UP", 2}, {"Y_DOWN", 3}});
}

// Adds no analog names, so every analog lookup on a keyboard gives the shared empty control. The
// highest key slot is 237, and the binary list must be long enough to hold it.
void KeyboardTraits::FillNames(ControlNameMap& binary, ControlNameMap&)
{
    Fill(binary, kKeyNames);
}

void JoypadTraits::FillNames(ControlNameMap& binary, ControlNameMap& analogic)
{
    // Buttons take slots 0 to 31; the hats follow from 32.
    for (int32_t button = 0; button < 32; ++button)
        binary.emplace("BUTTON_" + std::to_string(button), button);
    // Each hat takes four slots in the order left, right, up, down. For hat 2, UP is 34 + 4 * 2 =
    // 42, and the last slot, DOWN of hat 3, is 47.
    for (int32_t hat = 0; hat < 4; ++hat) {
        const std::string prefix = "POV" + std::to_string(hat) + "_";
        binary.emplace(prefix + "LEFT", 32 + 4 * hat);
        binary.emplace(prefix + "RIGHT", 33 + 4 * hat);
        binary.emplace(prefix + "UP", 34 + 4 * hat);
        binary.emplace(prefix + "DOWN", 35 + 4 * hat);
    }
    Fill(analogic, kJoypadAxisNames);
}

template <class Traits>
DeviceHelper<Traits>::DeviceHelper()
{
    // Null marks a slot that has no control yet; FillEmptyControls relies on it to tell which
    // slots to fill.
    binaryControls.assign(Traits::kBinarySlots, nullptr);
    analogicControls.assign(Traits::kAnalogicSlots, nullptr);
    Traits::FillNames(binaryNames, analogicNames);
}

template <class Traits>
DeviceHelper<Traits>::~DeviceHelper() = default;

// A known name gives whatever its slot holds, which is a placeholder when the hardware lacks that
// input. Only an unknown name gives the shared instance.
template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::GetBinaryControl(const std::string& name)
{
    const auto found = Find(binaryNames, name);
    if (found == binaryNames.end())
        return &EmptyBinaryControl::GetShared();
    return GetBinaryControlAt(found->second);
}

template <class Traits>
AnalogicControl_ABC* DeviceHelper<Traits>::GetAnalogicControl(const std::string& name)
{
    const auto found = Find(analogicNames, name);
    if (found == analogicNames.end())
        return &EmptyAnalogicControl::GetShared();
    return GetAnalogicControlAt(found->second);
}

template <class Traits>
std::string DeviceHelper<Traits>::GetBinaryControlName(const Control_ABC& control) const
{
    // A placeholder in a slot is still named after that slot, because it is found by position.
    return NameOfSlot(binaryNames, SlotOf(control, binaryControls), "Unknown binary control");
}

// Gives the next name of the same slot after the one passed in. Fed with the result of
// GetBinaryControlName, which is the slot's first name in the same map order, it yields the
// second. A slot with one name gives the unknown text.
template <class Traits>
std::string DeviceHelper<Traits>::GetBinaryControlAlias(const std::string& name) const
{
    // An exact search: unlike GetBinaryControl, it neither changes case nor adds "KEY_", so the
    // full upper-case name is needed.
    auto found = binaryNames.find(name);
    if (found == binaryNames.end())
        return "Unknown binary control";
    const int32_t slot = found->second;
    for (++found; found != binaryNames.end(); ++found)
        if (found->second == slot)
            return found->first;
    return "Unknown binary control";
}

template <class Traits>
std::string DeviceHelper<Traits>::GetAnalogicControlName(const Control_ABC& control) const
{
    return NameOfSlot(analogicNames, SlotOf(control, analogicControls), "Unknown analogic control");
}

// The slot must lie within the list. The result is null until the slot has been filled.
template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::GetBinaryControlAt(int32_t slot) const
{
    return binaryControls[static_cast<std::size_t>(slot)];
}

template <class Traits>
AnalogicControl_ABC* DeviceHelper<Traits>::GetAnalogicControlAt(int32_t slot) const
{
    return analogicControls[static_cast<std::size_t>(slot)];
}

// This and the four methods below wrap the control in a slot with a new adapter from the device
// manager, which owns it. The slot must already be filled, since its pointer is dereferenced, and
// the slot itself keeps its original control.
template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::CreateAnalogicAsBinary(int32_t slot)
{
    return DeviceManager::GetInstance()->CreateAnalogic2Binary(*GetAnalogicControlAt(slot));
}

template <class Traits>
AnalogicControl_ABC* DeviceHelper<Traits>::CreateBinaryAsAnalogic(int32_t slot)
{
    return DeviceManager::GetInstance()->CreateBinary2Analogic(*GetBinaryControlAt(slot));
}

template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::CreatePressed(int32_t slot)
{
    return DeviceManager::GetInstance()->CreatePressed(*GetBinaryControlAt(slot));
}

template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::CreateReleased(int32_t slot)
{
    return DeviceManager::GetInstance()->CreateReleased(*GetBinaryControlAt(slot));
}

template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::CreateDoubleClicked(int32_t slot)
{
    return DeviceManager::GetInstance()->CreateDoubleClicked(*GetBinaryControlAt(slot));
}

// Run this after the real controls are in place: it touches null slots only, so existing controls
// are kept and a second run changes nothing.
template <class Traits>
void DeviceHelper<Traits>::FillEmptyControls()
{
    for (std::size_t slot = 0; slot < binaryControls.size(); ++slot)
        if (!binaryControls[slot])
            CreateEmptyBinaryControl(static_cast<int32_t>(slot));
    for (std::size_t slot = 0; slot < analogicControls.size(); ++slot)
        if (!analogicControls[slot])
            CreateEmptyAnalogicControl(static_cast<int32_t>(slot));
}

// Call it for a null slot only, because the pointer is replaced without deleting a control already
// there.
template <class Traits>
BinaryControl_ABC* DeviceHelper<Traits>::CreateEmptyBinaryControl(int32_t slot)
{
    // A fresh object for each slot, not the shared instance: the device deletes every control in
    // its lists, and it would otherwise delete the shared one.
    BinaryControl_ABC* const control = new EmptyBinaryControl;
    binaryControls[static_cast<std::size_t>(slot)] = control;
    return control;
}

template <class Traits>
AnalogicControl_ABC* DeviceHelper<Traits>::CreateEmptyAnalogicControl(int32_t slot)
{
    AnalogicControl_ABC* const control = new EmptyAnalogicControl;
    analogicControls[static_cast<std::size_t>(slot)] = control;
    return control;
}

// The template's methods are defined in this source file, so other sources can link only against
// the instantiations listed here. A new traits type needs its own line.
template class DeviceHelper<MouseTraits>;
template class DeviceHelper<KeyboardTraits>;
template class DeviceHelper<JoypadTraits>;

} // namespace IPT
