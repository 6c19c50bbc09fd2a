/*
 * Supplies Windows numbers as typed constants, so that code for messages, styles and keys builds
 * without the Windows headers. Everything is constexpr and stateless, and names can serve as case
 * labels or in constant expressions. A handler usually picks a message by its WM_ value, takes
 * wParam or lParam apart with the word helpers at the end, and compares the parts with the group
 * that belongs to that message. Keys come in two unrelated numberings, VK_ for key messages and
 * DIK_ for the keyboard state array, and they must not be mixed. Several groups reuse the same
 * values, and the compiler will not notice a constant taken from the wrong one.
 */
#pragma once

// Values of the Windows window messages, styles, virtual keys and DirectInput
// keyboard codes that the client's window, input and display code use. The
// window layer translates the platform's events into these, so handlers keep
// the shape they have on the original platform.

#include <cstdint>

namespace WIN {

// Window messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
// wParam is one of the SIZE_ values below; lParam packs the new client width in its low word and
// the height in its high word.
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_PAINT = 0x000F;
// Asks a window to close, which a handler may decline. WM_DESTROY comes once the window is really
// going, and WM_QUIT ends the message loop rather than reaching a window procedure.
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_WININICHANGE = 0x001A;
// The same number under its newer name, so a switch cannot list both.
constexpr uint32_t WM_SETTINGCHANGE = WM_WININICHANGE;
// Concerns the whole application: its wParam is simply zero or non-zero, not one of the WA_
// values.
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_CONTEXTMENU = 0x007B;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_INPUT = 0x00FF;
// Lower bound for range tests, equal to WM_KEYDOWN. A switch with a case for each of them does not
// compile.
constexpr uint32_t WM_KEYFIRST = 0x0100;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
// Carries a character, not a virtual key: a handler that compares wParam with VK_ codes would take
// '.' (0x2E) for VK_DELETE.
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_DEADCHAR = 0x0103;
// Sent in place of WM_KEYDOWN while Alt is held, and for F10. Code that handles the plain message
// alone misses those keys.
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSDEADCHAR = 0x0107;
// Upper bound of the keyboard range. The IME messages start at 0x010D and fall outside it.
constexpr uint32_t WM_KEYLAST = 0x0108;
constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
// With WM_MOUSELAST this spans 0x0200 to 0x020D, wheel and extra buttons included. WM_MOUSEHOVER
// and WM_MOUSELEAVE lie outside and need their own test.
constexpr uint32_t WM_MOUSEFIRST = 0x0200;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
// Replaces the second button-down of a double click, giving down, up, double click, up. Windows
// sends it to windows whose class has CS_DBLCLKS; a handler that ignores it loses every second
// fast click.
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// The high word of wParam is a signed distance in units of WHEEL_DELTA, and the low word holds the
// MK_ states. On Windows the position is in screen coordinates, unlike that of the button
// messages.
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr uint32_t WM_MOUSELAST = 0x020D;
constexpr uint32_t WM_SIZING = 0x0214;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_MOVING = 0x0216;
constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_IME_CHAR = 0x0286;
constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
// Windows sends this after it was asked for with TrackMouseEvent, and the request has to be
// repeated after each leave.
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_HOTKEY = 0x0312;
constexpr uint32_t WM_PENWINFIRST = 0x0380;
constexpr uint32_t WM_PENWINLAST = 0x038F;
// Bounds of the DDE range, equal to its first and last message: a value from 0x03E0 to 0x03E8
// belongs to it.
constexpr uint32_t WM_DDE_FIRST = 0x03E0;
constexpr uint32_t WM_DDE_INITIATE = 0x03E0;
constexpr uint32_t WM_DDE_TERMINATE = 0x03E1;
constexpr uint32_t WM_DDE_ADVISE = 0x03E2;
constexpr uint32_t WM_DDE_UNADVISE = 0x03E3;
constexpr uint32_t WM_DDE_ACK = 0x03E4;
constexpr uint32_t WM_DDE_DATA = 0x03E5;
constexpr uint32_t WM_DDE_REQUEST = 0x03E6;
constexpr uint32_t WM_DDE_POKE = 0x03E7;
constexpr uint32_t WM_DDE_EXECUTE = 0x03E8;
constexpr uint32_t WM_DDE_LAST = 0x03E8;
// Numbers from here up to 0x7FFF are for messages private to a window class; those from WM_APP are
// for the application's own use.
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// WM_ACTIVATE, low word of wParam.
constexpr uint32_t WA_INACTIVE = 0;
// Both active values are non-zero. The high word of wParam tells whether the window is minimised,
// so take LowWord before comparing.
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// WM_SIZE, wParam.
constexpr uint32_t SIZE_RESTORED = 0;
// A minimised window may report a client size of 0 by 0, so code that sizes buffers from WM_SIZE
// needs to treat this case apart.
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND, wParam.
constexpr uint32_t SC_SIZE = 0xF000;
// Windows uses the low four bits of this wParam itself, so they are masked off before comparing:
// 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
constexpr uint32_t SC_MOVE = 0xF010;
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t SC_RESTORE = 0xF120;
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;

// Key states in the low word of a mouse message's wParam.
constexpr uint32_t MK_LBUTTON = 0x0001;
// These are bits that combine: the left button with Shift gives 0x0005. Test them with & and not
// with ==.
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
constexpr uint32_t MK_XBUTTON1 = 0x0020;
constexpr uint32_t MK_XBUTTON2 = 0x0040;

// High word of the wParam of the WM_XBUTTON messages.
constexpr uint32_t XBUTTON1 = 0x0001;
// A plain number, unlike the MK_ bits: the second extra button is 2 here and 0x0040 in the low
// word. Reading the wrong word would turn it into MK_RBUTTON.
constexpr uint32_t XBUTTON2 = 0x0002;

// One notch of the wheel in WM_MOUSEWHEEL.
constexpr int WHEEL_DELTA = 120;

// Bits of a key message's lParam.
constexpr uint32_t KF_EXTENDED_BIT = 1u << 24;
// These masks apply to the full 32-bit lParam. The Windows KF_ flags are meant for its high word,
// where the extended flag is 0x0100; shifted up by 16 that is bit 24.
constexpr uint32_t KF_ALTDOWN_BIT = 1u << 29;
// Tells whether the key was down before the message: clear on the first press, set on the repeats
// while it is held and on a release.
constexpr uint32_t KF_REPEAT_BIT = 1u << 30;
// The literal is unsigned because bit 31 does not fit a signed 32-bit int.
constexpr uint32_t KF_UP_BIT = 1u << 31;

// WM_WININICHANGE / system parameters.
constexpr uint32_t SPI_GETWHEELSCROLLLINES = 104;
// Arrives as the wParam of WM_SETTINGCHANGE when the user alters the wheel setting; the new line
// count is then read with the GET value.
constexpr uint32_t SPI_SETWHEELSCROLLLINES = 105;

// System metrics.
constexpr int SM_CMOUSEBUTTONS = 43;

// Standard cursors.
constexpr uint32_t IDC_ARROW = 32512;
// Windows passes these resource numbers disguised as string pointers; here they are plain integers
// to compare or map.
constexpr uint32_t IDC_IBEAM = 32513;
constexpr uint32_t IDC_WAIT = 32514;
constexpr uint32_t IDC_APPSTARTING = 32650;
constexpr uint32_t IDC_HAND = 32649;

// Platforms of the version record.
constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

// Window styles.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be tested with &. A window is overlapped when neither this bit
// nor WS_CHILD is set.
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER and WS_DLGFRAME together. A non-zero & proves just one of them, so compare
// the masked value with WS_CAPTION itself.
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
// Comes to 0x00CF0000. Clearing WS_THICKFRAME and WS_MAXIMIZEBOX from it gives a titled window
// that the user cannot resize by its frame.
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Extended styles travel in a separate word. WS_EX_APPWINDOW has the value of WS_THICKFRAME, so
// passing one in the other's place compiles and sets the wrong style.
constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;

// Window class styles.
constexpr uint32_t CS_DBLCLKS = 0x0008;
// Gives each window of the class a device context of its own that keeps its settings between uses.
constexpr uint32_t CS_OWNDC = 0x0020;
constexpr uint32_t CS_BYTEALIGNWINDOW = 0x2000;

// File dialog flags.
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
// Asks the dialog to restore the current directory; browsing can change it, and relative paths
// would then lead elsewhere.
constexpr uint32_t OFN_NOCHANGEDIR = 0x00000008;
constexpr uint32_t OFN_ENABLESIZING = 0x00800000;
// Includes the terminating null, which leaves 259 characters for the path.
constexpr uint32_t MAX_PATH = 260;

// DDE acknowledgement bit.
constexpr uint32_t DDE_FACK = 0x8000;

// Virtual-key codes. Digits and letters are their ASCII upper-case values.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_CANCEL = 0x03;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_XBUTTON1 = 0x05;
constexpr uint32_t VK_XBUTTON2 = 0x06;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;
// Both Enter keys produce this code; the extended bit of lParam marks the one on the keypad. The
// DIK_ codes tell them apart by value.
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
// The Alt key.
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_KANA = 0x15;
constexpr uint32_t VK_KANJI = 0x19;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_CONVERT = 0x1C;
constexpr uint32_t VK_NONCONVERT = 0x1D;
constexpr uint32_t VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_SELECT = 0x29;
constexpr uint32_t VK_PRINT = 0x2A;
constexpr uint32_t VK_EXECUTE = 0x2B;
// The Print Screen key, which is not VK_PRINT.
constexpr uint32_t VK_SNAPSHOT = 0x2C;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_HELP = 0x2F;
constexpr uint32_t VK_LWIN = 0x5B;
constexpr uint32_t VK_RWIN = 0x5C;
constexpr uint32_t VK_APPS = 0x5D;
constexpr uint32_t VK_SLEEP = 0x5F;
// Sent while Num Lock is on; otherwise the same keys arrive as VK_HOME, VK_UP and so on. The digit
// is the code minus this one: 0x67 - 0x60 is 7.
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_NUMPAD1 = 0x61;
constexpr uint32_t VK_NUMPAD2 = 0x62;
constexpr uint32_t VK_NUMPAD3 = 0x63;
constexpr uint32_t VK_NUMPAD4 = 0x64;
constexpr uint32_t VK_NUMPAD5 = 0x65;
constexpr uint32_t VK_NUMPAD6 = 0x66;
constexpr uint32_t VK_NUMPAD7 = 0x67;
constexpr uint32_t VK_NUMPAD8 = 0x68;
constexpr uint32_t VK_NUMPAD9 = 0x69;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SEPARATOR = 0x6C;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70; // VK_F1 + n - 1 up to VK_F24
// 0x70 + 10 - 1. Windows reports this key through WM_SYSKEYDOWN even without Alt.
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_F24 = 0x87;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;
// Key messages on Windows carry the neutral VK_SHIFT, VK_CONTROL and VK_MENU. The sided codes
// serve when key states are queried, or when a handler works out the side from the scan code or
// the extended bit.
constexpr uint32_t VK_LSHIFT = 0xA0;
constexpr uint32_t VK_RSHIFT = 0xA1;
constexpr uint32_t VK_LCONTROL = 0xA2;
constexpr uint32_t VK_RCONTROL = 0xA3;
constexpr uint32_t VK_LMENU = 0xA4;
constexpr uint32_t VK_RMENU = 0xA5;
constexpr uint32_t VK_BROWSER_BACK = 0xA6;
constexpr uint32_t VK_BROWSER_FORWARD = 0xA7;
constexpr uint32_t VK_BROWSER_REFRESH = 0xA8;
constexpr uint32_t VK_BROWSER_STOP = 0xA9;
constexpr uint32_t VK_BROWSER_SEARCH = 0xAA;
constexpr uint32_t VK_BROWSER_FAVORITES = 0xAB;
constexpr uint32_t VK_BROWSER_HOME = 0xAC;
constexpr uint32_t VK_VOLUME_MUTE = 0xAD;
constexpr uint32_t VK_VOLUME_DOWN = 0xAE;
constexpr uint32_t VK_VOLUME_UP = 0xAF;
constexpr uint32_t VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr uint32_t VK_MEDIA_PREV_TRACK = 0xB1;
constexpr uint32_t VK_MEDIA_STOP = 0xB2;
constexpr uint32_t VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr uint32_t VK_LAUNCH_MAIL = 0xB4;
constexpr uint32_t VK_LAUNCH_MEDIA_SELECT = 0xB5;
constexpr uint32_t VK_LAUNCH_APP1 = 0xB6;
constexpr uint32_t VK_LAUNCH_APP2 = 0xB7;
constexpr uint32_t VK_OEM_1 = 0xBA;      // ';:' on a US keyboard
// This and the next three name the same character on every layout, while the numbered OEM codes
// change their character with the layout.
constexpr uint32_t VK_OEM_PLUS = 0xBB;
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;      // '/?'
constexpr uint32_t VK_OEM_3 = 0xC0;      // '`~'
constexpr uint32_t VK_OEM_4 = 0xDB;      // '[{'
constexpr uint32_t VK_OEM_5 = 0xDC;      // '\|'
constexpr uint32_t VK_OEM_6 = 0xDD;      // ']}'
constexpr uint32_t VK_OEM_7 = 0xDE;      // quote
constexpr uint32_t VK_OEM_8 = 0xDF;
constexpr uint32_t VK_OEM_102 = 0xE2;    // the extra key left of Z on European keyboards

// DirectInput 8 keyboard codes: the offset of a key in the 256-byte keyboard
// state, which is its set-1 scan code (0x80 added for extended keys).
constexpr uint8_t DIK_ESCAPE = 0x01;
// Digits 1 to 9 are the digit plus one, but 0 comes after 9 at 0x0B, so it needs its own case when
// converting.
constexpr uint8_t DIK_1 = 0x02;
constexpr uint8_t DIK_2 = 0x03;
constexpr uint8_t DIK_3 = 0x04;
constexpr uint8_t DIK_4 = 0x05;
constexpr uint8_t DIK_5 = 0x06;
constexpr uint8_t DIK_6 = 0x07;
constexpr uint8_t DIK_7 = 0x08;
constexpr uint8_t DIK_8 = 0x09;
constexpr uint8_t DIK_9 = 0x0A;
constexpr uint8_t DIK_0 = 0x0B;
constexpr uint8_t DIK_MINUS = 0x0C;
constexpr uint8_t DIK_EQUALS = 0x0D;
constexpr uint8_t DIK_BACK = 0x0E;
constexpr uint8_t DIK_TAB = 0x0F;
// Letters follow the rows of a US keyboard, not the alphabet, so neither a range from DIK_A to
// DIK_Z nor arithmetic on letters works. A code names a position: on a French layout this key
// types A.
constexpr uint8_t DIK_Q = 0x10;
constexpr uint8_t DIK_W = 0x11;
constexpr uint8_t DIK_E = 0x12;
constexpr uint8_t DIK_R = 0x13;
constexpr uint8_t DIK_T = 0x14;
constexpr uint8_t DIK_Y = 0x15;
constexpr uint8_t DIK_U = 0x16;
constexpr uint8_t DIK_I = 0x17;
constexpr uint8_t DIK_O = 0x18;
constexpr uint8_t DIK_P = 0x19;
constexpr uint8_t DIK_LBRACKET = 0x1A;
constexpr uint8_t DIK_RBRACKET = 0x1B;
constexpr uint8_t DIK_RETURN = 0x1C;
constexpr uint8_t DIK_LCONTROL = 0x1D;
constexpr uint8_t DIK_A = 0x1E;
constexpr uint8_t DIK_S = 0x1F;
constexpr uint8_t DIK_D = 0x20;
constexpr uint8_t DIK_F = 0x21;
constexpr uint8_t DIK_G = 0x22;
constexpr uint8_t DIK_H = 0x23;
constexpr uint8_t DIK_J = 0x24;
constexpr uint8_t DIK_K = 0x25;
constexpr uint8_t DIK_L = 0x26;
constexpr uint8_t DIK_SEMICOLON = 0x27;
constexpr uint8_t DIK_APOSTROPHE = 0x28;
constexpr uint8_t DIK_GRAVE = 0x29;
constexpr uint8_t DIK_LSHIFT = 0x2A;
constexpr uint8_t DIK_BACKSLASH = 0x2B;
constexpr uint8_t DIK_Z = 0x2C;
constexpr uint8_t DIK_X = 0x2D;
constexpr uint8_t DIK_C = 0x2E;
constexpr uint8_t DIK_V = 0x2F;
constexpr uint8_t DIK_B = 0x30;
constexpr uint8_t DIK_N = 0x31;
constexpr uint8_t DIK_M = 0x32;
constexpr uint8_t DIK_COMMA = 0x33;
constexpr uint8_t DIK_PERIOD = 0x34;
constexpr uint8_t DIK_SLASH = 0x35;
constexpr uint8_t DIK_RSHIFT = 0x36;
constexpr uint8_t DIK_MULTIPLY = 0x37;
constexpr uint8_t DIK_LMENU = 0x38;
constexpr uint8_t DIK_SPACE = 0x39;
constexpr uint8_t DIK_CAPITAL = 0x3A;
constexpr uint8_t DIK_F1 = 0x3B;
constexpr uint8_t DIK_F2 = 0x3C;
constexpr uint8_t DIK_F3 = 0x3D;
constexpr uint8_t DIK_F4 = 0x3E;
constexpr uint8_t DIK_F5 = 0x3F;
constexpr uint8_t DIK_F6 = 0x40;
constexpr uint8_t DIK_F7 = 0x41;
constexpr uint8_t DIK_F8 = 0x42;
constexpr uint8_t DIK_F9 = 0x43;
constexpr uint8_t DIK_F10 = 0x44;
constexpr uint8_t DIK_NUMLOCK = 0x45;
constexpr uint8_t DIK_SCROLL = 0x46;
// Keypad digits run in rows from the top, with minus and plus between them, so a digit cannot be
// found by subtraction as with VK_NUMPAD0.
constexpr uint8_t DIK_NUMPAD7 = 0x47;
constexpr uint8_t DIK_NUMPAD8 = 0x48;
constexpr uint8_t DIK_NUMPAD9 = 0x49;
constexpr uint8_t DIK_SUBTRACT = 0x4A;
constexpr uint8_t DIK_NUMPAD4 = 0x4B;
constexpr uint8_t DIK_NUMPAD5 = 0x4C;
constexpr uint8_t DIK_NUMPAD6 = 0x4D;
constexpr uint8_t DIK_ADD = 0x4E;
constexpr uint8_t DIK_NUMPAD1 = 0x4F;
constexpr uint8_t DIK_NUMPAD2 = 0x50;
constexpr uint8_t DIK_NUMPAD3 = 0x51;
constexpr uint8_t DIK_NUMPAD0 = 0x52;
constexpr uint8_t DIK_DECIMAL = 0x53;
constexpr uint8_t DIK_OEM_102 = 0x56;
// Breaks the run of function keys: DIK_F1 + n - 1 holds up to F10 at 0x44, while F11 and F12 sit
// here.
constexpr uint8_t DIK_F11 = 0x57;
constexpr uint8_t DIK_F12 = 0x58;
constexpr uint8_t DIK_F13 = 0x64;
constexpr uint8_t DIK_F14 = 0x65;
constexpr uint8_t DIK_F15 = 0x66;
// Found on Japanese keyboards, as are the convert, no-convert and yen keys below; the two ABNT
// codes belong to Brazilian ones.
constexpr uint8_t DIK_KANA = 0x70;
constexpr uint8_t DIK_ABNT_C1 = 0x73;
constexpr uint8_t DIK_CONVERT = 0x79;
constexpr uint8_t DIK_NOCONVERT = 0x7B;
constexpr uint8_t DIK_YEN = 0x7D;
constexpr uint8_t DIK_ABNT_C2 = 0x7E;
constexpr uint8_t DIK_NUMPADEQUALS = 0x8D;
constexpr uint8_t DIK_PREVTRACK = 0x90;
constexpr uint8_t DIK_AT = 0x91;
constexpr uint8_t DIK_COLON = 0x92;
constexpr uint8_t DIK_UNDERLINE = 0x93;
constexpr uint8_t DIK_KANJI = 0x94;
constexpr uint8_t DIK_STOP = 0x95;
constexpr uint8_t DIK_AX = 0x96;
constexpr uint8_t DIK_UNLABELED = 0x97;
constexpr uint8_t DIK_NEXTTRACK = 0x99;
// The main Enter key's 0x1C with 0x80 added. The right Control, keypad slash and right Alt follow
// from their counterparts in the same way.
constexpr uint8_t DIK_NUMPADENTER = 0x9C;
constexpr uint8_t DIK_RCONTROL = 0x9D;
constexpr uint8_t DIK_MUTE = 0xA0;
constexpr uint8_t DIK_CALCULATOR = 0xA1;
constexpr uint8_t DIK_PLAYPAUSE = 0xA2;
// The media key; DIK_STOP is a different one.
constexpr uint8_t DIK_MEDIASTOP = 0xA4;
constexpr uint8_t DIK_VOLUMEDOWN = 0xAE;
constexpr uint8_t DIK_VOLUMEUP = 0xB0;
constexpr uint8_t DIK_WEBHOME = 0xB2;
constexpr uint8_t DIK_NUMPADCOMMA = 0xB3;
constexpr uint8_t DIK_DIVIDE = 0xB5;
constexpr uint8_t DIK_SYSRQ = 0xB7;
constexpr uint8_t DIK_RMENU = 0xB8;
// DIK_NUMLOCK plus 0x80, although in key messages it is Num Lock that has the extended bit and
// Pause that lacks it. A conversion from lParam has to swap these two.
constexpr uint8_t DIK_PAUSE = 0xC5;
// Shares its scan code with keypad 7: 0x47 + 0x80. The other navigation keys pair with keypad
// digits likewise, so losing the extended bit turns an arrow into a digit.
constexpr uint8_t DIK_HOME = 0xC7;
constexpr uint8_t DIK_UP = 0xC8;
constexpr uint8_t DIK_PRIOR = 0xC9;
constexpr uint8_t DIK_LEFT = 0xCB;
constexpr uint8_t DIK_RIGHT = 0xCD;
constexpr uint8_t DIK_END = 0xCF;
constexpr uint8_t DIK_DOWN = 0xD0;
constexpr uint8_t DIK_NEXT = 0xD1;
constexpr uint8_t DIK_INSERT = 0xD2;
constexpr uint8_t DIK_DELETE = 0xD3;
constexpr uint8_t DIK_LWIN = 0xDB;
constexpr uint8_t DIK_RWIN = 0xDC;
constexpr uint8_t DIK_APPS = 0xDD;
constexpr uint8_t DIK_POWER = 0xDE;
constexpr uint8_t DIK_SLEEP = 0xDF;
constexpr uint8_t DIK_WAKE = 0xE3;
constexpr uint8_t DIK_WEBSEARCH = 0xE5;
constexpr uint8_t DIK_WEBFAVORITES = 0xE6;
constexpr uint8_t DIK_WEBREFRESH = 0xE7;
constexpr uint8_t DIK_WEBSTOP = 0xE8;
constexpr uint8_t DIK_WEBFORWARD = 0xE9;
constexpr uint8_t DIK_WEBBACK = 0xEA;
constexpr uint8_t DIK_MYCOMPUTER = 0xEB;
constexpr uint8_t DIK_MAIL = 0xEC;
constexpr uint8_t DIK_MEDIASELECT = 0xED;
// Alternate names.
constexpr uint8_t DIK_BACKSPACE = DIK_BACK;
// The alternate names have the values of the originals, so a switch or lookup table may use one
// name of each pair.
constexpr uint8_t DIK_NUMPADSTAR = DIK_MULTIPLY;
constexpr uint8_t DIK_LALT = DIK_LMENU;
constexpr uint8_t DIK_CAPSLOCK = DIK_CAPITAL;
constexpr uint8_t DIK_NUMPADMINUS = DIK_SUBTRACT;
constexpr uint8_t DIK_NUMPADPLUS = DIK_ADD;
constexpr uint8_t DIK_NUMPADPERIOD = DIK_DECIMAL;
constexpr uint8_t DIK_NUMPADSLASH = DIK_DIVIDE;
constexpr uint8_t DIK_RALT = DIK_RMENU;
constexpr uint8_t DIK_UPARROW = DIK_UP;
constexpr uint8_t DIK_PGUP = DIK_PRIOR;
constexpr uint8_t DIK_LEFTARROW = DIK_LEFT;
constexpr uint8_t DIK_RIGHTARROW = DIK_RIGHT;
constexpr uint8_t DIK_DOWNARROW = DIK_DOWN;
constexpr uint8_t DIK_PGDN = DIK_NEXT;
// One code for two keys: previous track, and the circumflex key of Japanese keyboards. The code
// alone cannot tell which was pressed.
constexpr uint8_t DIK_CIRCUMFLEX = DIK_PREVTRACK;

// Packing helpers of message parameters.
constexpr uint32_t MakeLong(uint32_t low, uint32_t high) { return (low & 0xFFFFu) | ((high & 0xFFFFu) << 16); }
// The result is unsigned. A coordinate of -5 is packed as 0xFFFB and comes back as 65531, so
// positions that may be negative need a cast to int16_t.
constexpr uint32_t LowWord(uint32_t value) { return value & 0xFFFFu; }
// Undoes the upper half of MakeLong: 640 and 480 pack to 0x01E00280, and this returns 480. A wheel
// notch toward the user, -120, reads as 65416 until cast to int16_t.
constexpr uint32_t HighWord(uint32_t value) { return (value >> 16) & 0xFFFFu; }

} // namespace WIN
