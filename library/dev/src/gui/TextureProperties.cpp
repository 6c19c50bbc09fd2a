/*
 * Turns XML texture definitions into TextureProperties objects and draws each kind of them into a
 * GUI rectangle. ReadTextureGroup walks a group and, directly or through ReadTextureFile, creates
 * the kind, names it, sets its rectangle, reads its extra attributes and stores it in the
 * definition map, which owns it from then on. The order matters, since the nine-patch derives
 * default block sizes from the rectangle. When drawing, each kind splits the destination into
 * parts, cells or quads and leaves the output to RenderParameters. The end of the code builds
 * textures for atlas rectangles without any definition.
 */
#include "library/dev/src/gui/TextureProperties.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <boost/filesystem/path.hpp>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/xml/Document.h"

namespace GUI {

namespace {

// An unsigned attribute; false when absent or not a number (logged).
bool ReadUnsignedAttribute(const XML::Element& element, const char* name, uint32_t& value)
{
    std::string text;
    if (!element.GetAttribute(name, text))
        return false;
    char* end = nullptr;
    // No errno check is needed: on overflow strtoull returns its largest value, which the range
    // test below refuses.
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    // An empty text would pass the end test, as the end pointer then stands on the terminator. The
    // minus sign is refused by hand because strtoull accepts it and wraps the result.
    if (text.empty() || *end != '\0' || text[0] == '-' || parsed > 0xFFFFFFFFull) {
        SYS_LOG_WARN(logger, "TextureProperties", "Cannot convert attribute %s=\"%s\" to unsigned int", name,
                     text.c_str());
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

// A signed attribute; the value is kept when absent or not a number (logged).
void ReadSignedAttribute(const XML::Element& element, const char* name, int32_t& value)
{
    std::string text;
    if (!element.GetAttribute(name, text))
        return;
    char* end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        SYS_LOG_WARN(logger, "TextureProperties", "Cannot convert attribute %s=\"%s\" to int", name, text.c_str());
        return;
    }
    value = static_cast<int32_t>(parsed);
}

std::string TextAttribute(const XML::Element& element, const char* name)
{
    // Callers do not tell a missing attribute from an empty one: an empty type gives a single
    // block, an empty name keeps the one taken from the path.
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

std::string JoinedPath(const std::string& directory, const std::string& relative)
{
    // An empty directory is left out of the join, as the added slash would turn a relative path
    // into an absolute one.
    return implementation::ResourceFileHandler::NormalizePath(directory.empty() ? relative
                                                                                : directory + "/" + relative);
}

// Takes ownership of the properties. The name is the key, so it must be final before this call;
// renaming afterwards would leave the entry under the old one.
void StoreDefinition(TextureDefinitionMap& definitions, TextureProperties* properties)
{
    // A new name gets a null slot, so the delete below does nothing for it.
    TextureProperties*& slot = definitions[properties->GetName()];
    // Textures made from the earlier one hold copies.
    delete slot;
    slot = properties;
}

// Column (or row) sizes of a nine-patch, on screen and in the texture.
// Computed signed and clamped at 0: a texture narrower than two blocks, or
// than the target, would otherwise wrap.
void NinePatchSpans(uint32_t target, uint32_t block, uint32_t texture, uint32_t (&screen)[3], uint32_t (&texel)[3])
{
    // What remains for the middle after both corner blocks. A target of 100 with blocks of 16 and
    // a texture of 48 gives 16, 68, 16 on screen and 16, 16, 16 in the texture, so only the middle
    // stretches.
    const int64_t middle = int64_t(target) - 2 * int64_t(block);
    if (middle >= 0) {
        screen[0] = screen[2] = block;
        screen[1] = static_cast<uint32_t>(middle);
        texel[0] = texel[2] = block;
        texel[1] = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(texture) - 2 * int64_t(block)));
        return;
    }
    // Too small for two blocks: the corners share the target, the first taking the odd pixel, and
    // the middle vanishes from the screen.
    const uint32_t first = (target + 1) / 2;
    const uint32_t last = target / 2;
    screen[0] = texel[0] = first;
    screen[1] = 0;
    screen[2] = texel[2] = last;
    // Texels to skip between the shortened corners, so that the last one still ends at the
    // texture's far edge. For a target of 21 and a texture of 48 the screen gets 11, 0, 10 and the
    // texture 11, 27, 10.
    texel[1] = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(texture) - int64_t(target)));
}

} // namespace

