/*
 * Loads, stores and saves vertex colours, one buffer for each pair of object name and parent id.
 * Loading turns the text of "color" elements into packed 32-bit values, copies them into vertex
 * buffers from the current renderer and files these in the map; saving walks the map and writes
 * the same layout back. The mapper owns the stored buffers and deletes them on replacement, on
 * Clear and on destruction. Loading colours needs a renderer to exist already. Standard exceptions
 * raised while loading or saving are caught there and logged, so callers get no failure result.
 */
#include "library/dev/src/mdl/VertexColorMapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/d3d9/D3DXFvf.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace MDL {

namespace {

// A diffuse colour and nothing else.
const uint32_t kColourFormat = 64;

// Runs at scope exit, so early returns and exceptions also free the document.
struct DocumentReleaser
{
    void operator()(XML::Document* document) const { delete document; }
};
using OwnedDocument = std::unique_ptr<XML::Document, DocumentReleaser>;

// Turns a 0..1 component into 0..255, rounding to nearest: 0.5 gives 127.5, which becomes 128. NaN
// is tested first because it would pass through min and max unchanged and has no defined
// conversion to an integer.
uint32_t ColourByte(float component)
{
    // Out-of-range components clamp rather than wrap into another colour.
    const float clamped = std::isnan(component) ? 0.0f : std::min(std::max(component, 0.0f), 1.0f);
    return uint32_t(std::nearbyint(clamped * 255.0f)) & 0xFFu;
}

std::vector<uint32_t> ParseColours(const std::string& text)
{
    std::vector<uint32_t> colours;
    std::istringstream in(text);
    float red, green, blue, alpha;
    // Takes four numbers at a time and stops at the first group that is incomplete or not numeric.
    // "1 0 0 1 0.5" gives one colour, 0xFFFF0000, and the last number is dropped.
    while (in >> red >> green >> blue >> alpha)
        colours.push_back(VertexColorMapper::PackColor(red, green, blue, alpha));
    return colours;
}

DPY::AbstractVertexBuffer* BuildColourBuffer(const std::vector<uint32_t>& colours)
{
    DPY::AbstractRenderer* const renderer = DPY::Core::GetInstance()->GetRenderer();
    if (!renderer)
        throw std::runtime_error("no renderer for vertex colours");
    // Held by a unique_ptr until release, so the throws below do not leak the buffer.
    std::unique_ptr<DPY::AbstractVertexBuffer> buffer(renderer->CreateVertexBuffer());
    if (!buffer)
        throw std::runtime_error("vertex buffer not created");
    // No colours still gives a buffer, just without storage, so the object keeps an entry in the
    // map.
    if (colours.empty())
        return buffer.release();
    const uint32_t stride = D3D9::D3DXGetFVFVertexSize(kColourFormat);
    // The stride goes in the upper 16 bits of the last argument: 4 bytes become 0x40000.
    if (!buffer->Construct(uint32_t(colours.size()), kColourFormat, stride << 16))
        throw std::runtime_error("vertex buffer storage not created");
    void* const bytes = buffer->LockAll(0);
    if (!bytes)
        throw std::runtime_error("vertex buffer not locked");
    // The plain copy works because a vertex of this format is exactly one 32-bit colour.
    std::memcpy(bytes, colours.data(), colours.size() * sizeof(uint32_t));
    buffer->Unlock();
    return buffer.release();
}

} // namespace

uint32_t VertexColorMapper::PackColor(float red, float green, float blue, float alpha)
{
    // Each component is already limited to 8 bits, so the shifted parts cannot overlap. (1, 0.5,
    // 0, 1) packs to 0xFFFF8000.
    return (ColourByte(alpha) << 24) | (ColourByte(red) << 16) | (ColourByte(green) << 8) | ColourByte(blue);
}

VertexColorMapper::~VertexColorMapper()
{
    Clear();
}

