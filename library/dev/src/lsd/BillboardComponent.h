/*
 * Holds the lines, colours, scales and offsets of the text and pictures above an element, next to
 * the three render-engine billboards that show them. The state lives in plain members, so it can
 * be read while the billboards are null. The short forms for other components forward to the name
 * methods, so both sets of calls work on the same lines, colour, offset and enabled flag. Reset
 * only raises a flag, while RefreshPlacement places the name directly. Scripts come in through the
 * static Lua handlers, which receive the component as a reference.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;

namespace Renderer { class TextBillboard; }

namespace LSD {

// The name, the chat balloon and the player icon drawn above an element.
class BillboardComponent : public ElementComponent
{
public:
    // Scale and colour belong to the line, so lines under one name can differ. The default colour
    // is opaque white in the ARGB order that SetNameColor takes.
    struct Line
    {
        std::string text;
        float scale = 1.0f;
        uint32_t colour = 0xFFFFFFFFu;
    };

    static constexpr int32_t kChatBalloonLifetimeMs = 5000;

    // Both are defined out of line because TextBillboard is only declared here. A unique_ptr
    // cannot delete an incomplete type, so an inline body would not compile for users of this
    // header alone.
    BillboardComponent();
    ~BillboardComponent() override;

    const std::string& GetName() const override;
    void Compute() override;
    void OnRendered(Renderer::RenderLists* lists) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // Leaves the lines, colours and billboards as they are; nothing is placed at this point.
    void Reset() override { needsPlacement = true; }

    // The name billboard.
    const std::string& GetRealName() const { return realName; }
    void SetRealName(const std::string& text);
    void EnableRenderName();
    void DisableRenderName();
    // Reports the switch, not the billboard: HasNameBillboard answers separately whether the
    // object exists.
    bool IsNameEnabled() const { return nameEnabled; }
    void SetNameScale(float scale);
    // A zero vector leaves a script's placement as it was.
    void SetNamePositionOffset(const SPM::V3d& offset);
    void SetNameColor(uint32_t argb);
    uint32_t GetNameColor() const { return nameColour; }
    void SetNameFont(const std::string& font);
    void AddNameLine(const std::string& text, float scale);
    void RemoveNameLine();
    void ClearNameLines();
    void SetNameLineText(std::size_t index, const std::string& text);
    void SetNameLineScale(std::size_t index, float scale);
    void SetNameLinesSpacing(float spacing);
    void SetImageAfterFirstLineTexture(const std::string& texture, uint8_t cellWidth, uint8_t cellHeight);
    void SetImageAfterFirstLine(uint16_t cell);
    void RemoveImageAfterFirstLine();
    void SetChatBalloonText(const std::string& text, uint32_t maxLength, uint32_t maxLines);
    void AddPlayerIcon(uint16_t cell);
    void RemovePlayerIcon();
    void SetPlayerIconTexture(const std::string& texture, uint8_t cells);
    void SetPlayerIconScale(float scale);

    bool HasNameBillboard() const { return nameBillboard != nullptr; }
    std::size_t GetLineCount() const { return lines.size(); }
    // The index is not checked, so it must be below GetLineCount(). The reference is good only
    // until the list of lines changes.
    const Line& GetLine(std::size_t i) const { return lines[i]; }
    const SPM::V3d& GetNameOffset() const { return nameOffset; }
    bool HasCustomOffset() const { return customOffset; }
    // The balloon's lines, empty without one.
    const std::vector<std::string>& GetChatBalloonLines() const { return balloonLines; }
    bool HasChatBalloon() const { return chatBalloon != nullptr; }
    bool HasPlayerIcon() const { return playerIcon != nullptr; }
    const SPM::V3d& GetPlayerIconOffset() const { return iconOffset; }
    // (0, top + 30 - y, 0) of the element's box and position.
    SPM::V3d GetDefaultNamePosition() const;

    // Texture rectangles of cell n; false (no image) for sheets without
    // whole cells.
    static bool GetIconCell(uint16_t cell, uint8_t cells, SPM::V2d& a, SPM::V2d& b);
    static bool GetLineImageCell(uint16_t cell, uint8_t cellWidth, uint8_t cellHeight, unsigned width,
                                 unsigned height, SPM::V2d& a, SPM::V2d& b);

    // The forms other components use.
    const std::string& GetText() const;
    // The text set here is the element's real name, as SetRealName stores it, not an extra line.
    void SetText(const std::string& value) { SetRealName(value); }
    void SwitchOn() { EnableRenderName(); }
    bool IsOn() const { return nameEnabled; }
    void SetColour(uint32_t argb) { SetNameColor(argb); }
    uint32_t GetColour() const { return nameColour; }
    // Line 0 is the name's, even before the name is known.
    void AddLine(const std::string& text, float scale)
    {
        // Comes before the test for an empty list, so the test sees whatever lines exist once the
        // name is ensured.
        EnsureName();
        // With realName "Ann" and no lines, {"Ann", 1.0, nameColour} goes in first and the new
        // text is added afterwards. If the name is still unknown, an empty string holds index 0,
        // so the added text does not take the name's place.
        if (lines.empty())
            lines.push_back(Line{realName, 1.0f, nameColour});
        AddNameLine(text, scale);
    }
    // The index is passed on unchanged: 0 is the name and 1 is the first line added below it.
    void SetLineText(std::size_t i, const std::string& text) { SetNameLineText(i, text); }
    // Line 0 always stays.
    void RemoveLastLine()
    {
        // Two lines become one; one line or none stays as it is. Testing for more than one also
        // covers the empty list.
        if (lines.size() > 1)
            RemoveNameLine();
    }
    // The rule for a zero vector at SetNamePositionOffset holds here too.
    void SetOffset(const SPM::V3d& value) { SetNamePositionOffset(value); }
    const SPM::V3d& GetOffset() const { return nameOffset; }
    // Runs whatever needsPlacement says, for callers that cannot wait for the flag to be handled.
    void RefreshPlacement() { PlaceName(); }

private:
    void EnsureName();
    void PlaceName();
    void PlaceIcon();
    // The render engine's billboard shows the lines kept here; it adds no
    // empty line, so it is refilled from them.
    void SyncNameLines();
    void ShowOnFrame(Renderer::TextBillboard& billboard);
    // Out of this frame's list first: the renderer never draws a freed one.
    static void DropBillboard(std::unique_ptr<Renderer::TextBillboard>& billboard);

    // The int that these handlers return is, by Lua's convention, the number of results they leave
    // on the stack.
    static int LuaGetRealName(BillboardComponent& self, lua_State* L);
    static int LuaSetRealName(BillboardComponent& self, lua_State* L);
    static int LuaEnableRenderName(BillboardComponent& self, lua_State* L);
    static int LuaDisableRenderName(BillboardComponent& self, lua_State* L);
    static int LuaSetNameScale(BillboardComponent& self, lua_State* L);
    static int LuaSetNamePositionOffset(BillboardComponent& self, lua_State* L);
    static int LuaSetNameColor(BillboardComponent& self, lua_State* L);
    static int LuaSetNameFont(BillboardComponent& self, lua_State* L);
    static int LuaAddNameLine(BillboardComponent& self, lua_State* L);
    static int LuaRemoveNameLine(BillboardComponent& self, lua_State* L);
    static int LuaClearNameLines(BillboardComponent& self, lua_State* L);
    static int LuaSetNameLineText(BillboardComponent& self, lua_State* L);
    static int LuaSetNameLineScale(BillboardComponent& self, lua_State* L);
    static int LuaSetNameLinesSpacing(BillboardComponent& self, lua_State* L);
    static int LuaSetImageAfterFirstLineTexture(BillboardComponent& self, lua_State* L);
    static int LuaSetImageAfterFirstLine(BillboardComponent& self, lua_State* L);
    static int LuaRemoveImageAfterFirstLine(BillboardComponent& self, lua_State* L);
    static int LuaSetChatBalloonText(BillboardComponent& self, lua_State* L);
    static int LuaAddPlayerIcon(BillboardComponent& self, lua_State* L);
    static int LuaRemovePlayerIcon(BillboardComponent& self, lua_State* L);
    static int LuaSetPlayerIconTexture(BillboardComponent& self, lua_State* L);
    static int LuaSetPlayerIconScale(BillboardComponent& self, lua_State* L);

    // Shared by IsNameEnabled and IsOn; a new component starts with its name switched off.
    bool nameEnabled = false;
    bool customOffset = false;
    // Starts true, so a new component is in the same state as one that was just Reset.
    bool needsPlacement = true;
    std::string realName;
    // These three are owned here, and null means that the billboard does not exist.
    std::unique_ptr<Renderer::TextBillboard> nameBillboard;
    std::unique_ptr<Renderer::TextBillboard> chatBalloon;
    std::unique_ptr<Renderer::TextBillboard> playerIcon;
    // Kept apart from playerIcon, so the sheet and its cell count can be known while there is no
    // icon.
    std::string playerIconTexture;
    uint8_t playerIconCells = 0;
    std::string lineImageTexture;
    uint8_t lineImageCellWidth = 0;
    uint8_t lineImageCellHeight = 0;

    // AddLine and RemoveLastLine treat index 0 as the name. Changing this list alone does not
    // change the picture: SyncNameLines has to carry it to the billboard.
    std::vector<Line> lines;
    uint32_t nameColour = 0xFFFFFFFFu;
    float nameScale = 1.0f;
    float nameSpacing = 0.0f;
    SPM::V3d nameOffset;
    std::vector<std::string> balloonLines;
    float iconScale = 1.0f;
    SPM::V3d iconOffset;
};

} // namespace LSD
