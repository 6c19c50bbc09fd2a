#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace DPY {
class AbstractVertexBuffer;
}

namespace MDL {

// The baked per-vertex colours of a level's placed objects, one colour
// buffer an object, read from the level's ".vtxColor" file.
class VertexColorMapper
{
public:
    // (object name, parent unique id).
    using Key = std::pair<std::string, int32_t>;
    using Buffers = std::map<Key, DPY::AbstractVertexBuffer*>;

    VertexColorMapper() = default;
    virtual ~VertexColorMapper();
    VertexColorMapper(const VertexColorMapper&) = delete;
    VertexColorMapper& operator=(const VertexColorMapper&) = delete;

    // Reads path + ".vtxColor" once.
    void LoadFromXML(const std::string& path);
    void SaveToXML(const std::string& path) const;

    DPY::AbstractVertexBuffer* GetColorBuffer(const std::string& objectName, int32_t parentUniqueId) const;
    // Takes the buffer; one stored under the key is deleted.
    void SetColorBuffer(const std::string& objectName, int32_t parentUniqueId, DPY::AbstractVertexBuffer* buffer);
    void Clear();

    const Buffers& GetBuffers() const { return buffers; }

    // Red, green, blue, alpha in 0..1 (clamped) to 0xAARRGGBB.
    static uint32_t PackColor(float red, float green, float blue, float alpha);

private:
    Buffers buffers;
    std::list<std::string> loadedFiles;
};

} // namespace MDL