TextureProperties* TextureProperties::Create(const std::string& kind)
{
    if (kind == Tile3x3TextureProperties::kKindName)
        return new Tile3x3TextureProperties;
    if (kind == DiscGeometryTextureProperties::kKindName)
        return new DiscGeometryTextureProperties;
    if (kind == RepeatableBlockTextureProperties::kKindName)
        return new RepeatableBlockTextureProperties;
    // A missing type attribute arrives here as an empty string.
    return new BasicTextureProperties;
}

void TextureProperties::SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height, OrientationX orientationX,
                                     OrientationY orientationY)
{
    left = static_cast<float>(x);
    top = static_cast<float>(y);
    // Added in 64 bits, since x + width could overflow a signed 32-bit integer.
    right = static_cast<float>(int64_t(x) + width);
    bottom = static_cast<float>(int64_t(y) + height);
    // The direction is looked up once and baked into the sides; a later change of it does not turn
    // rectangles already set. Without a window handler the GUI counts as left to right.
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    const bool rightToLeft = gui && gui->IsRightToLeft();
    // Mirroring is stored as swapped sides, with no flag of its own: x 10 and width 20 become left
    // 30, right 10. Code that reads the sides must expect left to be greater than right.
    if (orientationX == kMirroredX || (orientationX == kNearToFar && rightToLeft) ||
        (orientationX == kFarToNear && !rightToLeft))
        std::swap(left, right);
    if (orientationY == kMirroredY)
        std::swap(top, bottom);
}

void RepeatableBlockTextureProperties::Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const
{
    const uint32_t blockWidth = GetPixelWidth();
    const uint32_t blockHeight = GetPixelHeight();
    // Also guards the divisions below.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    // Whole blocks only; the loops run one step further for the cropped rest. A width of 100 with
    // blocks of 32 gives 3 columns and tiles at 0, 32, 64 and 96, the last 4 wide.
    const uint32_t columns = rectangle.width / blockWidth;
    const uint32_t rows = rectangle.height / blockHeight;
    const int64_t right = int64_t(rectangle.x) + rectangle.width;
    const int64_t bottom = int64_t(rectangle.y) + rectangle.height;
    for (uint32_t i = 0; i <= columns; ++i) {
        // Positions are kept in 64 bits so that a rectangle near the integer limits does not
        // overflow before the cropping.
        const int64_t tileX = int64_t(rectangle.x) + int64_t(i) * blockWidth;
        const uint32_t tileWidth = static_cast<uint32_t>(std::min<int64_t>(blockWidth, right - tileX));
        for (uint32_t j = 0; j <= rows; ++j) {
            const int64_t tileY = int64_t(rectangle.y) + int64_t(j) * blockHeight;
            const uint32_t tileHeight = static_cast<uint32_t>(std::min<int64_t>(blockHeight, bottom - tileY));
            // A destination an exact multiple of the block crops the last tile to nothing.
            if (tileWidth == 0 || tileHeight == 0)
                continue;
            // The source is cut to the same size as the tile, so a cropped tile shows part of the
            // block at its own scale and not the whole block squeezed.
            WidgetRect source;
            source.width = tileWidth;
            source.height = tileHeight;
            WidgetRect tile;
            tile.x = static_cast<int32_t>(tileX);
            tile.y = static_cast<int32_t>(tileY);
            tile.width = tileWidth;
            tile.height = tileHeight;
            parameters.RenderPart(source, tile);
        }
    }
}