void VertexColorMapper::LoadFromXML(const std::string& path)
{
    const std::string fullPath = path + ".vtxColor";
    // A missing file is not an error and is not recorded, so a later call looks for it again.
    if (!SYS::MultiFileSystem::Instance().Exists(fullPath)) {
        SYS_LOG_INFO(logger, "VertexColorMapper", "VertexColor file %s does not exist", fullPath.c_str());
        return;
    }
    if (std::find(loadedFiles.begin(), loadedFiles.end(), fullPath) != loadedFiles.end()) {
        SYS_LOG_INFO(logger, "VertexColorMapper", "VertexColor file %s already loaded", fullPath.c_str());
        return;
    }
    try {
        // Recorded before the read, so a file that fails partway is not read again until Clear.
        loadedFiles.push_back(fullPath);
        SYS_LOG_INFO(logger, "VertexColorMapper", "Loading VertexColor file %s", fullPath.c_str());
        const OwnedDocument document(XML::LoadXmlOrBinaryFile(fullPath));
        XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root)
            return;
        for (XML::Element* element = root->GetFirstChild(); element; element = element->GetNextSibling()) {
            if (!element->IsNamed("color"))
                continue;
            std::string objectName;
            int32_t parentUniqueId = 0;
            // Both attributes form the map key, so an element lacking either is skipped and the
            // rest still load.
            if (!element->GetAttribute("objectName", objectName) ||
                !XML::GetAttributeAs(element, "parentUniqueId", parentUniqueId))
                continue;
            // The map takes ownership here; a later element with the same key replaces the earlier
            // buffer.
            SetColorBuffer(objectName, parentUniqueId, BuildColourBuffer(ParseColours(element->GetText())));
        }
    } catch (const std::exception&) {
        SYS_LOG_ERROR(logger, "VertexColorMapper", "Error when loading vertex color : '%s'", path.c_str());
    }
}

void VertexColorMapper::SaveToXML(const std::string& path) const
{
    try {
        const OwnedDocument document(XML::XMLDocument::CreateDocument("vertexColor", path + ".vtxColor"));
        XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root)
            throw std::runtime_error("document not created");
        for (const auto& entry : buffers) {
            XML::Element* const element = root->AddChild("color");
            element->SetAttribute("objectName", entry.first.first);
            element->SetAttribute("parentUniqueId", std::to_string(entry.first.second));
            std::ostringstream text;
            DPY::AbstractVertexBuffer* const buffer = entry.second;
            // A null or empty buffer is written as an element with empty text, which loads back as
            // a buffer without storage.
            const uint32_t count = buffer ? buffer->GetVertexCount() : 0;
            if (count) {
                const auto* const colours = static_cast<const uint32_t*>(buffer->LockAll(0));
                if (!colours)
                    throw std::runtime_error("vertex buffer not locked");
                for (uint32_t i = 0; i < count; ++i) {
                    const uint32_t c = colours[i];
                    if (i)
                        text << ' ';
                    // Written as red, green, blue, alpha, the order ParseColours reads, although
                    // alpha is the top byte in memory. The default six digits are enough to return
                    // to the same byte: 128 is written as 0.501961 and reads back as 128.
                    text << float((c >> 16) & 0xFFu) / 255.0f << ' ' << float((c >> 8) & 0xFFu) / 255.0f << ' '
                         << float(c & 0xFFu) / 255.0f << ' ' << float((c >> 24) & 0xFFu) / 255.0f;
                }
                buffer->Unlock();
            }
            element->SetText(text.str());
        }
        if (!document->Save(path + ".vtxColor"))
            throw std::runtime_error("document not saved");
    } catch (const std::exception&) {
        SYS_LOG_ERROR(logger, "VertexColorMapper", "Error when saving vertex color : '%s'", path.c_str());
    }
}

DPY::AbstractVertexBuffer* VertexColorMapper::GetColorBuffer(const std::string& objectName,
                                                             int32_t parentUniqueId) const
{
    // The mapper keeps ownership: the pointer is good until the entry is replaced or cleared. Null
    // can mean no entry or a stored null.
    const auto found = buffers.find(Key(objectName, parentUniqueId));
    return found == buffers.end() ? nullptr : found->second;
}

void VertexColorMapper::SetColorBuffer(const std::string& objectName, int32_t parentUniqueId,
                                       DPY::AbstractVertexBuffer* buffer)
{
    // operator[] creates a null slot for a new key, and deleting null does nothing. Setting the
    // buffer already stored must not delete it, hence the comparison.
    DPY::AbstractVertexBuffer*& slot = buffers[Key(objectName, parentUniqueId)];
    if (slot != buffer)
        delete slot;
    slot = buffer;
}

void VertexColorMapper::Clear()
{
    for (auto& entry : buffers)
        delete entry.second;
    buffers.clear();
    // Forgetting the names lets the same files be loaded again.
    loadedFiles.clear();
}

} // namespace MDL
