#pragma once

#include <cstdint>
#include <string>

#include "sys/Singleton.h"

namespace DPY {

enum eRenderTarget_ClearMode : uint32_t
{
    eClear_Color = 1,
    eClear_Depth = 2,
    eClear_Stencil = 4,
};

// What the framework asks of a renderer each frame.
class AbstractRenderer
{
public:
    virtual ~AbstractRenderer() = default;

    virtual void Clear(uint32_t color, uint32_t mode) = 0;
    // False when drawing is not possible this frame.
    virtual bool BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual bool Present(bool unloadOldTextures) = 0;
    // Saves the back buffer; the format follows the extension.
    virtual bool SaveScreenshot(const std::string& path) = 0;

    void SetClearColor(uint32_t color) { clearColor = color; }
    uint32_t GetClearColor() const { return clearColor; }

private:
    uint32_t clearColor = 0xFF000000u;
};

// Draws nothing; counts the calls so headless runs and tests can see the frames.
class NullRenderer : public AbstractRenderer
{
public:
    void Clear(uint32_t color, uint32_t mode) override;
    bool BeginRender() override;
    void EndRender() override;
    bool Present(bool unloadOldTextures) override;
    // No back buffer to save.
    bool SaveScreenshot(const std::string&) override { return false; }

    void SetCanRender(bool value) { canRender = value; }
    void ResetCounts();

    uint32_t GetClearCount() const { return clearCount; }
    uint32_t GetBeginCount() const { return beginCount; }
    uint32_t GetEndCount() const { return endCount; }
    uint32_t GetPresentCount() const { return presentCount; }
    uint32_t GetLastClearColor() const { return lastClearColor; }
    uint32_t GetLastClearMode() const { return lastClearMode; }

private:
    bool canRender = true;
    uint32_t clearCount = 0;
    uint32_t beginCount = 0;
    uint32_t endCount = 0;
    uint32_t presentCount = 0;
    uint32_t lastClearColor = 0;
    uint32_t lastClearMode = 0;
};

// The display layer's singleton. Until the display component creates a
// device, the null renderer stands in, so the engine's frame runs headless.
class Core : public SYS::Singleton<Core>
{
public:
    enum API
    {
        eAPI_Direct3D9 = 0,
        eAPI_OpenGL = 1,
        eAPI_Null = 2,
    };

    ~Core() override;

    AbstractRenderer* GetRenderer() const { return renderer; }
    // Takes ownership and deletes the previous renderer.
    void SetRenderer(AbstractRenderer* value);
    // Only the null renderer exists on this platform so far.
    void SetAPI(int kind, bool gdiCompatible);

private:
    friend class SYS::Singleton<Core>;
    Core();

    AbstractRenderer* renderer = nullptr;
};

} // namespace DPY