void ReadInvertProperty(const XML::Element& element, TextureProperties::OrientationX& orientationX,
                        TextureProperties::OrientationY& orientationY)
{
    // Both results are set before anything can return, so callers may pass uninitialised
    // variables.
    orientationX = TextureProperties::kNotMirroredX;
    orientationY = TextureProperties::kNotMirroredY;
    std::string value;
    if (!element.GetAttribute("invert", value))
        return;
    // "rtl" mirrors whatever the GUI's direction; "near_to_far" and "far_to_near" leave the
    // decision to SetRectangle, and "ltr" is accepted as no mirroring.
    if (value == "x" || value == "rtl") {
        orientationX = TextureProperties::kMirroredX;
    } else if (value == "y") {
        orientationY = TextureProperties::kMirroredY;
    } else if (value == "xy") {
        orientationX = TextureProperties::kMirroredX;
        orientationY = TextureProperties::kMirroredY;
    } else if (value == "near_to_far") {
        orientationX = TextureProperties::kNearToFar;
    } else if (value == "far_to_near") {
        orientationX = TextureProperties::kFarToNear;
    } else if (value != "ltr") {
        SYS_LOG_WARN(logger, "TextureProperties", "Found unknown invert parameter (%s)", value.c_str());
    }
}

void ReadTextureFile(const XML::Element& element, TextureDefinitionMap& definitions, const std::string& directory)
{
    std::string file;
    // The element's text is the file path; without it no definition is made.
    if (!element.GetText(file))
        return;
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    ReadSignedAttribute(element, "x", x);
    ReadSignedAttribute(element, "y", y);
    ReadUnsignedAttribute(element, "width", width);
    ReadUnsignedAttribute(element, "height", height);
    TextureProperties::OrientationX orientationX;
    TextureProperties::OrientationY orientationY;
    ReadInvertProperty(element, orientationX, orientationY);
    TextureProperties* const properties = TextureProperties::Create(TextAttribute(element, "type"));
    // The path goes first and gives the name its fallback, the file's stem, which a "name"
    // attribute then replaces. A file "icons/ok.png" without a name is stored as "ok".
    if (FileTextureProperties* const fromFile = dynamic_cast<FileTextureProperties*>(properties))
        fromFile->SetPath(JoinedPath(directory, file));
    const std::string name = TextAttribute(element, "name");
    if (!name.empty())
        properties->SetName(name);
    // Must come before ReadExtraAttributes: Tile3x3 takes its default blocks from the pixel size
    // set here.
    properties->SetRectangle(x, y, int32_t(width), int32_t(height), orientationX, orientationY);
    properties->ReadExtraAttributes(element);
    StoreDefinition(definitions, properties);
}

void ReadTextureGroup(implementation::XMLResourceContainer& container, const XML::Element& group)
{
    const bool spreadOnX = group.HasAttribute("spreadOnX");
    const bool spreadOnY = group.HasAttribute("spreadOnY");
    std::string directory = container.GetFolder();
    std::string subPath;
    if (group.GetAttribute("path", subPath)) {
        // Backslashes are turned into slashes so that the path joins and normalises with one kind
        // of separator.
        std::replace(subPath.begin(), subPath.end(), '\\', '/');
        directory = JoinedPath(directory, subPath);
    }
    TextureDefinitionMap& definitions = container.GetTextureDefinitionMap();
    // Without a spread each file element carries its own rectangle, kind and orientation; with
    // one, these come from the group and the files add only a name and a path.
    if (!spreadOnX && !spreadOnY) {
        for (const XML::Element* file = group.FindChild("file"); file; file = file->FindNextSibling("file"))
            ReadTextureFile(*file, definitions, directory);
        return;
    }
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0, columns = 0;
    ReadSignedAttribute(group, "x", x);
    ReadSignedAttribute(group, "y", y);
    ReadUnsignedAttribute(group, "width", width);
    ReadUnsignedAttribute(group, "height", height);
    if (spreadOnX)
        ReadUnsignedAttribute(group, "spreadOnX", columns);
    // The column count is needed only for a grid. Refusing 0 here also keeps the modulo in the
    // loop from dividing by zero.
    if (spreadOnX && spreadOnY && columns == 0) {
        // A grid without columns never leaves its first row.
        SYS_LOG_WARN(logger, "TextureProperties", "Sprite sheet without a column count skipped (%s)",
                     container.GetPath().c_str());
        return;
    }
    TextureProperties::OrientationX orientationX;
    TextureProperties::OrientationY orientationY;
    ReadInvertProperty(group, orientationX, orientationY);
    const std::string kind = TextAttribute(group, "type");
    // The running position is wider than the rectangle's coordinates, so stepping past the last
    // sprite cannot overflow.
    int64_t atX = x, atY = y;
    uint32_t index = 0;
    for (const XML::Element* file = group.FindChild("file"); file; file = file->FindNextSibling("file")) {
        std::string name;
        std::string text;
        // An entry lacking its name or its text ends the sheet, and entries after it are not read.
        // Skipping it silently would not be the same, since positions follow from the count of
        // entries before.
        if (!file->GetAttribute("name", name) || !file->GetText(text))
            break;
        TextureProperties* const properties = TextureProperties::Create(kind);
        // Named before the path is set, so SetPath does not fall back to the stem. Sprites of one
        // sheet share a file and would otherwise all be stored under one name.
        properties->SetName(name);
        if (FileTextureProperties* const fromFile = dynamic_cast<FileTextureProperties*>(properties))
            fromFile->SetPath(JoinedPath(directory, text));
        properties->SetRectangle(int32_t(atX), int32_t(atY), int32_t(width), int32_t(height), orientationX,
                                 orientationY);
        // Read from the group, so all sprites of a sheet share the block sizes or subdivisions.
        // The rectangle is already set, as the defaults need.
        properties->ReadExtraAttributes(group);
        StoreDefinition(definitions, properties);
        if (spreadOnX && spreadOnY) {
            atX += width;
            // With 3 columns 32 wide and x 0, sprites start at 0, 32 and 64; after the third, atX
            // is 96, goes back by 96 and atY moves down one row.
            if (++index % columns == 0) {
                atX -= int64_t(columns) * width;
                atY += height;
            }
        } else if (spreadOnX) {
            atX += width;
        } else {
            atY += height;
        }
    }
}

