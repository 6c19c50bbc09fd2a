#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Singleton.h"

namespace CLN {
class Volume_ABC;
}

namespace DPY {

class AbstractRenderer;
class AbstractShadingEffect;
class HardwareFont;
class Mesh;

// Debug drawing: coloured 3D segments queued between two flushes, debug texts,
// and the numbered debug flags that the drawing code of the other modules
// tests. Segments are drawn with one call a flush from a dynamic line-list
// mesh, texts at once with an "Arial" hardware font. Without a renderer the
// queue is only recorded: Flush empties it.
class BatchRenderer : public SYS::Singleton<BatchRenderer>
{
public:
    static const int kNumDebugFlags = 30;
    // A flush runs as soon as this many vertices are queued (the vertex
    // buffer holds 65535).
    static const std::size_t kFlushThreshold = 65532;

    struct Vertex
    {
        SPM::V3d position;
        uint32_t colour;
    };

    struct Text
    {
        SPM::V3d position; // x and y only for screen texts
        SPM::V2d offset;   // pixels
        std::string text;
        uint32_t colour;
        bool atWorldPosition;
    };

    void AddLine(const SPM::V3d& a, const SPM::V3d& b);
    void AddTriangle(const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c);
    // The segment from start to start + 4 x direction.
    void AddVector(const SPM::V3d& start, const SPM::V3d& direction);
    void AddCircle(const SPM::V3d& centre, const SPM::V3d& axis, float radius);
    void AddSphere(const SPM::V3d& centre, float radius);
    // Along the frame's Z axis.
    void AddCylinder(const SPM::Mtx4x3& frame, float halfLength, float radius);
    // The 12 edges of the box of the half extents placed by the frame.
    void AddBox(const SPM::V3d& halfExtents, const SPM::Mtx4x3& frame);
    // The axis-aligned box between two corners.
    void AddBox(const SPM::V3d& min, const SPM::V3d& max);
    void AddAABox(const SPM::V3d& max, const SPM::V3d& min);
    void AddOrientedBox(const SPM::V3d& halfSizes, const SPM::Mtx4x3& world) { AddBox(halfSizes, world); }
    // A cylinder of the capsule's length along the matrix's Z axis, with a
    // cross of circles at each end.
    void AddCapsule(const SPM::Mtx4x3& world, float radius, float length);
    // The outline of a box or sphere (recorded too); any other volume draws
    // nothing.
    void AddVolume(const CLN::Volume_ABC& volume);
    // Red right, green up, blue at; the colour stays blue.
    void AddAxes(const SPM::Mtx4x3& frame, float length);
    void AddClosedPolyline(const std::vector<SPM::V3d>& points);
    void AddClosedPolylines(const std::vector<std::vector<SPM::V3d>>& lists);

    // Drawn at once at the position moved by the offset.
    void AddText(const SPM::V2d& screenPosition, const std::string& text, const SPM::V2d& offset = SPM::V2d());
    // Projected through the driver's current camera; a point the camera
    // cannot project (behind it, beyond its far distance) draws nothing.
    void AddTextAtWorldPosition(const SPM::V3d& worldPosition, const std::string& text,
                                const SPM::V2d& offset = SPM::V2d());

    void SetColour(uint32_t argb) { colour = argb; }
    uint32_t GetColour() const { return colour; }
    void SetCircleSegments(unsigned count) { circleSegments = count; }
    unsigned GetCircleSegments() const { return circleSegments; }
    void SetScreenMode(bool on) { screenMode = on; }
    bool IsScreenMode() const { return screenMode; }

    // Indices outside 0..29 read as clear and are not stored.
    bool IsDebugFlagSet(int index) const;
    void SetDebugFlag(int index, bool on);
    void ResetDebugFlags() { debugFlags = 0; }
    // The debug draws of every element test this first: with no flag set
    // they return at once.
    bool IsAnyDebugFlagSet() const { return debugFlags != 0; }

    // One reference for an owner's life (the game engine): the batch, its
    // flags and its device objects then live across frames instead of being
    // made and dropped by each drawing call.
    class Lease
    {
    public:
        Lease() : batch(GetInstance()) {}
        ~Lease() { ReleaseInstance(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        BatchRenderer& Get() const { return *batch; }

    private:
        BatchRenderer* batch;
    };

    void Flush();

    // What has been asked for since the last flush (texts and volumes since
    // the last ClearRecorded).
    const SYS::PointerFreeVector<Vertex>& GetQueuedVertices() const { return vertices; }
    const std::vector<Text>& GetTexts() const { return texts; }
    const std::vector<const CLN::Volume_ABC*>& GetVolumes() const { return volumes; }
    unsigned GetNumFlushes() const { return flushes; }
    void ClearRecorded();

    // The mesh, effect and font made with the renderer, dropped when that
    // renderer goes (the renderer's destructor calls it); made again with the
    // next one on demand.
    void ReleaseDeviceObjects(const AbstractRenderer* renderer);
    Mesh* GetMesh() const { return mesh; }
    AbstractShadingEffect* GetEffect() const { return effect; }
    HardwareFont* GetFont() const { return font; }

private:
    friend class SYS::Singleton<BatchRenderer>;
    BatchRenderer();
    ~BatchRenderer() override;

    // True when the device objects exist for the current renderer.
    bool EnsureDeviceObjects();
    void DrawText(float x, float y, const std::string& text);
    void DrawQueue();

    uint32_t debugFlags = 0;
    uint32_t colour = 0xFFFFFFFFu;
    unsigned circleSegments = 10;
    bool screenMode = false;
    unsigned flushes = 0;
    SYS::PointerFreeVector<Vertex> vertices;
    std::vector<Text> texts;
    std::vector<const CLN::Volume_ABC*> volumes;
    const AbstractRenderer* deviceOwner = nullptr;
    Mesh* mesh = nullptr;
    AbstractShadingEffect* effect = nullptr;
    HardwareFont* font = nullptr;
};

} // namespace DPY
