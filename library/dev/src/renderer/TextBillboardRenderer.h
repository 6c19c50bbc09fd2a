#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace SPM {
class CameraNode;
}

namespace Renderer {

class TextBillboard;

// The text billboards queued for this frame (not owned) and the distances
// that scale and fade them.
class TextBillboardRenderer
{
public:
    TextBillboardRenderer() = default;
    virtual ~TextBillboardRenderer() = default;
    TextBillboardRenderer(const TextBillboardRenderer&) = delete;
    TextBillboardRenderer& operator=(const TextBillboardRenderer&) = delete;

    void AddTextBillboard(TextBillboard* billboard) { queue.push_back(billboard); }
    // An owner that goes during a frame takes its billboard out first, so
    // the queue never holds a freed one.
    void RemoveTextBillboard(TextBillboard* billboard);
    // Each prepared with the camera and the distances, then farthest first.
    void PrepareTextBillboards(SPM::CameraNode& camera);
    // Draws the queue in order and empties it.
    void RenderTextBillboards(SPM::CameraNode& camera);

    const std::vector<TextBillboard*>& GetTextBillboards() const { return queue; }
    float GetNameMinDistance() const { return nameMinDistance; }
    void SetNameMinDistance(float value) { nameMinDistance = value; }
    float GetNameMidDistance() const { return nameMidDistance; }
    void SetNameMidDistance(float value) { nameMidDistance = value; }
    float GetNameMaxDistance() const { return nameMaxDistance; }
    void SetNameMaxDistance(float value) { nameMaxDistance = value; }
    float GetFovFor3DTextScaleComputation() const { return fovFor3DTextScaleComputation; }
    void SetFovFor3DTextScaleComputation(float value) { fovFor3DTextScaleComputation = value; }

private:
    std::vector<TextBillboard*> queue;
    std::vector<std::pair<int64_t, TextBillboard*>> keyed;
    float nameMinDistance = 500.0f;
    float nameMidDistance = 1500.0f;
    float nameMaxDistance = 3000.0f;
    float fovFor3DTextScaleComputation = 0.0f;
};

// A camera with the projection of `camera` and no transform, for drawing in
// its view space.
void MakeViewSpaceCamera(const SPM::CameraNode& camera, SPM::CameraNode& out);

} // namespace Renderer