uint32_t TextureProperties::GetPixelWidth() const
{
    // Mirrored rectangles have a negative difference, hence the absolute value: left 30 and right
    // 10 are 20 pixels wide.
    return static_cast<uint32_t>(std::fabs(std::nearbyint(right - left)));
}

uint32_t TextureProperties::GetPixelHeight() const
{
    return static_cast<uint32_t>(std::fabs(std::nearbyint(bottom - top)));
}

DPY::AbstractTexture* FileTextureProperties::CreateDpyTexture() const
{
    TextureHandler* const textures = TextureHandler::PeekInstance();
    return textures && !path.empty() ? textures->LoadDpyTexture(path) : nullptr;
}

void FileTextureProperties::SetPath(const std::string& value)
{
    if (!value.empty())
        path = value;
    // The stem drops only the last extension: "gui/button.up.png" gives "button.up". A name that
    // is already set stays, even when the path changes later.
    if (GetName().empty())
        SetName(boost::filesystem::path(path).stem().string());
}

void BasicTextureProperties::Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const
{
    parameters.Render(rectangle);
}

void Tile3x3TextureProperties::ReadExtraAttributes(const XML::Element& element)
{
    // Cleared first, so that sizes from an earlier read or SetBlockSize do not survive a
    // definition without them.
    blockWidth = 0;
    blockHeight = 0;
    ReadUnsignedAttribute(element, "blockWidth", blockWidth);
    ReadUnsignedAttribute(element, "blockHeight", blockHeight);
    // The default applies only when both are 0. With just one given, the other axis keeps a block
    // of 0, for which NinePatchSpans returns empty corners and one middle part stretched over the
    // whole side.
    if (blockWidth == 0 && blockHeight == 0) {
        // Adding 2 before the division rounds up: 32 pixels give 11, 30 give 10.
        blockWidth = (GetPixelWidth() + 2) / 3;
        blockHeight = (GetPixelHeight() + 2) / 3;
    }
}

