/*
 * Owns one Direct3D helper-library font and draws single lines of text with it. The constructor
 * creates the font, its reset handler and the cached character sizes; if creation fails, the
 * pointer stays null and drawing does nothing.
 */
#include "library/dev/src/dpy/D3D9HardwareFont.h"

#include "platform/d3d9/D3DXFont.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"

namespace DPY {

D3D9HardwareFont::D3D9HardwareFont(const std::string& name) : HardwareFont(name)
{
    const int32_t result = D3D9::D3DXCreateFontA(D3D9DeviceHandler::GetDevice(), 15, 0, 700, 0, false, 0, 0, 0, 0,
                                                 name.c_str(), &font);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        font = nullptr;
        return;
    }
    resetHandler = std::make_unique<DeviceResetHandler<D3D9HardwareFont>>(this, &D3D9HardwareFont::OnLostDevice,
                                                                          &D3D9HardwareFont::OnResetDevice);
    D3D9::TextMetrics metrics;
    if (font->GetTextMetricsA(&metrics)) {
        averageCharacterWidth = metrics.tmAveCharWidth;
        characterHeight = metrics.tmHeight;
    }
}

D3D9HardwareFont::~D3D9HardwareFont()
{
    // The handler goes first, so no device callback can reach a font that has been released.
    resetHandler.reset();
    if (font)
        font->Release();
}

void D3D9HardwareFont::DrawText(float x, float y, const std::string& text)
{
    if (!font)
        return;
    D3D9::Rect rect;
    rect.left = static_cast<int32_t>(x);
    rect.top = static_cast<int32_t>(y);
    // The width is an estimate: 5 characters averaging 7 pixels from x = 10 give a right edge of
    // 45. NOCLIP still draws wider text in full, and -1 makes the call read up to the terminating
    // zero.
    rect.right = static_cast<int32_t>(x + float(text.size()) * float(averageCharacterWidth));
    rect.bottom = static_cast<int32_t>(y + float(characterHeight));
    font->DrawTextA(nullptr, text.c_str(), -1, &rect, D3D9::DrawTextFormat::NOCLIP, 0xFF000000u);
}

void D3D9HardwareFont::OnLostDevice()
{
    if (font)
        font->OnLostDevice();
}

void D3D9HardwareFont::OnResetDevice()
{
    if (font)
        font->OnResetDevice();
}

} // namespace DPY
