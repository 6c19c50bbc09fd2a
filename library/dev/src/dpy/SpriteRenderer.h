#pragma once

#include <cstdint>

#include "library/dev/src/spm/CameraNode.h"

namespace DPY {

class AbstractShadingEffect;
class AbstractTexture;
class ShaderConstants;

// One screen-aligned textured quad: position and depth, colour, the texture
// rectangle (first corner u, v, second corner u, v), half size and a
// counter-clockwise angle in degrees about (x, y).
struct Sprite
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float angle = 0.0f;
};

// Batches of sprites of one texture with their own 2D camera; a change of
// effect, constants or camera first draws what is queued.
class AbstractSpriteRenderer
{
public:
    // The renderer's sprite renderer's camera for a scope.
    class SpriteCameraChange
    {
    public:
        explicit SpriteCameraChange(SPM::CameraNode* camera);
        ~SpriteCameraChange();
        SpriteCameraChange(const SpriteCameraChange&) = delete;
        SpriteCameraChange& operator=(const SpriteCameraChange&) = delete;

    private:
        AbstractSpriteRenderer* renderer;
        SPM::CameraNode* saved = nullptr;
    };

    AbstractSpriteRenderer(bool pointSprites, bool pointSize);
    virtual ~AbstractSpriteRenderer() = default;
    AbstractSpriteRenderer(const AbstractSpriteRenderer&) = delete;
    AbstractSpriteRenderer& operator=(const AbstractSpriteRenderer&) = delete;

    virtual void AddSprites(AbstractTexture* texture, const Sprite& sprite) = 0;
    virtual void AddSprite(AbstractTexture* texture, const Sprite& sprite) = 0;
    virtual void Flush() = 0;

    // Screen projection, depth 0 .. 1; the back end sizes it when it next draws.
    void ResetCamera();
    void SetShadingEffect(AbstractShadingEffect* effect);
    void SetShaderConstants(ShaderConstants* constants);
    void SetCamera(SPM::CameraNode* value);
    // The textured fixed-function set-up with white, or the untextured one.
    void ApplyFixedStages();

    SPM::CameraNode* GetCamera() const { return camera; }
    SPM::CameraNode& GetBuiltInCamera() { return builtInCamera; }
    bool IsCameraFitted() const { return cameraFitted; }
    void SetCameraFitted(bool value) { cameraFitted = value; }
    bool HasPointSprites() const { return pointSprites; }
    bool HasPointSize() const { return pointSize; }
    AbstractShadingEffect* GetShadingEffect() const { return shadingEffect; }
    ShaderConstants* GetShaderConstants() const { return shaderConstants; }
    AbstractTexture* GetBatchTexture() const { return batchTexture; }

protected:
    void SetBatchTexture(AbstractTexture* texture) { batchTexture = texture; }

private:
    SPM::CameraNode* camera = nullptr;
    SPM::CameraNode builtInCamera;
    bool cameraFitted = false;
    bool pointSprites;
    bool pointSize;
    AbstractShadingEffect* shadingEffect = nullptr;
    ShaderConstants* shaderConstants = nullptr;
    AbstractTexture* batchTexture = nullptr;
};

} // namespace DPY