void Tile3x3TextureProperties::Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const
{
    const uint32_t textureWidth = GetPixelWidth();
    uint32_t screenColumns[3], textureColumns[3], screenRows[3], textureRows[3];
    // The two axes are solved independently, so one can be short of room for its corners while the
    // other stretches.
    NinePatchSpans(rectangle.width, blockWidth, textureWidth, screenColumns, textureColumns);
    NinePatchSpans(rectangle.height, blockHeight, GetPixelHeight(), screenRows, textureRows);
    const WindowHandler* const gui = WindowHandler::PeekInstance();
    // Right to left the rectangle is mirrored on screen, so the columns are
    // taken from the other end of the texture to keep the picture.
    const bool mirrored = gui && gui->IsRightToLeft();
    int64_t screenY = rectangle.y;
    int64_t textureY = 0;
    for (unsigned row = 0; row < 3; ++row) {
        int64_t screenX = rectangle.x;
        // The screen is walked from left to right either way; only the texture column starts from
        // the far end. Rows are not affected by the direction.
        int64_t textureX = mirrored ? textureWidth : 0;
        for (unsigned column = 0; column < 3; ++column) {
            // Stepping back before use gives the column's left edge: a 48 wide texture with
            // columns of 16 is read at 32, 16 and 0. Left to right, the step comes after the cell
            // is drawn.
            if (mirrored)
                textureX -= textureColumns[column];
            WidgetRect pixels;
            pixels.x = static_cast<int32_t>(textureX);
            pixels.y = static_cast<int32_t>(textureY);
            pixels.width = textureColumns[column];
            pixels.height = textureRows[row];
            WidgetRect cell;
            cell.x = static_cast<int32_t>(screenX);
            cell.y = static_cast<int32_t>(screenY);
            cell.width = screenColumns[column];
            cell.height = screenRows[row];
            parameters.RenderPart(pixels, cell);
            screenX += screenColumns[column];
            if (!mirrored)
                textureX += textureColumns[column];
        }
        screenY += screenRows[row];
        textureY += textureRows[row];
    }
}

void DiscGeometryTextureProperties::ReadExtraAttributes(const XML::Element& element)
{
    // Without the attribute the value stays 1, which SetSubdivisions ignores, so a new object
    // keeps a single subdivision and Draw shows nothing.
    uint32_t value = 1;
    ReadUnsignedAttribute(element, "discSubdivisions", value);
    if (value > kMaxSubdivisions) {
        // A huge table would exhaust memory, and 0xFFFFFFFF would wrap when made even.
        SYS_LOG_WARN(logger, "TextureProperties", "discSubdivisions %u is above %u; %u used", value,
                     kMaxSubdivisions, kMaxSubdivisions);
        value = kMaxSubdivisions;
    }
    SetSubdivisions(value);
}

void DiscGeometryTextureProperties::SetSubdivisions(uint32_t value)
{
    // Leaves the earlier tables in place, so a call with 0 or 1 does not reset the disc.
    if (value <= 1)
        return;
    value = std::min(value, kMaxSubdivisions);
    // Draw uses up two sectors per quad, so the count must be even. The limit is even itself, so
    // rounding up cannot exceed it: 1023 becomes 1024.
    if (value % 2 != 0)
        ++value;
    subdivisions = value;
    step = 1.0f / static_cast<float>(subdivisions);
    sines.clear();
    cosines.clear();
    float angle = 0.0f;
    // One entry more than there are sectors: the last repeats the direction of the first and
    // closes the circle without wrapping the index.
    for (uint32_t k = 0; k <= subdivisions; ++k) {
        // The angle grows before it is stored, so the table starts one step in: 4 subdivisions
        // give 90, 180, 270, 360 and 450 degrees.
        angle += 6.2831855f * step;
        sines.push_back(std::sin(angle));
        cosines.push_back(std::cos(angle));
    }
}

