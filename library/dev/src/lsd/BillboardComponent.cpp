/*
 * Gives an element up to three billboards: a name with further lines, a chat balloon and an icon.
 * The setters keep the text state here and copy it into the renderer's billboards, which are made
 * on demand. OnRendered passes the existing ones to the render engine with the element's local
 * matrix, while Compute only runs down the balloon's time. The balloon and the icon are placed
 * from the name's offset and height, so code that moves the name calls PlaceName before PlaceIcon.
 * Scripts reach the setters through the Lua handlers at the end, whose arguments start at stack
 * index 2.
 */
#include "library/dev/src/lsd/BillboardComponent.h"

#include <algorithm>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/TextBlock.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/renderer/TextBillboard.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Unicode.h"

namespace LSD {

namespace {

const char* const kBillboardFont = "FontNPC";
const char* const kChatBalloonTexture = "ChatBalloon";
constexpr float kNameHeightAboveTop = 30.0f;
constexpr float kChatBalloonScale = 0.75f;
// Where the icon goes without a name billboard.
constexpr float kIconHeightWithoutName = 5.0f;

// The length is taken along so that zero bytes inside the text survive. The text is copied because
// Lua's pointer is only good while the value stays on the stack. Numbers are accepted and
// converted; other types raise a Lua error.
std::string CheckedText(lua_State* L, int index)
{
    size_t length = 0;
    const char* const text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
}

float CheckedNumber(lua_State* L, int index)
{
    return static_cast<float>(luaL_checknumber(L, index));
}

} // namespace

BillboardComponent::BillboardComponent() : ElementComponent(0)
{
    // Compute only counts a chat balloon down.
    SetWantsCompute(false);
}

// Each billboard goes through DropBillboard rather than being left to its unique_ptr, so that the
// engine lets go of it first.
BillboardComponent::~BillboardComponent()
{
    DropBillboard(nameBillboard);
    DropBillboard(chatBalloon);
    DropBillboard(playerIcon);
    realName.clear();
}

// The engine is given raw pointers by ShowOnFrame, so it has to remove the billboard before the
// memory is freed. An empty pointer is ignored, which lets callers drop without checking.
void BillboardComponent::DropBillboard(std::unique_ptr<Renderer::TextBillboard>& billboard)
{
    if (!billboard)
        return;
    if (Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine)
        engine->RemoveTextBillboard(billboard.get());
    billboard.reset();
}

const std::string& BillboardComponent::GetName() const
{
    static const std::string name = "Billboard";
    return name;
}

// The text of the first line, which can differ from realName. The reference points into lines and
// goes stale when they change.
const std::string& BillboardComponent::GetText() const
{
    static const std::string none;
    return lines.empty() ? none : lines[0].text;
}

// An offset from the element, not a world position: the top of the bounding box plus the margin,
// less the element's own height in the world. With a top of 180 and the element at 100, y is 180 +
// 30 - 100 = 110.
SPM::V3d BillboardComponent::GetDefaultNamePosition() const
{
    if (!element)
        return SPM::V3d(0.0f, kNameHeightAboveTop, 0.0f);
    SPM::V3d min, max;
    element->GetVolume().GetAABB(min, max);
    const float y = element->GetWorldPosition().y;
    return SPM::V3d(0.0f, max.y + kNameHeightAboveTop - y, 0.0f);
}

// Setters call this first, so they can use nameBillboard without a check. Only the first call
// makes the billboard; later ones return at once and leave font, colour and lines alone.
void BillboardComponent::EnsureName()
{
    if (nameBillboard)
        return;
    nameBillboard.reset(new Renderer::TextBillboard);
    nameBillboard->SetFont(kBillboardFont);
    nameBillboard->SetColor(nameColour);
    // lines is still empty at this point, as the methods here that change it either come through
    // EnsureName first or return when there is no billboard.
    if (!realName.empty())
        lines.push_back(Line{realName, 1.0f, nameColour});
    SyncNameLines();
}

// lines is the master copy. The billboard's own lines are rebuilt from it in full, then laid out,
// so a change to a Line shows only after this call.
void BillboardComponent::SyncNameLines()
{
    if (!nameBillboard)
        return;
    nameBillboard->ClearLines();
    for (const Line& line : lines)
        nameBillboard->AddLine(line.text, line.scale, line.colour);
    nameBillboard->Layout();
}

// An offset chosen by the caller is kept: the default position is applied only while customOffset
// is false.
void BillboardComponent::PlaceName()
{
    if (nameBillboard && !customOffset) {
        nameOffset = GetDefaultNamePosition();
        nameBillboard->SetOffset(nameOffset);
    }
}

void BillboardComponent::PlaceIcon()
{
    if (!playerIcon)
        return;
    // With a name the icon starts from the name's offset, custom or not; otherwise from the
    // default position.
    const SPM::V3d base = nameBillboard ? nameOffset : GetDefaultNamePosition();
    const float h = nameBillboard ? nameBillboard->GetBlockHeight() : kIconHeightWithoutName;
    iconOffset = base + SPM::V3d(0.0f, h, 0.0f);
    playerIcon->SetOffset(iconOffset);
    // The screen offset adds half the scaled icon height, so the icon clears the name. With a name
    // block of 20 and an icon of 40 at scale 1, it is 20 + 40 * 1 * 0.5 = 40.
    playerIcon->SetScreenOffset(0.0f, h + playerIcon->GetBlockHeight() * iconScale * 0.5f);
}

void BillboardComponent::SetRealName(const std::string& text)
{
    realName = text;
    // Has to be noted before EnsureName, which makes the billboard, just as realName has to be set
    // before it, since the first line is taken from there.
    const bool created = !nameBillboard;
    EnsureName();
    // A billboard made just now already has its first line, unless the text is empty, in which
    // case an empty line is added. On an older billboard only the first line is replaced and the
    // others stay.
    if (!created || lines.empty()) {
        if (lines.empty())
            lines.push_back(Line{text, 1.0f, nameColour});
        else
            lines[0].text = text;
    }
    SyncNameLines();
    PlaceName();
    PlaceIcon();
}

// nameEnabled decides only whether OnRendered shows the name; the balloon and the icon do not
// depend on it.
void BillboardComponent::EnableRenderName()
{
    nameEnabled = true;
    EnsureName();
    PlaceName();
    PlaceIcon();
}

// The billboard is hidden, not dropped, so lines, font and colour are there when the name is
// enabled again. The icon keeps its place above the hidden name.
void BillboardComponent::DisableRenderName()
{
    nameEnabled = false;
    PlaceName();
    PlaceIcon();
}

void BillboardComponent::SetNameScale(float scale)
{
    EnsureName();
    // Zero, negative and NaN scales fail the first test and are ignored, as is the scale already
    // in use.
    if (scale > 0.0f && scale != nameScale) {
        nameScale = scale;
        nameBillboard->SetScale(scale);
    }
}

void BillboardComponent::SetNamePositionOffset(const SPM::V3d& offset)
{
    EnsureName();
    nameOffset = offset;
    nameBillboard->SetOffset(offset);
    // A non-zero offset stops PlaceName and OnRendered from putting the default back. A zero
    // offset is applied too, but does not by itself claim the position.
    if (!offset.IsZero())
        customOffset = true;
}

// Recolours every existing line and sets the colour for lines added later. A chat balloon already
// shown keeps its colour; the next one takes the new one.
void BillboardComponent::SetNameColor(uint32_t argb)
{
    EnsureName();
    nameColour = argb;
    for (Line& line : lines)
        line.colour = argb;
    nameBillboard->SetColor(argb);
    SyncNameLines();
}

void BillboardComponent::SetNameFont(const std::string& font)
{
    EnsureName();
    nameBillboard->SetFont(font);
    nameBillboard->Layout();
}

void BillboardComponent::AddNameLine(const std::string& text, float scale)
{
    EnsureName();
    lines.push_back(Line{text, scale, nameColour});
    SyncNameLines();
}

// Takes off the last line, which is the name itself when no other is left. The placement follows,
// as the icon sits above the block's height.
void BillboardComponent::RemoveNameLine()
{
    if (!nameBillboard)
        return;
    if (!lines.empty())
        lines.pop_back();
    SyncNameLines();
    PlaceName();
    PlaceIcon();
}

// realName is not cleared: GetRealName still returns it while GetText gives an empty text. The
// next SetRealName adds a first line again.
void BillboardComponent::ClearNameLines()
{
    if (!nameBillboard)
        return;
    lines.clear();
    SyncNameLines();
    PlaceName();
    PlaceIcon();
}

void BillboardComponent::SetNameLineText(std::size_t index, const std::string& text)
{
    EnsureName();
    if (index >= lines.size()) {
        // The render engine reports the index.
        nameBillboard->SetLineText(uint32_t(index), text);
        return;
    }
    lines[index].text = text;
    SyncNameLines();
}

void BillboardComponent::SetNameLineScale(std::size_t index, float scale)
{
    EnsureName();
    // Unlike SetNameLineText, an index past the end is silently ignored, as are scales that are
    // not above 0 or are unchanged.
    if (index < lines.size() && scale > 0.0f && scale != lines[index].scale) {
        lines[index].scale = scale;
        SyncNameLines();
    }
}

void BillboardComponent::SetNameLinesSpacing(float spacing)
{
    EnsureName();
    // 0 is a valid spacing; negative values and NaN are ignored.
    if (spacing >= 0.0f && spacing != nameSpacing) {
        nameSpacing = spacing;
        nameBillboard->SetLinesSpacing(spacing);
        nameBillboard->Layout();
    }
}

// Only remembers the texture and its cell size. An image already shown stays as it is until
// SetImageAfterFirstLine is called again.
void BillboardComponent::SetImageAfterFirstLineTexture(const std::string& texture, uint8_t cellWidth,
                                                       uint8_t cellHeight)
{
    lineImageTexture = texture;
    lineImageCellWidth = cellWidth;
    lineImageCellHeight = cellHeight;
}

// Turns a cell number, counted from 0 along the rows, into texture coordinates from 0 to 1. In a
// 256 by 64 texture with 32 by 32 cells there are 8 columns, so cell 10 is column 2 of row 1: a is
// (0.25, 0.5) and b is (0.375, 1).
bool BillboardComponent::GetLineImageCell(uint16_t cell, uint8_t cellWidth, uint8_t cellHeight, unsigned width,
                                          unsigned height, SPM::V2d& a, SPM::V2d& b)
{
    // No whole cell: no image rather than a division by zero.
    if (cellWidth == 0 || width == 0 || height == 0)
        return false;
    const unsigned columns = width / cellWidth;
    // A cell wider than the texture gives no column, and the remainder below would divide by zero.
    if (columns == 0)
        return false;
    const unsigned x = cellWidth * (cell % columns);
    const unsigned row = cell / columns;
    a = SPM::V2d(float(x) / float(width), float(row * cellHeight) / float(height));
    b = SPM::V2d(a.x + 1.0f / float(columns), a.y + float(cellHeight) / float(height));
    return true;
}

void BillboardComponent::SetImageAfterFirstLine(uint16_t cell)
{
    if (!nameBillboard)
        return;
    GUI::Texture* const texture = GUI::GetTexture(lineImageTexture);
    SPM::V2d a, b;
    // The null test comes first, as the sizes are read from the texture. On failure the previous
    // image is removed rather than left showing the wrong cell.
    if (!texture ||
        !GetLineImageCell(cell, lineImageCellWidth, lineImageCellHeight, texture->GetWidth(), texture->GetHeight(), a, b)) {
        RemoveImageAfterFirstLine();
        return;
    }
    nameBillboard->SetImageAfterFirstLine(texture->GetDpyTexture(), a, b);
    nameBillboard->Layout();
}

void BillboardComponent::RemoveImageAfterFirstLine()
{
    if (!nameBillboard)
        return;
    nameBillboard->SetImageAfterFirstLine(nullptr, SPM::V2d(), SPM::V2d());
    nameBillboard->Layout();
}

// Replaces any current balloon, so its time starts anew. A text with fewer bytes than maxLength
// becomes one line; a longer one is wrapped into at most maxLines lines.
void BillboardComponent::SetChatBalloonText(const std::string& text, uint32_t maxLength, uint32_t maxLines)
{
    DropBillboard(chatBalloon);
    chatBalloon.reset(new Renderer::TextBillboard);
    // Compute is switched off while there is no balloon to count down; without this call the
    // balloon would never expire.
    SetWantsCompute(true);
    balloonLines.clear();
    chatBalloon->SetFont(kBillboardFont);
    if (GUI::Texture* const frame = GUI::GetTexture(kChatBalloonTexture))
        chatBalloon->SetFrameTexture(frame->GetDpyTexture());
    chatBalloon->SetFrameShown(true);
    // The balloon goes above the name block. The position is taken once, here: later changes to
    // the name do not move a balloon already shown.
    if (nameBillboard) {
        const float h = nameBillboard->GetBlockHeight();
        chatBalloon->SetOffset(nameOffset + SPM::V3d(0.0f, h, 0.0f));
        chatBalloon->SetScreenOffset(0.0f, h);
    } else {
        chatBalloon->SetOffset(GetDefaultNamePosition());
    }
    GUI::AbstractFont* const font = chatBalloon->GetFont();
    // Without a font nothing can be measured, so the text goes in as one line whatever its length.
    if (text.size() < maxLength || !font) {
        balloonLines.push_back(text);
    } else {
        std::u16string wide;
        SYS::Unicode::Utf8OrLatin1ToWide(text, wide);
        // The limits as the text allows them.
        const std::size_t length = std::min<std::size_t>(maxLength, wide.size());
        // A limit of 0 is raised to 1, because the test in the loop compares with at least 1 and
        // would otherwise never stop it.
        const uint32_t lineLimit = std::max<uint32_t>(maxLines, 1);
        // maxLength sets a width, that of the text's first characters, and not a count per line.
        // The byte size tested above can exceed the character count: 12 bytes holding 6 two-byte
        // characters with maxLength 10 are measured over 6, not past the end of wide.
        const uint32_t width = GUI::AbstractFont::GetTextWidth(wide.data(), wide.data() + length, *font);
        GUI::TextBlock block;
        block.SetWrappedText(wide, *font, width);
        for (const GUI::TextLine& line : block.GetLines()) {
            const std::string shown = SYS::Unicode::ToUtf8(line.text.substr(0, GUI::GetLengthWithoutLineFeed(line)));
            // The line that reaches the limit gets the dots and ends the loop. With a limit of 2,
            // the first line is added as it is and the second with "...".
            if (balloonLines.size() + 1 == lineLimit) {
                balloonLines.push_back(shown + "...");
                break;
            }
            balloonLines.push_back(shown);
        }
    }
    for (const std::string& line : balloonLines)
        chatBalloon->AddLine(line, 1.0f, nameColour);
    chatBalloon->SetScale(kChatBalloonScale);
    chatBalloon->SetDisplayTime(kChatBalloonLifetimeMs);
    chatBalloon->Layout();
}

// The texture is a grid with the same number of cells both ways. With 4 cells a side, cell 6 is
// row 1, column 2: a is (0.5, 0.25) and b is (0.75, 0.5). A grid of 0 is refused before the
// division.
bool BillboardComponent::GetIconCell(uint16_t cell, uint8_t cells, SPM::V2d& a, SPM::V2d& b)
{
    if (cells == 0)
        return false;
    const float n = float(cells);
    const unsigned row = cell / cells;
    const unsigned column = cell % cells;
    a = SPM::V2d(float(column) / n, float(row) / n);
    b = SPM::V2d(float(column + 1) / n, float(row + 1) / n);
    return true;
}

// An existing icon is reused and only its picture changes. If the texture or the grid is missing,
// the frame is hidden but the billboard stays.
void BillboardComponent::AddPlayerIcon(uint16_t cell)
{
    if (!playerIcon)
        playerIcon.reset(new Renderer::TextBillboard);
    SPM::V2d a, b;
    GUI::Texture* const texture = GUI::GetTexture(playerIconTexture);
    if (texture && GetIconCell(cell, playerIconCells, a, b)) {
        playerIcon->SetFrameTexture(texture->GetDpyTexture());
        playerIcon->SetFrameRectangle(a, b);
        playerIcon->SetPlainFrame(false);
        playerIcon->SetFrameShown(true);
    } else {
        playerIcon->SetFrameShown(false);
    }
    // Layout comes before PlaceIcon, which reads the icon's block height.
    playerIcon->Layout();
    PlaceIcon();
}

void BillboardComponent::RemovePlayerIcon()
{
    DropBillboard(playerIcon);
}

// Takes effect at the next AddPlayerIcon; an icon already shown keeps its picture.
void BillboardComponent::SetPlayerIconTexture(const std::string& texture, uint8_t cells)
{
    playerIconTexture = texture;
    playerIconCells = cells;
}

void BillboardComponent::SetPlayerIconScale(float scale)
{
    // Does nothing without an icon, so a script has to add the icon before scaling it.
    if (playerIcon && scale > 0.0f && scale != iconScale) {
        iconScale = scale;
        playerIcon->SetScale(scale);
    }
}

void BillboardComponent::Compute()
{
    if (!chatBalloon || !element)
        return;
    GameComputationsInterface* const computations = element->GetComputations();
    // Without computations no time passes and the balloon stays.
    const uint32_t elapsed = computations ? computations->GetGameDeltaTime() : 0u;
    if (!chatBalloon->CountDown(int32_t(elapsed))) {
        DropBillboard(chatBalloon);
        balloonLines.clear();
        // The balloon has run out, so Compute is switched off until SetChatBalloonText asks for it
        // again.
        SetWantsCompute(false);
    }
}

// The caller must have checked element. The matrix is set anew at each call, so the billboard
// follows the element.
void BillboardComponent::ShowOnFrame(Renderer::TextBillboard& billboard)
{
    billboard.SetMatrix(element->GetTransform().GetLocalMatrix());
    if (Renderer::RenderEngine* const engine = GetElementEngineServices().renderEngine)
        engine->AddTextBillboard(&billboard);
}

void BillboardComponent::OnRendered(Renderer::RenderLists*)
{
    if (!element)
        return;
    const Parameters* const parameters = element->GetParameters();
    // Either parameter hides all three billboards; an element without parameters shows them.
    if (parameters &&
        (!parameters->IsTrue(Parameters::RenderInterface) || parameters->IsTrue(Parameters::HideBillboards)))
        return;
    const AbstractModel* const model = element->GetModel();
    // The default position comes from the element's volume, so it is taken again once the model is
    // ready and no longer loading. Clearing needsPlacement keeps this from running on every frame.
    if (needsPlacement && !customOffset && model && model->IsReady() && !model->IsStillLoading()) {
        if (nameBillboard) {
            nameOffset = GetDefaultNamePosition();
            nameBillboard->SetOffset(nameOffset);
        }
        needsPlacement = false;
    }
    if (nameEnabled && nameBillboard)
        ShowOnFrame(*nameBillboard);
    if (chatBalloon)
        ShowOnFrame(*chatBalloon);
    if (playerIcon)
        ShowOnFrame(*playerIcon);
}

// Each function is registered with this component, which its handler receives as self. A handler
// returns the number of results it pushed: 1 for GetRealName, 0 for the others.
void BillboardComponent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("GetRealName", this, &BillboardComponent::LuaGetRealName);
    table.RegisterObjectFunctor("SetRealName", this, &BillboardComponent::LuaSetRealName);
    table.RegisterObjectFunctor("EnableRenderName", this, &BillboardComponent::LuaEnableRenderName);
    table.RegisterObjectFunctor("DisableRenderName", this, &BillboardComponent::LuaDisableRenderName);
    table.RegisterObjectFunctor("SetNameScale", this, &BillboardComponent::LuaSetNameScale);
    table.RegisterObjectFunctor("SetNamePositionOffset", this, &BillboardComponent::LuaSetNamePositionOffset);
    table.RegisterObjectFunctor("SetNameColor", this, &BillboardComponent::LuaSetNameColor);
    table.RegisterObjectFunctor("SetNameFont", this, &BillboardComponent::LuaSetNameFont);
    table.RegisterObjectFunctor("AddNameLine", this, &BillboardComponent::LuaAddNameLine);
    table.RegisterObjectFunctor("RemoveNameLine", this, &BillboardComponent::LuaRemoveNameLine);
    table.RegisterObjectFunctor("ClearNameLines", this, &BillboardComponent::LuaClearNameLines);
    table.RegisterObjectFunctor("SetNameLineText", this, &BillboardComponent::LuaSetNameLineText);
    table.RegisterObjectFunctor("SetNameLineScale", this, &BillboardComponent::LuaSetNameLineScale);
    table.RegisterObjectFunctor("SetNameLinesSpacing", this, &BillboardComponent::LuaSetNameLinesSpacing);
    table.RegisterObjectFunctor("SetImageAfterFirstLineTexture", this,
                                &BillboardComponent::LuaSetImageAfterFirstLineTexture);
    table.RegisterObjectFunctor("SetImageAfterFirstLine", this, &BillboardComponent::LuaSetImageAfterFirstLine);
    table.RegisterObjectFunctor("RemoveImageAfterFirstLine", this, &BillboardComponent::LuaRemoveImageAfterFirstLine);
    table.RegisterObjectFunctor("SetChatBalloonText", this, &BillboardComponent::LuaSetChatBalloonText);
    table.RegisterObjectFunctor("AddPlayerIcon", this, &BillboardComponent::LuaAddPlayerIcon);
    table.RegisterObjectFunctor("RemovePlayerIcon", this, &BillboardComponent::LuaRemovePlayerIcon);
    table.RegisterObjectFunctor("SetPlayerIconTexture", this, &BillboardComponent::LuaSetPlayerIconTexture);
    table.RegisterObjectFunctor("SetPlayerIconScale", this, &BillboardComponent::LuaSetPlayerIconScale);
}

