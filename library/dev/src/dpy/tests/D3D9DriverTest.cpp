// The Direct3D 9 driver's state cache over the memory device, the global
// shader constants it keeps in step, and its re-applying after a reset.
#include "library/dev/src/dpy/D3D9Driver.h"

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Light.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The fixture for the driver tests. Each test drives the state cache through the driver and then
// checks two things on the device side: how many calls reached it, from the call log, and what it
// now holds, from its records. A request answered by the cache shows up as a call that is absent.
class D3D9DriverTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        TST::D3D9Fixture::SetUp();
        MakeRenderer();
        driver = dynamic_cast<DPY::D3D9Driver*>(renderer->GetDriver());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // the pointer without checking it again.
        ASSERT_NE(driver, nullptr);
    }
    // Borrowed from the renderer, so the fixture never deletes it.
    DPY::D3D9Driver* driver = nullptr;
};

// A texture with a device object of its own, counting its sampler setups.
class DeviceTexture : public DPY::NullTexture
{
public:
    // Needs a device, so it can only be built once the renderer is made. The managed pool lets the
    // texture live through a device reset, which the reset test relies on.
    DeviceTexture() : DPY::NullTexture("device")
    {
        DPY::D3D9DeviceHandler::GetDevice()->CreateTexture(4, 4, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED,
                                                           &texture, nullptr);
    }
    ~DeviceTexture() override { texture->Release(); }
    // Only counts, so the texture adds no sampler calls of its own to the call log.
    void ApplySamplerStates(uint32_t) override { ++samplerSetups; }
    // The driver binds this pointer, so a test can compare it directly with the texture in the
    // device records.
    void* GetDeviceTexture() const override { return texture; }

    D3D9::BaseTexture* texture = nullptr;
    int samplerSetups = 0;
};

} // namespace