void DiscGeometryTextureProperties::Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const
{
    // The highest index used below is i + 2, which reaches subdivisions, so the tables need that
    // many entries plus one.
    if (subdivisions <= 1 || sines.size() < subdivisions + 1)
        return;
    WidgetRect screen = rectangle;
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        screen = gui->MapRectToScreen(rectangle);
    // Half the shorter side, so the disc stays round and inside a rectangle that is not square.
    const float radius = static_cast<float>(std::min(rectangle.width, rectangle.height)) / 2.0f;
    const SPM::V2d centre(static_cast<float>(screen.x) + static_cast<float>(screen.width) / 2.0f,
                          static_cast<float>(screen.y) + static_cast<float>(screen.height) / 2.0f);
    const SPM::V2d& t0 = parameters.windowTopLeft;
    const SPM::V2d& t1 = parameters.windowBottomRight;
    const SPM::V2d textureCentre((t0.x + t1.x) / 2.0f, (t0.y + t1.y) / 2.0f);
    // The halves keep their sign: in a window whose right edge lies before its left one, x becomes
    // negative and the picture on the disc is mirrored.
    const SPM::V2d textureHalf((t1.x - t0.x) / 2.0f, (t1.y - t0.y) / 2.0f);
    // Each quad joins two neighbouring sectors at the centre, so 8 subdivisions take 4 quads,
    // starting at entries 0, 2, 4 and 6.
    for (uint32_t i = 0; i + 1 < subdivisions; i += 2) {
        DPY::Immediate2dQuad quad(parameters.dpyTexture);
        // The 0 in second place only fills the slot: corner 1 is the centre and never looks up the
        // tables. The other three are consecutive points on the rim, running round the quad.
        const uint32_t points[4] = {i, 0, i + 1, i + 2};
        for (unsigned corner = 0; corner < 4; ++corner) {
            if (corner == 1) {
                quad.SetCorner(1, centre);
                quad.SetCornerUV(1, textureCentre);
                continue;
            }
            const uint32_t k = points[corner];
            quad.SetCorner(corner, SPM::V2d(centre.x + radius * cosines[k], centre.y + radius * sines[k]));
            quad.SetCornerUV(corner, SPM::V2d(textureCentre.x + textureHalf.x * cosines[k],
                                              textureCentre.y + textureHalf.y * sines[k]));
        }
        quad.SetColour(0xFFFFFFFFu);
        RenderParameters::Submit(quad);
    }
}

TextureProperties* InternalTextureProperties::Clone() const
{
    // The copy is of another class: it draws the same way, but its CreateDpyTexture loads from the
    // path where this one makes an empty texture. Fields added to the base class must be copied
    // here by hand, unlike in the kinds that use their copy constructor.
    BasicTextureProperties* const copy = new BasicTextureProperties;
    copy->SetName(GetName());
    copy->SetPath(GetFile());
    copy->SetRectangle(GetLeft(), GetTop(), GetRight(), GetBottom());
    copy->offsetTop = offsetTop;
    copy->offsetBottom = offsetBottom;
    copy->offsetLeft = offsetLeft;
    copy->offsetRight = offsetRight;
    return copy;
}

DPY::AbstractTexture* InternalTextureProperties::CreateDpyTexture() const
{
    // The texture is created under the properties' name, so the name should be set first; null
    // without a core.
    DPY::Core* const core = DPY::Core::PeekInstance();
    return core ? core->CreateEmptyTexture(GetName(), 0) : nullptr;
}

void InternalTextureProperties::Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const
{
    parameters.Render(rectangle);
}

Texture* MakeTexture(DPY::AbstractTexture* dpyTexture, TextureProperties* properties)
{
    Texture* const texture = new Texture(properties);
    texture->SetDpyTexture(dpyTexture);
    return texture;
}

TexturePackerRect::TexturePackerRect(uint32_t width, uint32_t height, DPY::AbstractTexture* atlas, uint32_t x,
                                     uint32_t y, uint32_t format)
    : image(new DPY::Image), atlas(atlas), x(x), y(y), width(width), height(height)
{
    // An empty rectangle keeps an image object that was not constructed, so GetImage still has
    // something to refer to.
    if (width != 0 && height != 0)
        image->Construct(width, height, format);
}

TexturePackerRect::~TexturePackerRect()
{
    // Only the image belongs to the rectangle; the atlas page is merely pointed to and stays with
    // its owner.
    delete image;
}

Texture* TexturePackerRect::MakeTexture(const std::string& name, bool registerByName) const
{
    if (width == 0 || height == 0)
        return nullptr;
    InternalTextureProperties* const properties = new InternalTextureProperties;
    properties->SetName(name);
    // The float arguments pick the overload taking four edges. The integer one takes a width, a
    // height and orientations, and might mirror the result.
    properties->SetRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                             static_cast<float>(y + height));
    // The qualification is required: inside the class the member of the same name hides the free
    // function.
    Texture* const texture = GUI::MakeTexture(atlas, properties);
    // Registration is skipped quietly when it is not wanted or there is no handler; the texture is
    // returned either way.
    if (TextureHandler* const handler = registerByName ? TextureHandler::PeekInstance() : nullptr)
        handler->RegisterInternalTexture(texture);
    return texture;
}

} // namespace GUI