int BillboardComponent::LuaGetRealName(BillboardComponent& self, lua_State* L)
{
    lua_pushlstring(L, self.realName.data(), self.realName.size());
    return 1;
}

int BillboardComponent::LuaSetRealName(BillboardComponent& self, lua_State* L)
{
    self.SetRealName(CheckedText(L, 2));
    return 0;
}

int BillboardComponent::LuaEnableRenderName(BillboardComponent& self, lua_State*)
{
    self.EnableRenderName();
    return 0;
}

int BillboardComponent::LuaDisableRenderName(BillboardComponent& self, lua_State*)
{
    self.DisableRenderName();
    return 0;
}

int BillboardComponent::LuaSetNameScale(BillboardComponent& self, lua_State* L)
{
    self.SetNameScale(CheckedNumber(L, 2));
    return 0;
}

int BillboardComponent::LuaSetNamePositionOffset(BillboardComponent& self, lua_State* L)
{
    // Anything but a table raises a Lua error here, before the vector is read from it.
    luaL_checktype(L, 2, LUA_TTABLE);
    self.SetNamePositionOffset(LUA::GetV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2)));
    return 0;
}

int BillboardComponent::LuaSetNameColor(BillboardComponent& self, lua_State* L)
{
    self.SetNameColor(::GetColorByString(CheckedText(L, 2)));
    return 0;
}

