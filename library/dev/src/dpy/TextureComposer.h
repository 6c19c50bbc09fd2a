#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DPY {

class AbstractTexture;

// Draws layers of textures, each tinted by its colour, into one named
// texture, at the first layer's size. While the device cannot render,
// Compose keeps the layers and waits.
class TextureComposer
{
public:
    TextureComposer() = default;
    virtual ~TextureComposer() = default;
    TextureComposer(const TextureComposer&) = delete;
    TextureComposer& operator=(const TextureComposer&) = delete;

    void AddLayer(AbstractTexture* texture, uint32_t argb);
    // True once done (or with no layer); false while the device cannot
    // render, the layers being kept for a later try.
    bool Compose();
    bool Compose(const std::string& resultName, uint32_t alphaReference);

    // A result name was given: no more layers go to this composition.
    bool IsFinished() const { return !name.empty(); }
    bool IsWaiting() const { return waiting; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    uint32_t GetAlphaReference() const { return alphaReference; }
    void SetAlphaReference(uint32_t value) { alphaReference = value; }
    std::size_t GetLayerCount() const { return textures.size(); }

private:
    // False while the device cannot render.
    bool DrawLayers();

    std::string name;
    std::vector<AbstractTexture*> textures;
    std::vector<uint32_t> colours;
    uint32_t alphaReference = 0;
    bool waiting = false;
};

} // namespace DPY
