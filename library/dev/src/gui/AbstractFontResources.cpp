// Font entries of the resource collections' "/Fonts" groups.
#include "library/dev/src/gui/AbstractFont.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem/path.hpp>

#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace GUI {

namespace {

// What an "outline_font" child says, carried from ReadOutlineEntry to the FreeType registration in
// ReadFontFileElement. The defaults stand for absent attributes.
struct OutlineEntry
{
    bool present = false;
    int32_t size = 0;
    int32_t verticalCorrection = 0;
    uint32_t colour = 0;
    uint32_t styleFlags = OutLineFont::kStyleNormal;
};

// The lookup's result is not tested: a missing attribute comes back as an empty string, which
// makes ReadFontFileElement fall back on the file's name.
std::string FontAttribute(const XML::Element& element, const char* name)
{
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

// "true" or "false"; any other value is said and read as false.
bool FontFlag(const XML::Element& element, const char* name)
{
    bool value = false;
    std::string text;
    // The text lookup only tells whether the attribute is there: a missing one is false without a
    // warning, and only a present one that fails the bool lookup is logged.
    if (element.GetAttribute(name, text) && !element.GetAttribute(name, value))
        SYS_LOG_WARN(logger, "AbstractFont", "Font attribute %s=\"%s\" is neither true nor false: read as false", name,
                     text.c_str());
    return value;
}

OutlineEntry ReadOutlineEntry(const XML::Element& element)
{
    OutlineEntry entry;
    entry.present = true;
    XML::GetAttributeAs(&element, "fontSize", entry.size);
    // A negative size would ask FreeType for a huge one: the default instead.
    if (entry.size < 0)
        entry.size = 0;
    XML::GetAttributeAs(&element, "valign_correction", entry.verticalCorrection);
    std::string colour;
    if (element.GetAttribute("fontColor", colour))
        entry.colour = GetColorByString(colour);
    if (FontFlag(element, "bold"))
        entry.styleFlags = OutLineFont::kStyleNormal | OutLineFont::kStyleBold;
    if (FontFlag(element, "outlined"))
        entry.styleFlags += OutLineFont::kStyleOutlined;
    return entry;
}

// The first "lang" whose name holds the language code (any case), else the
// last one named "default"; null when neither.
const XML::Element* ChooseLanguage(const XML::Element& font)
{
    std::string code;
    // Two lower-case letters are compared: a language of "EN_us" gives "en", which a lang named
    // "en_GB" holds.
    if (const WindowHandler* const window = WindowHandler::PeekInstance())
        code = boost::algorithm::to_lower_copy(window->GetLanguage().substr(0, 2));
    const XML::Element* fallback = nullptr;
    for (const XML::Element* lang = font.GetFirstChild(); lang; lang = lang->GetNextSibling()) {
        if (!lang->IsNamed("lang"))
            continue;
        const std::string name = FontAttribute(*lang, "name");
        // Only remembered, not returned, so that a matching language placed after the default one
        // still wins.
        if (name == "default")
            fallback = lang;
        else if (boost::algorithm::to_lower_copy(name).find(code) != std::string::npos)
            return lang;
    }
    return fallback;
}

} // namespace

void AbstractFont::ReadFontFile(const XML::Element& group, implementation::XMLResourceContainer& container)
{
    std::string directory = container.GetFolder();
    std::string subFolder;
    // A folder "gui" with the path "fonts" gives "gui/fonts"; without the attribute the files are
    // looked for in the collection's folder itself.
    if (group.GetAttribute("path", subFolder))
        directory += "/" + subFolder;
    directory = implementation::ResourceFileHandler::NormalizePath(directory);
    for (const XML::Element* entry = group.GetFirstChild(); entry; entry = entry->GetNextSibling())
        ReadFontFileElement(container, directory, *entry);
}

void AbstractFont::ReadFontFileElement(implementation::XMLResourceContainer& container, const std::string& directory,
                                       const XML::Element& element)
{
    std::string text;
    if (!element.GetText(text))
        return;
    // The entry's own text is the file of a plain entry. A "font" entry swaps in the text of the
    // chosen child, and keeps its own when the first child of the lang is neither kind.
    std::string file = text;
    OutlineEntry outline;
    if (element.IsNamed("font")) {
        const XML::Element* const lang = ChooseLanguage(element);
        if (!lang) {
            SYS_LOG_WARN(logger, "AbstractFont",
                         "Error while loading font element %s, lacks <lang> anchor, no font will be loaded",
                         text.c_str());
            return;
        }
        const XML::Element* const choice = lang->GetFirstChild();
        if (choice && choice->IsNamed("bitmap_font")) {
            // Emptied first so that a child without text does not pass on the outer entry's text
            // as its file.
            file.clear();
            choice->GetText(file);
            container.ReadTextureEntry(*choice, directory);
        } else if (choice && choice->IsNamed("outline_font")) {
            file.clear();
            choice->GetText(file);
            outline = ReadOutlineEntry(*choice);
        }
    } else {
        container.ReadTextureEntry(element, directory);
    }

    const std::string path = implementation::ResourceFileHandler::NormalizePath(directory + "/" + file);
    std::string name = FontAttribute(element, "name");
    // The name comes from the outer element, so it is the same whichever language was chosen.
    // Without one the file's stem serves: "latin/small.fnt" gives "small".
    if (name.empty())
        name = boost::filesystem::path(file).stem().string();
    FontHandler* const fonts = FontHandler::PeekInstance();
    if (!fonts)
        return;
    // Another collection's record of the name stays its own.
    if (fonts->RegisterFontFile(name, path))
        container.OwnFontName(name);
    // Must come before GetFont, which is given only the name: size, colour and style have to be on
    // record by then. ReadOutlineEntry has turned negative sizes into 0; cast to unsigned, -1
    // would become 4294967295.
    if (outline.present)
        if (FreeTypeManager* const freeType = FreeTypeManager::PeekInstance())
            freeType->RegisterXmlFont(name, path, uint32_t(outline.size), outline.colour, outline.styleFlags,
                                      outline.verticalCorrection);
    const bool makeDefault = FontFlag(element, "defaultFont");
    AbstractFont* const font = fonts->GetFont(name);
    // The font handler's cache is weak, so the container's hold is what keeps the font from being
    // collected.
    container.HoldFont(font);
    if (font && makeDefault)
        SetDefaultFont(font);
}

} // namespace GUI