int BillboardComponent::LuaSetNameFont(BillboardComponent& self, lua_State* L)
{
    self.SetNameFont(CheckedText(L, 2));
    return 0;
}

int BillboardComponent::LuaAddNameLine(BillboardComponent& self, lua_State* L)
{
    const std::string text = CheckedText(L, 2);
    self.AddNameLine(text, CheckedNumber(L, 3));
    return 0;
}

int BillboardComponent::LuaRemoveNameLine(BillboardComponent& self, lua_State*)
{
    self.RemoveNameLine();
    return 0;
}

int BillboardComponent::LuaClearNameLines(BillboardComponent& self, lua_State*)
{
    self.ClearNameLines();
    return 0;
}

int BillboardComponent::LuaSetNameLineText(BillboardComponent& self, lua_State* L)
{
    const float index = CheckedNumber(L, 2);
    // Scripts count lines from 0. Negative numbers and NaN become 0, as converting them to size_t
    // would be undefined; 1.9 is cut to 1.
    self.SetNameLineText(index > 0.0f ? std::size_t(index) : 0u, CheckedText(L, 3));
    return 0;
}

int BillboardComponent::LuaSetNameLineScale(BillboardComponent& self, lua_State* L)
{
    const float index = CheckedNumber(L, 2);
    const float scale = CheckedNumber(L, 3);
    if (index >= 0.0f)
        self.SetNameLineScale(std::size_t(index), scale);
    return 0;
}

