#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d9/D3D9Device.h"

// The device drawn for real: OpenGL 2.1 (compatibility) over the window
// layer's context. The device's records stay the source of truth; GL calls
// run only on the thread holding the context (the first drawing thread that
// is not the window thread), the others change records only. While that
// thread has lent its last frame, a Present from another thread borrows the
// context for the time of the present.
namespace D3D9 {

class OpenGLRenderBackEnd : public RenderBackEnd_ABC
{
public:
    // Null, with the reason, when the window has no GL or no context can be
    // made. Window thread: the context is made and released here.
    static std::unique_ptr<OpenGLRenderBackEnd> Create(uint32_t window, std::string& reason);
    ~OpenGLRenderBackEnd() override;

    void Clear(DeviceRecords& records, Surface* target, Surface* depth, uint32_t flags, uint32_t colour, float z,
               uint32_t stencil) override;
    void DrawPrimitiveUP(DeviceRecords& records, uint32_t type, uint32_t count, const void* data,
                         uint32_t stride) override;
    void DrawPrimitive(DeviceRecords& records, uint32_t type, uint32_t startVertex, uint32_t count) override;
    void DrawIndexedPrimitive(DeviceRecords& records, uint32_t type, int32_t baseVertex, uint32_t startIndex,
                              uint32_t count) override;
    void Present(DeviceRecords& records, Surface* backBuffer) override;
    void SetTargets(Surface* target, Surface* depth, Surface* backBuffer) override;
    void ReadBack(DeviceRecords& records, Surface* surface) override;
    void Finish() override;
    void LendLastFrame() override;

    const std::string& GetRendererName() const;
    const std::string& GetVersionName() const;

    class Impl;

private:
    explicit OpenGLRenderBackEnd(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

// The back end a new device on `window` gets: Brisk_D3D9_BACKEND=memory or
// opengl forces one; otherwise OpenGL under a real video driver when a
// context can be made, else the memory back end (with a WARN).
std::unique_ptr<RenderBackEnd_ABC> ChooseRenderBackEnd(void* window);

// Window thread: when devices will draw through OpenGL, the adapter's caps,
// multisample types, description, identifier and modes become the driver's
// (shader levels stay below 2.0: fixed function only).
void DescribeOpenGLAdapter(AdapterScript& script);

} // namespace D3D9
