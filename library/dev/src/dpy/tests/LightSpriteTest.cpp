/*
 * Checks the starting state and the change flag of a light, and the rule that sprites already
 * queued are drawn before the shading effect changes. The light half works on a NullLight
 * directly. The sprite half uses a subclass that counts queued sprites and notes which effect is
 * current at each flush that has something to draw, so the order of flush and effect change can be
 * read back afterwards.
 */
#include "library/dev/src/dpy/Light.h"

#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/SpriteRenderer.h"

namespace {

TEST(LightTest, ANewLightIsAWhiteDirectionalOneAlongZ)
{
    DPY::NullLight light;
    EXPECT_EQ(light.GetType(), 3u);
    EXPECT_EQ(light.GetColour().red, 1.0f);
    EXPECT_EQ(light.GetColour().alpha, 1.0f);
    EXPECT_EQ(light.GetBackColour().red, 0.0f);
    EXPECT_EQ(light.GetBackColour().alpha, 1.0f);
    EXPECT_TRUE(light.IsChanged());
    EXPECT_TRUE(light.CastsShadow());
    EXPECT_EQ(light.GetDirection(), SPM::V3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(light.GetPosition(), SPM::V3d(0.0f, 0.0f, 0.0f));

    // The flag starts out set, so it is cleared before each setter; otherwise the checks would
    // pass even if a setter did not raise it.
    light.SetChanged(false);
    light.SetPosition(SPM::V3d(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(light.IsChanged());
    light.SetChanged(false);
    // A direction of length 2 reads back with length 1, so the setter normalises it.
    light.SetDirection(SPM::V3d(0.0f, 0.0f, 2.0f));
    EXPECT_TRUE(light.IsChanged());
    EXPECT_NEAR(light.GetDirection().z, 1.0f, 1e-6f);
    EXPECT_NEAR(light.GetDirection().x, 0.0f, 1e-6f);
    EXPECT_EQ(light.GetPosition(), SPM::V3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(light.GetNode().GetWorldMatrix().pos, SPM::V3d(1.0f, 2.0f, 3.0f));
}

// Records what it draws and with which effect.
class RecordingSprites : public DPY::AbstractSpriteRenderer
{
public:
    RecordingSprites() : AbstractSpriteRenderer(true, false) {}
    void AddSprites(DPY::AbstractTexture* texture, const DPY::Sprite& sprite) override { AddSprite(texture, sprite); }
    void AddSprite(DPY::AbstractTexture*, const DPY::Sprite&) override { ++queued; }
    void Flush() override
    {
        // An empty flush leaves no entry, so flushes made before any sprite was added do not show
        // up in the list.
        if (queued)
            flushedWith.push_back(GetShadingEffect());
        queued = 0;
    }

    int queued = 0;
    std::vector<DPY::AbstractShadingEffect*> flushedWith;
};

TEST(SpriteRendererTest, ChangingTheEffectDrawsWhatIsQueuedWithThePreviousOne)
{
    RecordingSprites sprites;
    EXPECT_EQ(sprites.GetBuiltInCamera().GetProjectionType(), 3);
    EXPECT_EQ(sprites.GetBuiltInCamera().GetNear(), 0.0f);
    EXPECT_EQ(sprites.GetBuiltInCamera().GetFar(), 1.0f);
    EXPECT_FALSE(sprites.IsCameraFitted());
    EXPECT_TRUE(sprites.HasPointSprites());

    DPY::NullShadingEffect first;
    DPY::NullShadingEffect second;
    sprites.SetShadingEffect(&first);
    sprites.AddSprite(nullptr, DPY::Sprite());
    sprites.AddSprite(nullptr, DPY::Sprite());
    sprites.SetShadingEffect(&second);
    // One entry for two sprites: they went out in a single flush, while the first effect was still
    // the current one.
    EXPECT_EQ(sprites.flushedWith, std::vector<DPY::AbstractShadingEffect*>{&first});
    EXPECT_EQ(sprites.GetShadingEffect(), &second);
}

} // namespace