int BillboardComponent::LuaSetNameLinesSpacing(BillboardComponent& self, lua_State* L)
{
    self.SetNameLinesSpacing(CheckedNumber(L, 2));
    return 0;
}

int BillboardComponent::LuaSetImageAfterFirstLineTexture(BillboardComponent& self, lua_State* L)
{
    const std::string texture = CheckedText(L, 2);
    // Cell sizes have to fit in 8 bits: 300 would arrive as 44.
    const uint8_t width = uint8_t(luaL_checkinteger(L, 3));
    self.SetImageAfterFirstLineTexture(texture, width, uint8_t(luaL_checkinteger(L, 4)));
    return 0;
}

int BillboardComponent::LuaSetImageAfterFirstLine(BillboardComponent& self, lua_State* L)
{
    self.SetImageAfterFirstLine(uint16_t(luaL_checkinteger(L, 2)));
    return 0;
}

int BillboardComponent::LuaRemoveImageAfterFirstLine(BillboardComponent& self, lua_State*)
{
    self.RemoveImageAfterFirstLine();
    return 0;
}

int BillboardComponent::LuaSetChatBalloonText(BillboardComponent& self, lua_State* L)
{
    const std::string text = CheckedText(L, 2);
    const lua_Number length = luaL_checknumber(L, 3);
    const lua_Number count = luaL_checknumber(L, 4);
    // Negative limits become 0 before the unsigned conversion, and fractions are cut: 20.7 gives
    // 20. A line count of 0 then works as 1.
    self.SetChatBalloonText(text, length > 0 ? uint32_t(length) : 0u, count > 0 ? uint32_t(count) : 0u);
    return 0;
}

int BillboardComponent::LuaAddPlayerIcon(BillboardComponent& self, lua_State* L)
{
    // The cell number is kept to 16 bits and counts from 0, row by row.
    self.AddPlayerIcon(uint16_t(luaL_checkinteger(L, 2)));
    return 0;
}

int BillboardComponent::LuaRemovePlayerIcon(BillboardComponent& self, lua_State*)
{
    self.RemovePlayerIcon();
    return 0;
}

int BillboardComponent::LuaSetPlayerIconTexture(BillboardComponent& self, lua_State* L)
{
    const std::string texture = CheckedText(L, 2);
    self.SetPlayerIconTexture(texture, uint8_t(luaL_checkinteger(L, 3)));
    return 0;
}

int BillboardComponent::LuaSetPlayerIconScale(BillboardComponent& self, lua_State* L)
{
    self.SetPlayerIconScale(CheckedNumber(L, 2));
    return 0;
}

} // namespace LSD