// Each row goes through one kind of state with the values 2, 2, then 3 three times, then 2. The
// cache may only take over a value the device accepted; otherwise a refused value would count as
// set and never be sent again.
TEST_F(D3D9DriverTest, AStateSetTwiceMakesOneCallAndAFailedOneIsTriedAgain)
{
    struct Row
    {
        // The name under which the call log counts the call and FailCall makes it fail.
        const char* call;
        std::function<void(DPY::D3D9Driver&, uint32_t)> set;
        const char* error; // for the value 3
    };
    const Row rows[] = {
        {"SetRenderState", [](DPY::D3D9Driver& d, uint32_t v) { d.SetRenderState(27, v); },
         "Error while setting render state 27, 3"},
        // A number past the device's own states is cached as well.
        {"SetRenderState", [](DPY::D3D9Driver& d, uint32_t v) { d.SetRenderState(300, v); },
         "Error while setting render state 300, 3"},
        {"SetSamplerState", [](DPY::D3D9Driver& d, uint32_t v) { d.SetSamplerState(2, 5, v); },
         "Error while setting sampler state 2, 5, 3"},
        {"SetTextureStageState", [](DPY::D3D9Driver& d, uint32_t v) { d.SetTextureStageState(7, 4, v); },
         "Error while setting texture state 7, 4, 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        // The rows share one log and two of them use the same call name, so it is emptied before
        // each.
        D3D9::ClearCallLog();
        row.set(*driver, 2);
        row.set(*driver, 2);
        EXPECT_EQ(D3D9::CountCalls(row.call), 1);

        // A new value refused: the cache keeps the old one, so the next
        // request for it goes to the device again, once.
        D3D9::FailCall(row.call, D3D9::Result::INVALIDCALL);
        // A fresh capture for each row, so the count of one error below covers this row alone.
        TST::LogCapture log;
        D3D9::ClearCallLog();
        row.set(*driver, 3);
        // Of the three requests for 3, the refused one alone is logged.
        EXPECT_EQ(log.Count(row.error, "ERROR"), 1) << log.Dump();
        row.set(*driver, 3);
        row.set(*driver, 3);
        // The refused request and the repeated one make two calls; the third request finds 3 in
        // the cache.
        EXPECT_EQ(D3D9::CountCalls(row.call), 2);
        // The cache holds the latest value only, so going back to 2 is a change again and makes
        // the third call.
        row.set(*driver, 2);
        EXPECT_EQ(D3D9::CountCalls(row.call), 3);
    }
}

TEST_F(D3D9DriverTest, UnknownValuesAndStagesPastTheCacheAlwaysReachTheDevice)
{
    // Stage 9 is past the cached sampler stages, so the same value sent twice makes two calls.
    driver->SetSamplerState(9, 1, 3);
    driver->SetSamplerState(9, 1, 3);
    driver->SetTextureStageState(8, 1, 1);
    // Stage 0 is cached, so here it is the value that forces the call: 0xFFFFFFFF never counts as
    // already set, even straight after itself.
    driver->SetSamplerState(0, 1, 0xFFFFFFFFu);
    driver->SetSamplerState(0, 1, 0xFFFFFFFFu);
    // Two calls for stage 9 and two for the value 0xFFFFFFFF.
    EXPECT_EQ(D3D9::CountCalls("SetSamplerState"), 4);
    // The device has no ninth stage: refused and logged, nothing broken.
    EXPECT_EQ(D3D9::CountCalls("SetTextureStageState"), 1);
    EXPECT_EQ(Device()->GetRecords().samplerStates[9].at(1), 3u);
}

TEST_F(D3D9DriverTest, AStateNeverSetIsReadFromTheDeviceOnce)
{
    // Set on the device directly, past the driver, so the driver's cache knows nothing of the
    // value.
    Device()->SetRenderState(60, 0x80FF00FFu);
    D3D9::ClearCallLog();
    EXPECT_EQ(driver->GetRenderState(60), 0x80FF00FFu);
    EXPECT_EQ(driver->GetRenderState(60), 0x80FF00FFu);
    // The first read asks the device and fills the cache, which answers the second.
    EXPECT_EQ(D3D9::CountCalls("GetRenderState"), 1);
    // A value learnt by reading counts as set, so asking for the same one sends nothing.
    driver->SetRenderState(60, 0x80FF00FFu);
    EXPECT_EQ(D3D9::CountCalls("SetRenderState"), 0);
}

TEST_F(D3D9DriverTest, TexturesAreBoundOnceAndNoTextureDisablesTheStage)
{
    DeviceTexture texture;
    // The second request skips the binding but still applies the sampler states, hence one
    // SetTexture call and two sampler setups. They belong to the texture and may change while it
    // stays bound.
    driver->SetTexture(2, &texture);
    driver->SetTexture(2, &texture);
    EXPECT_EQ(D3D9::CountCalls("SetTexture"), 1);
    EXPECT_EQ(texture.samplerSetups, 2);
    EXPECT_EQ(Device()->GetRecords().textures[2], texture.texture);

    driver->SetTexture(3, nullptr);
    // A copy taken at this moment; later calls do not show in it, so each later check asks for the
    // records again.
    const D3D9::DeviceRecords records = Device()->GetRecords();
    EXPECT_EQ(records.stageStates[3].at(D3D9::TextureStage::COLOROP), D3D9::TextureOp::DISABLE);
    EXPECT_EQ(records.textures[3], nullptr);

    // Stages past the list are bound every time, never remembered.
    D3D9::ClearCallLog();
    driver->SetTexture(9, &texture);
    driver->SetTexture(9, &texture);
    EXPECT_EQ(D3D9::CountCalls("SetTexture"), 2);

    D3D9::FailCall("SetTexture", D3D9::Result::INVALIDCALL);
    TST::LogCapture log;
    // A texture not bound before, so the request cannot be answered from the cache and has to meet
    // the failure.
    DeviceTexture other;
    driver->SetTexture(4, &other);
    EXPECT_TRUE(log.Contains("Error while setting texture on stage 4", "ERROR"));
    D3D9::ClearCallLog();
    // The failed binding was not remembered, so the same request reaches the device again.
    driver->SetTexture(4, &other);
    EXPECT_EQ(D3D9::CountCalls("SetTexture"), 1);
}

TEST_F(D3D9DriverTest, AnUnboundStageIsUnboundOnceAndKeepsItsOperations)
{
    // Gives the stage an operation of its own, so the check below can tell that unbinding left it
    // alone.
    driver->SetTextureStageState(0, D3D9::TextureStage::COLOROP, D3D9::TextureOp::MODULATE);
    D3D9::ClearCallLog();
    driver->UnbindTexture(0);
    driver->UnbindTexture(0);
    EXPECT_EQ(D3D9::CountCalls("SetTexture"), 1);
    // This is the difference from SetTexture with no texture, which also sets the stage's colour
    // operation to DISABLE.
    EXPECT_EQ(D3D9::CountCalls("SetTextureStageState"), 0);
    EXPECT_EQ(Device()->GetRecords().textures[0], nullptr);
    EXPECT_EQ(Device()->GetRecords().stageStates[0].at(D3D9::TextureStage::COLOROP), D3D9::TextureOp::MODULATE);

    // Anything bound since, or a failed unbind, makes the next one reach the device.
    DeviceTexture texture;
    struct Row
    {
        const char* what;
        bool bind;
        bool fail;
    };
    // In the second row a texture is bound first, because an unbind of an empty stage would be
    // skipped and never meet the failure. The failed unbind must not be remembered as done, or the
    // texture would stay on the device.
    for (const Row& row : {Row{"after a texture", true, false}, Row{"after a failed unbind", false, true}}) {
        SCOPED_TRACE(row.what);
        if (row.bind)
            driver->SetTexture(0, &texture);
        if (row.fail) {
            driver->SetTexture(0, &texture);
            D3D9::FailCall("SetTexture", D3D9::Result::INVALIDCALL);
            driver->UnbindTexture(0);
        }
        // Emptied after the preparation, so that only the last unbind is counted.
        D3D9::ClearCallLog();
        driver->UnbindTexture(0);
        EXPECT_EQ(D3D9::CountCalls("SetTexture"), 1);
        EXPECT_EQ(Device()->GetRecords().textures[0], nullptr);
    }
    // SetTexture with no texture still disables the stage.
    driver->SetTexture(0, nullptr);
    EXPECT_EQ(Device()->GetRecords().stageStates[0].at(D3D9::TextureStage::COLOROP), D3D9::TextureOp::DISABLE);
}

TEST_F(D3D9DriverTest, ATextureTransformSetAgainIsNotSentUntilItChangesOrTheDeviceResets)
{
    SPM::Mtx4x3 repeat = SPM::Mtx4x3::Identity();
    // Doubles the x axis, so element (0,0) is 2 here and 1 in the identity that replaces it; the
    // record below then shows which of the two arrived last.
    repeat.right = SPM::V3d(2.0f, 0.0f, 0.0f);
    driver->SetWorldTransform(D3D9::Transform::TEXTURE0, repeat);
    driver->SetWorldTransform(D3D9::Transform::TEXTURE0, repeat);
    EXPECT_EQ(D3D9::CountCalls("SetTransform"), 1);
    driver->SetWorldTransform(D3D9::Transform::TEXTURE0, SPM::Mtx4x3::Identity());
    EXPECT_EQ(D3D9::CountCalls("SetTransform"), 2);
    EXPECT_EQ(Device()->GetRecords().transforms[D3D9::Transform::TEXTURE0].m[0][0], 1.0f);
    // World matrices are sent each time: the palette follows them.
    driver->SetWorldTransform(D3D9::Transform::WORLD, repeat);
    driver->SetWorldTransform(D3D9::Transform::WORLD, repeat);
    // Two calls from the texture transform and two from the world matrix, the second of which was
    // not skipped although it was the same.
    EXPECT_EQ(D3D9::CountCalls("SetTransform"), 4);

    renderer->GetDeviceHandler().ResetDevice();
    D3D9::ClearCallLog();
    // The same identity as was last sent. It must go out again because the reset makes the driver
    // forget its texture transforms; if it did not, the request would be skipped as already made.
    driver->SetWorldTransform(D3D9::Transform::TEXTURE0, SPM::Mtx4x3::Identity());
    EXPECT_EQ(D3D9::CountCalls("SetTransform"), 1);
}

// Fills the watched constants with a marker, sets one transform, and looks at what no longer holds
// the marker. This shows both which constants were written and that the others were left alone.
TEST_F(D3D9DriverTest, WorldMatricesFeedThePaletteAndOnlyWorldZeroTheWorldConstants)
{
    using Storage = DPY::DPY_ShaderGlobalConstantStorage;
    core->GetGraphicConfiguration().SetScreen(&screen);
    Storage& constants = *Storage::GetInstance();
    const uint32_t watched[] = {Storage::eWorldView, Storage::eWorldViewProjection, Storage::eWorld,
                                Storage::eWorldViewMatrixArray};
    SPM::Mtx4x3 world = SPM::Mtx4x3::Identity();
    world.pos = SPM::V3d(1.0f, 2.0f, 3.0f);
    struct Row
    {
        uint32_t transform;
        bool worldConstants;
        // The palette entry expected to change, or -1 for none.
        int paletteEntry;
    };
    // World matrices start at 256, so 257 feeds entry 1 and 256 feeds entry 0 along with the world
    // constants. 256 + 64 would be entry 64, which is past the palette, and 2 is no world matrix;
    // both reach the device alone.
    const Row rows[] = {{257, false, 1}, {256, true, 0}, {256 + 64, false, -1}, {2, false, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transform);
        for (uint32_t id : watched) {
            float* data = constants.GetData(id);
            // A register is four floats. 7 occurs in none of the values expected here, so it marks
            // what was not written.
            std::fill(data, data + constants.GetRegisterCount(id) * 4, 7.0f);
        }
        driver->SetWorldTransform(row.transform, world);
        for (uint32_t id : {Storage::eWorldView, Storage::eWorldViewProjection, Storage::eWorld})
            EXPECT_EQ(constants.GetData(id)[0] != 7.0f, row.worldConstants) << Storage::GetConstantName(id);
        const float* palette = constants.GetData(Storage::eWorldViewMatrixArray);
        const uint32_t count = constants.GetRegisterCount(Storage::eWorldViewMatrixArray) * 4;
        // Floats in one palette entry, taken from the size of the whole array, so the loop follows
        // the storage's own layout.
        const uint32_t perEntry = count / Storage::kPaletteEntries;
        for (uint32_t n = 0; n < Storage::kPaletteEntries; ++n) {
            const bool changed = !std::all_of(palette + n * perEntry, palette + (n + 1) * perEntry,
                                              [](float f) { return f == 7.0f; });
            // Checked for each entry, so a matrix written to a neighbouring entry fails as well as
            // a missing one.
            EXPECT_EQ(changed, static_cast<int>(n) == row.paletteEntry) << n;
        }
        // Every row's transform must reach the device, whatever it did to the constants.
        const D3D9::Matrix set = Device()->GetRecords().transforms.at(row.transform);
        EXPECT_EQ(set.m[3][2], 3.0f);
        // The 4x3 matrix has no fourth column; the driver fills it in, with 1 in the corner below
        // the axes.
        EXPECT_EQ(set.m[3][3], 1.0f);
    }
}

// Worked out only when read (fixed-function draws never read them), the
// world's constants are still those of the world and the view and projection
// it was set under, and never overwrite what was stored after it.
TEST_F(D3D9DriverTest, WorldConstantsReadLateAreThoseOfTheirWorldAndCamera)
{
    using Storage = DPY::DPY_ShaderGlobalConstantStorage;
    core->GetGraphicConfiguration().SetScreen(&screen);
    Storage& constants = *Storage::GetInstance();
    // Reads a constant back as a matrix. The registers hold columns, so element (3, 0), the x
    // translation, is float 3 of the first register. GetData is the read that makes the pending
    // world constants, so the moment this is called matters.
    const auto stored = [&](uint32_t id) {
        const float* const data = constants.GetData(id);
        SPM::Mtx4x4 m;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                m(row, column) = data[column * 4 + row];
        return m;
    };
    // Compares exactly: the expected matrices go through the same MultiplyAsDevice, so rounding
    // gives no difference to allow for.
    const auto expectEqual = [](const SPM::Mtx4x4& actual, const SPM::Mtx4x4& expected, const char* what) {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(actual(row, column), expected(row, column)) << what << " " << row << "," << column;
    };
    const auto placed = [](float x, float y, float z) {
        SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
        m.pos = SPM::V3d(x, y, z);
        return m;
    };
    SPM::CameraNode camera;
    camera.SetLocalMatrix(placed(0.0f, 0.0f, -10.0f));
    driver->SetCamera(&camera);
    // Kept as copies, since the driver's own view and projection change before the constants are
    // read.
    const SPM::Mtx4x4 view = driver->GetViewMatrix();
    const SPM::Mtx4x4 projection = driver->GetProjectionMatrix();
    const SPM::Mtx4x3 world = placed(1.0f, 2.0f, 3.0f);
    driver->SetWorldTransform(world);
    // The camera moves and another projection is set before any read.
    camera.SetLocalMatrix(placed(5.0f, 0.0f, 0.0f));
    // Moving the node alone does not change the driver's view; applying the camera takes the new
    // place over.
    driver->ApplyCamera();
    SPM::Mtx4x4 other = SPM::Mtx4x4::Identity();
    other(0, 0) = 3.0f;
    driver->SetProjection(other);
    // Guards the test itself: with an unchanged view, constants made from the wrong camera would
    // pass unnoticed.
    ASSERT_NE(driver->GetViewMatrix()(3, 0), view(3, 0));
    // Vectors are rows, so the world comes first, then the view, then the projection.
    const SPM::Mtx4x4 worldView = DPY::MultiplyAsDevice(SPM::Mtx4x4(world), view);
    expectEqual(stored(Storage::eWorldView), worldView, "world-view");
    expectEqual(stored(Storage::eWorldViewProjection), DPY::MultiplyAsDevice(worldView, projection),
                "world-view-projection");
    expectEqual(stored(Storage::eWorld), SPM::Mtx4x4(world), "world");

    // A later world replaces it; a palette entry set next finds entry 0 made.
    const SPM::Mtx4x3 second = placed(4.0f, 5.0f, 6.0f);
    driver->SetWorldTransform(second);
    // Entry 1 is set while the constants of the second world are still unread; both entries must
    // be right afterwards.
    driver->SetWorldTransform(D3D9::Transform::WORLD + 1, world);
    const float* const palette = constants.GetData(Storage::eWorldViewMatrixArray);
    const SPM::Mtx4x4 secondView = DPY::MultiplyAsDevice(SPM::Mtx4x4(second), driver->GetViewMatrix());
    // An entry is three registers, one for each column of a 4x3 matrix. Float 3 is therefore the x
    // translation of entry 0, and float 12 + 3 that of entry 1.
    EXPECT_EQ(palette[3], secondView(3, 0));
    EXPECT_EQ(palette[12 + 3], DPY::MultiplyAsDevice(SPM::Mtx4x4(world), driver->GetViewMatrix())(3, 0));

    // Stored straight after a world, a constant keeps the stored value.
    driver->SetWorldTransform(world);
    const SPM::Mtx4x4 written(placed(7.0f, 8.0f, 9.0f));
    // Stored while the world's own constants are still pending. Working those out later must leave
    // this one alone, yet still fill in the world-view constant next to it.
    constants.SetMatrix(Storage::eWorld, written);
    expectEqual(stored(Storage::eWorld), written, "written world");
    expectEqual(stored(Storage::eWorldView), DPY::MultiplyAsDevice(SPM::Mtx4x4(world), driver->GetViewMatrix()),
                "world-view beside it");
}

TEST_F(D3D9DriverTest, LightsWithoutAValidScreenSetOnlyTheDevice)
{
    using Storage = DPY::DPY_ShaderGlobalConstantStorage;
    Storage& constants = *Storage::GetInstance();
    DPY::NullLight light;
    light.SetColour(0.5f, 0.25f, 1.0f, 1.0f);
    light.SetDirection(SPM::V3d(0.0f, 0.0f, 1.0f));
    // The red byte is 0x33, or 51, and 51 / 255 gives the 0.2 expected in the ambient constant.
    driver->SetAmbientColour(0xFF336699u);
    for (const bool valid : {false, true}) {
        SCOPED_TRACE(valid);
        core->GetGraphicConfiguration().SetScreen(valid ? &screen : nullptr);
        // A marker no colour would give: it stays when the light's constant is not written and
        // becomes the light's red, 0.5, when it is.
        constants.GetData(Storage::eLightDirectional)[0] = -1.0f;
        D3D9::ClearCallLog();
        driver->SetLight(1, &light);
        const D3D9::DeviceRecords records = Device()->GetRecords();
        EXPECT_EQ(records.lights.at(1).Diffuse.g, 0.25f);
        EXPECT_EQ(records.renderStates.at(D3D9::RenderState::AMBIENT), 0xFF336699u);
        // The ambient constant does not depend on the screen, unlike the directional one.
        EXPECT_FLOAT_EQ(constants.GetData(Storage::eLightAmbient)[0], 0x33 / 255.0f);
        EXPECT_EQ(constants.GetData(Storage::eLightDirectional)[0], valid ? 0.5f : -1.0f);
    }
}

TEST_F(D3D9DriverTest, ACameraSetsTheProjectionAndViewAndNoCameraNothing)
{
    using Storage = DPY::DPY_ShaderGlobalConstantStorage;
    driver->SetCamera(nullptr);
    // With no camera there is nothing to apply, so no transform is sent and the device keeps its
    // own.
    driver->ApplyCamera();
    EXPECT_EQ(D3D9::CountCalls("SetTransform"), 0);

    // Setting a camera applies it.
    driver->UseDefaultCamera();
    // One call for the projection and one for the view.
    EXPECT_EQ(D3D9::CountCalls("SetTransform"), 2);
    const D3D9::DeviceRecords records = Device()->GetRecords();
    EXPECT_EQ(records.transforms.count(D3D9::Transform::PROJECTION), 1u);
    EXPECT_EQ(records.transforms.count(D3D9::Transform::VIEW), 1u);
    SPM::Mtx4x4 projection;
    driver->GetProjection(projection);
    EXPECT_EQ(projection(0, 0), driver->GetProjectionMatrix()(0, 0));
    // Element (0, 0) comes first whether a matrix is stored by rows or by columns, so it can be
    // compared without turning the matrix round.
    EXPECT_EQ(Storage::GetInstance()->GetData(Storage::eProjection)[0], driver->GetProjectionMatrix()(0, 0));
}

TEST_F(D3D9DriverTest, StatesNeverSetReadAsTheDevicesDefaultsSoTurningThemOffReachesIt)
{
    // Read through the driver first, as a stack change does: the device's
    // defaults, so that switching them off is a change the device sees.
    struct Row
    {
        uint32_t state, defaultValue, changed;
    };
    // Several defaults are not 0. If the cache took an unset ZENABLE for 0, switching it off would
    // look like no change, the call would be dropped, and the device would go on testing depth.
    const Row rows[] = {
        {D3D9::RenderState::ZENABLE, 1, 0},
        {D3D9::RenderState::ZWRITEENABLE, 1, 0},
        {D3D9::RenderState::CULLMODE, D3D9::Cull::CCW, D3D9::Cull::NONE},
        {D3D9::RenderState::LIGHTING, 1, 0},
        {D3D9::RenderState::SRCBLEND, D3D9::BlendFactor::ONE, D3D9::BlendFactor::SRCALPHA},
        {D3D9::RenderState::ALPHABLENDENABLE, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(driver->GetRenderState(row.state), row.defaultValue);
        driver->SetRenderState(row.state, row.changed);
        EXPECT_EQ(Device()->GetRecords().renderStates.at(row.state), row.changed);
    }
}

TEST_F(D3D9DriverTest, ANewFirstTargetGetsTheViewportOfItsWholeSize)
{
    std::unique_ptr<DPY::AbstractRenderTarget> target(renderer->CreateRenderTarget());
    ASSERT_TRUE(target->Construct(DPY::eRenderTarget_ColorSurface, 64, 32, DPY::TextureFormat::A8R8G8B8, 0, false));
    // A viewport unlike the target's size, so that the check sees it replaced and not merely left
    // as it was.
    driver->SetViewport(SPM::Rectangle<int, int>(10, 20, 300, 200));
    driver->SetRenderTarget(0, target.get());
    SPM::Rectangle<int, int> viewport = driver->GetViewport();
    EXPECT_EQ(viewport.x, 0);
    EXPECT_EQ(viewport.y, 0);
    EXPECT_EQ(viewport.width, 64);
    EXPECT_EQ(viewport.height, 32);
    // Puts the default targets back while the target is still alive; the viewport grows to the
    // screen's size again.
    driver->BindDefaultRenderTargets();
    viewport = driver->GetViewport();
    EXPECT_EQ(viewport.width, int(screen.GetWidth()));
    EXPECT_EQ(viewport.height, int(screen.GetHeight()));
}

TEST_F(D3D9DriverTest, ViewportAndScissorReachTheDevice)
{
    driver->SetViewport(SPM::Rectangle<int, int>(10, 20, 300, 200));
    const SPM::Rectangle<int, int> viewport = driver->GetViewport();
    EXPECT_EQ(viewport.x, 10);
    EXPECT_EQ(viewport.height, 200);
    // The failure shows that the viewport is read from the device at each request: 300 was just
    // set, yet the result is an empty rectangle.
    D3D9::FailCall("GetViewport", D3D9::Result::INVALIDCALL);
    EXPECT_EQ(driver->GetViewport().width, 0);

    driver->SetScissorRect(SPM::Rectangle<int, int>(5, 6, 10, 20));
    D3D9::DeviceRecords records = Device()->GetRecords();
    EXPECT_EQ(records.renderStates.at(174), 1u);
    // The device wants edges, not sizes: 5 + 10 = 15 on the right and 6 + 20 = 26 at the bottom.
    EXPECT_EQ(records.scissor.right, 15);
    EXPECT_EQ(records.scissor.bottom, 26);
    driver->ClearScissorRect();
    EXPECT_EQ(Device()->GetRecords().renderStates.at(174), 0u);
}

TEST_F(D3D9DriverTest, AfterAResetTheDeviceCarriesEveryCachedStateAndNoTexture)
{
    DeviceTexture texture;
    driver->SetRenderState(27, 1);
    driver->SetRenderState(7, 0);
    driver->SetRenderState(300, 5);
    driver->SetSamplerState(1, 6, 2);
    driver->SetTextureStageState(0, 1, 4);
    driver->SetTexture(5, &texture);
    // The reset handler is how the driver hears of the reset; unconnected, it would not send its
    // states again.
    EXPECT_TRUE(driver->IsResetHandlerConnected());
    renderer->GetDeviceHandler().ResetDevice();
    const D3D9::DeviceRecords records = Device()->GetRecords();
    EXPECT_EQ(records.renderStates.at(27), 1u);
    EXPECT_EQ(records.renderStates.at(7), 0u);
    EXPECT_EQ(records.renderStates.at(300), 5u);
    EXPECT_EQ(records.samplerStates[1].at(6), 2u);
    EXPECT_EQ(records.stageStates[0].at(1), 4u);
    // Stage 5 had a texture before the reset. The cached states are sent again, but textures are
    // not bound again.
    for (const D3D9::BaseTexture* bound : records.textures)
        EXPECT_EQ(bound, nullptr);
    // Forgotten, so the next request binds it again.
    D3D9::ClearCallLog();
    driver->SetTexture(5, &texture);
    EXPECT_EQ(D3D9::CountCalls("SetTexture"), 1);
}

TEST(DeviceResetHandlerTest, CallsItsOwnerUntilDeletedAndNeverAfter)
{
    struct Owner
    {
        int lost = 0;
        int reset = 0;
        void OnLost() { ++lost; }
        void OnReset() { ++reset; }
    };
    DPY::Core* const core = DPY::Core::GetInstance();
    // The using declarations make the two signals public here, so the test can fire them without a
    // real device reset.
    struct Firing : DPY::NullRenderer
    {
        using DPY::NullRenderer::GetDeviceLostSignal;
        using DPY::NullRenderer::GetDeviceResetSignal;
    };
    auto* firing = new Firing;
    // The handler is given only its owner, not a renderer, so the core must have this one before
    // the handler is built.
    core->SetRenderer(firing);
    Owner owner;
    auto handler = std::make_unique<DPY::DeviceResetHandler<Owner>>(&owner, &Owner::OnLost, &Owner::OnReset);
    EXPECT_TRUE(handler->IsConnected());
    firing->GetDeviceLostSignal()();
    firing->GetDeviceResetSignal()();
    EXPECT_EQ(owner.lost, 1);
    EXPECT_EQ(owner.reset, 1);
    // The owner outlives its handler, so the unchanged count shows that deleting the handler cut
    // the connection.
    handler.reset();
    firing->GetDeviceLostSignal()();
    EXPECT_EQ(owner.lost, 1);
    // A plain TEST has no fixture to clean up after it, so the instances it used are released
    // here.
    DPY::TextureLoadingThread::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

#include "library/dev/src/dpy/D3D9CleanableResource.h"

TEST_F(D3D9DriverTest, ACleanableResourceReleasesItsInterfaceAndKeepsTheStatistics)
{
    using Stats = DPY::D3D9ResourceStatistics;
    // The statistics are shared by all resources, so the test notes where they start and compares
    // differences, not absolute numbers.
    const int64_t count = Stats::GetCount(DPY::kD3D9TextureCountKey);
    const int64_t size = Stats::GetSize(DPY::kD3D9TextureSizeKey);
    D3D9::BaseTexture* first = nullptr;
    D3D9::BaseTexture* second = nullptr;
    // The frame buffer's depth surface is one of the device's default-pool resources too.
    const int live = Device()->LiveDefaultPoolResources();
    Device()->CreateTexture(4, 4, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::DEFAULT, &first, nullptr);
    Device()->CreateTexture(8, 8, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::DEFAULT, &second, nullptr);
    EXPECT_EQ(Device()->LiveDefaultPoolResources(), live + 2);
    auto* resource = new DPY::D3D9TextureResource;
    // The resource takes over the reference CreateTexture gave; the test never releases either
    // texture itself.
    resource->Set(first);
    resource->SetSize(64);
    EXPECT_EQ(Stats::GetCount(DPY::kD3D9TextureCountKey), count + 1);
    EXPECT_EQ(Stats::GetSize(DPY::kD3D9TextureSizeKey), size + 64);
    // Replacing releases the previous interface and forgets its size.
    resource->Set(second);
    EXPECT_EQ(resource->GetSize(), 0u);
    EXPECT_EQ(Device()->LiveDefaultPoolResources(), live + 1);
    resource->SetSize(256);
    // The 64 of the first texture is gone from the total, so it stands at 256 above the start and
    // not at 320.
    EXPECT_EQ(Stats::GetSize(DPY::kD3D9TextureSizeKey), size + 256);
    delete resource;
    EXPECT_EQ(Device()->LiveDefaultPoolResources(), live);
    EXPECT_EQ(Stats::GetCount(DPY::kD3D9TextureCountKey), count);
    EXPECT_EQ(Stats::GetSize(DPY::kD3D9TextureSizeKey), size);
}
