// The Direct3D 9 renderer's lights, event queries and hardware fonts over
// the memory device, and the batch renderer's texts drawn with its font.
#include "library/dev/src/dpy/D3D9HardwareFont.h"
#include "library/dev/src/dpy/D3D9Light.h"
#include "library/dev/src/dpy/D3D9Query.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Queries.h"
#include "platform/d3d9/D3D9Textures.h"
#include "platform/d3d9/D3DXFont.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using D3D9SmallObjectsTest = TST::D3D9Fixture;

// Counts the waits for the drawing to finish.
struct FinishCountingBackEnd : D3D9::MemoryRenderBackEnd
{
    // Static because the device's back end is made inside the factory, where the test has no hold
    // on it. The count outlives a test, so each test that uses it sets it to 0 first.
    static int& Finishes()
    {
        static int finishes = 0;
        return finishes;
    }
    void Finish() override { ++Finishes(); }
};

} // namespace

TEST_F(D3D9SmallObjectsTest, AnEventPassesOnceTheDrawingIsFinishedAndTheQueryKeepsItsDevice)
{
    FinishCountingBackEnd::Finishes() = 0;
    // Set before MakeRenderer, so that the device is made with this back end.
    Script().backEndFactory = [] { return std::make_unique<FinishCountingBackEnd>(); };
    MakeRenderer();
    D3D9::Device* const device = Device();
    ASSERT_NE(device, nullptr);
    // AddRef returns the new count, so an AddRef and Release pair reads it without changing it.
    // The number includes the probe itself, and the later comparisons use the same probe.
    const uint32_t references = device->AddRef();
    device->Release();
    Script().queryBusyPolls = 2;
    D3D9::Query* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3D9::QueryType::EVENT, &query), D3D9::Result::OK);
    // The query holds a reference on its device, so the device cannot go away before it.
    EXPECT_EQ(device->AddRef(), references + 1);
    device->Release();

    ASSERT_EQ(query->Issue(D3D9::Issue::END), D3D9::Result::OK);
    uint32_t done = 0;
    for (int poll = 0; poll < 2; ++poll) {
        EXPECT_EQ(query->GetData(&done, 4, D3D9::GetDataFlags::FLUSH), D3D9::Result::FALSE_);
    }
    // Busy polls answer at once; the wait for the drawing comes only with the poll that reports
    // the event passed.
    EXPECT_EQ(FinishCountingBackEnd::Finishes(), 0);
    EXPECT_EQ(query->GetData(&done, 4, D3D9::GetDataFlags::FLUSH), D3D9::Result::OK);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(FinishCountingBackEnd::Finishes(), 1);
    // Asked again, the passed event does not wait again; issued again, it does.
    EXPECT_EQ(query->GetData(&done, 4, 0), D3D9::Result::OK);
    EXPECT_EQ(FinishCountingBackEnd::Finishes(), 1);
    Script().queryBusyPolls = 0;
    // Issuing starts the event afresh. With no busy polls the first GetData passes, and it brings
    // the second wait.
    ASSERT_EQ(query->Issue(D3D9::Issue::END), D3D9::Result::OK);
    EXPECT_EQ(query->GetData(&done, 4, 0), D3D9::Result::OK);
    EXPECT_EQ(FinishCountingBackEnd::Finishes(), 2);
    query->Release();
    EXPECT_EQ(device->AddRef(), references);
    device->Release();
}

TEST_F(D3D9SmallObjectsTest, ALightHandsTheDeviceItsWorldPlacement)
{
    MakeRenderer();
    std::unique_ptr<DPY::AbstractLight> made(renderer->CreateLight());
    auto* const light = dynamic_cast<DPY::D3D9Light*>(made.get());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), 3u);
    // A new light counts as changed until the driver has set it once, which clears the mark.
    EXPECT_TRUE(light->IsChanged());

    // Placed under a parent: the device gets the world position and axis.
    SPM::TNode parent;
    // A turn about y leaves heights alone, so the light's own y of 0 plus the parent's 5 gives the
    // 5 expected below, while x, z and the direction do change.
    parent.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::RotY(90.0f), SPM::V3d(0, 5, 0)));
    light->GetNode().SetParent(&parent);
    light->SetPosition(SPM::V3d(1, 0, 0));
    light->SetColour(0.5f, 0.25f, 1.0f, 1.0f);
    // Setting the light works out the device's version from the node's world matrix; the test
    // never calls UpdateDeviceLight itself for this part.
    renderer->GetDriver()->SetLight(0, light);
    EXPECT_FALSE(light->IsChanged());
    const SPM::Mtx4x3& world = light->GetNode().GetWorldMatrix();
    const D3D9::Light deviceLight = Device()->GetRecords().lights.at(0);
    EXPECT_EQ(deviceLight.Type, 3u);
    EXPECT_EQ(deviceLight.Diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(deviceLight.Position.x, world.pos.x);
    EXPECT_FLOAT_EQ(deviceLight.Position.y, 5.0f);
    EXPECT_FLOAT_EQ(deviceLight.Position.z, world.pos.z);
    EXPECT_FLOAT_EQ(deviceLight.Direction.x, world.at.x);
    EXPECT_FLOAT_EQ(deviceLight.Direction.z, world.at.z);
    EXPECT_NE(world.at.x, light->GetDirection().x); // local and world differ here
    EXPECT_EQ(deviceLight.Specular.r, 0.0f);
    EXPECT_EQ(deviceLight.Range, 0.0f);
    // The parent is a local declared after the light and is destroyed first, so the light must let
    // go of it.
    light->GetNode().SetParent(nullptr);

    // A light of type 0 carries no placement.
    light->SetType(0);
    // Fills the device's light again without going through the driver, so the result is read from
    // the light itself.
    light->UpdateDeviceLight();
    EXPECT_EQ(light->GetDeviceLight().Position.y, 0.0f);
    EXPECT_EQ(light->GetDeviceLight().Direction.z, 0.0f);
}

// Walks the query through success and each way it can fail. A wait that meets a failure must
// return false and stop polling, as a loop that only looked for success would never end on a lost
// device.
TEST_F(D3D9SmallObjectsTest, AQueryWaitsUntilTheEventIsPassed)
{
    MakeRenderer();
    struct Row
    {
        const char* name;
        int busyPolls;
        const char* failingCall;
        int failures;
        bool hasQuery;
        bool waited;
        // One more than the busy polls when the event passes: three busy answers and the final one
        // make 4. A failed issue is never polled, and a lost device ends the loop at its first
        // answer.
        int getDataCalls;
    } rows[] = {
        {"at once", 0, "", 0, true, true, 1},
        {"busy three times", 3, "", 0, true, true, 4},
        {"support test fails", 0, "CreateQuery", 1, false, false, 0},
        {"creation fails", 0, "CreateQuery", 2, false, false, 0},
        {"issue fails", 0, "Issue", 1, true, false, 0},
        {"device lost while polling", 2, "GetData", 1, true, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Script().queryBusyPolls = row.busyPolls;
        // Set before the query is made, because two of the rows fail during its creation.
        if (row.failures)
            D3D9::FailCall(row.failingCall, D3D9::Result::DEVICELOST, row.failures);
        std::unique_ptr<DPY::AbstractQuery> made(renderer->CreateQuery());
        auto* const query = dynamic_cast<DPY::D3D9Query*>(made.get());
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->HasQuery(), row.hasQuery);
        // Drops the calls made while creating the query, so that only the wait is counted.
        D3D9::ClearCallLog();
        TST::LogCapture log;
        // Without a device query this returns false and makes no call.
        EXPECT_EQ(query->IssueAndWait(), row.waited);
        EXPECT_EQ(D3D9::CountCalls("GetData"), row.getDataCalls);
        if (row.hasQuery && !row.waited) {
            EXPECT_TRUE(log.Contains("The device has been lost but cannot be reset at this time. (D3DERR_DEVICELOST, 0x88760868)", "INFO"));
        }
        // Failures a row did not use up must not hit the next one.
        Script().failures.clear();
    }
}

TEST_F(D3D9SmallObjectsTest, AFontDrawsOneOpaqueBlackLineAndFollowsDeviceLoss)
{
    MakeRenderer();
    std::unique_ptr<DPY::HardwareFont> made(renderer->CreateHardwareFont("Arial"));
    auto* const font = dynamic_cast<DPY::D3D9HardwareFont*>(made.get());
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetDeviceFont(), nullptr);
    const D3D9::FontDesc& desc = font->GetDeviceFont()->GetDesc();
    // Only the face name was passed in; the height and weight are the renderer's own choice.
    EXPECT_EQ(desc.Height, 15);
    EXPECT_EQ(desc.Weight, 700u);
    EXPECT_EQ(desc.FaceName, "Arial");

    font->DrawText(10.75f, 20.0f, "four");
    ASSERT_EQ(font->GetDeviceFont()->GetDraws().size(), 1u);
    const D3D9::Font::Draw& draw = font->GetDeviceFont()->GetDraws()[0];
    EXPECT_EQ(draw.text, "four");
    EXPECT_EQ(draw.colour, 0xFF000000u);
    // NOCLIP matters because the rectangle's width is only an estimate from the average character;
    // wider text must not be cut off.
    EXPECT_EQ(draw.format, D3D9::DrawTextFormat::NOCLIP);
    EXPECT_EQ(draw.rect.left, 10);
    EXPECT_EQ(draw.rect.top, 20);
    // The sum is cut to a whole number, not its parts. With an average width of 8, it is 10.75 +
    // 32 = 42.75, so 42.
    EXPECT_EQ(draw.rect.right, int32_t(10.75f + 4 * font->GetAverageCharacterWidth()));
    EXPECT_EQ(draw.rect.bottom - draw.rect.top, 15);

    renderer->GetDeviceHandler().ResetDevice();
    // One loss and one reset for one device reset; the device font has to be told of both to be
    // usable again.
    EXPECT_EQ(D3D9::CountCalls("OnLostDevice"), 1);
    EXPECT_EQ(D3D9::CountCalls("OnResetDevice"), 1);
    EXPECT_FALSE(font->GetDeviceFont()->IsLost());
    made.reset();
    renderer->GetDeviceHandler().ResetDevice(); // a deleted font hears nothing
    EXPECT_EQ(D3D9::CountCalls("OnLostDevice"), 1);
}

TEST_F(D3D9SmallObjectsTest, AFontThatCouldNotBeMadeDrawsNothing)
{
    MakeRenderer();
    // Comes after MakeRenderer so that it is the creation of this font that fails.
    D3D9::FailCall("D3DXCreateFont", D3D9::Result::INVALIDCALL);
    TST::LogCapture log;
    std::unique_ptr<DPY::HardwareFont> made(renderer->CreateHardwareFont("Arial"));
    auto* const font = dynamic_cast<DPY::D3D9HardwareFont*>(made.get());
    // The font object is made even when its device font is not. Callers therefore get no null
    // pointer, and DrawText has to cope with the missing device font.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetDeviceFont(), nullptr);
    EXPECT_EQ(log.Count("The method call is invalid. (D3DERR_INVALIDCALL, 0x8876086c)", "ERROR"), 1);
    font->DrawText(0, 0, "nothing");
    EXPECT_EQ(D3D9::CountCalls("DrawText"), 0);
}

TEST_F(D3D9SmallObjectsTest, BatchTextsAreDrawnWithTheFontAtOnce)
{
    MakeRenderer();
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::GetInstance();
    auto* const font = dynamic_cast<DPY::D3D9HardwareFont*>(batch->GetFont());
    ASSERT_NE(font, nullptr);
    // A reference to the font's own list, so the draws made below show up in it.
    const auto& draws = font->GetDeviceFont()->GetDraws();

    batch->AddText(SPM::V2d(100, 50), "screen", SPM::V2d(4, 8));
    // Drawn by AddText itself, with no flush of the batch in between.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].text, "screen");
    // The offset is added to the position: 100 + 4 across and 50 + 8 down.
    EXPECT_EQ(draws[0].rect.left, 104);
    EXPECT_EQ(draws[0].rect.top, 58);

    SPM::CameraNode camera;
    camera.SetViewportSize(1024, 768);
    renderer->GetDriver()->SetCamera(&camera);
    const SPM::V3d ahead(10, 20, 500);
    SPM::ProjectedPoint expected;
    // Asks the camera for the expected place, and makes sure the point can be seen at all before
    // its text is looked for.
    ASSERT_TRUE(camera.ProjectWorldPoint(ahead, expected));
    batch->AddTextAtWorldPosition(ahead, "ahead", SPM::V2d(0, 16));
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].rect.left, int32_t(expected.x));
    // The offset of 16 is in screen pixels, added after the projection and before the cut to a
    // whole number.
    EXPECT_EQ(draws[1].rect.top, int32_t(expected.y + 16));
    // Behind the camera: recorded, not drawn.
    batch->AddTextAtWorldPosition(SPM::V3d(0, 0, -500), "behind");
    EXPECT_EQ(draws.size(), 2u);
    EXPECT_EQ(batch->GetTexts().size(), 3u);
    // The camera is a local of this test, so the driver must drop its pointer before it goes.
    renderer->GetDriver()->SetCamera(nullptr);
    DPY::BatchRenderer::ReleaseInstance();
}

namespace {

// Keeps the screen quads the device was asked to draw, with the FVF and the
// texture bound for them.
struct FontQuadBackEnd : D3D9::MemoryRenderBackEnd
{
    struct Quad
    {
        uint32_t fvf;
        const void* texture;
        // The x and y of the first and fourth vertices, which are opposite corners of the quad.
        float firstX, firstY, lastX, lastY;
    };
    static std::vector<Quad>& Quads()
    {
        static std::vector<Quad> quads;
        return quads;
    }
    // Copies what the tests need during the call, since the vertices belong to the caller. The
    // stride is in bytes, so the fourth vertex is found from a byte pointer, 3 strides on.
    void DrawPrimitiveUP(D3D9::DeviceRecords& records, uint32_t, uint32_t, const void* data, uint32_t stride) override
    {
        const float* first = static_cast<const float*>(data);
        const float* last = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data) + 3 * stride);
        Quads().push_back(Quad{records.fvf, records.textures[0], first[0], first[1], last[0], last[1]});
    }
};

} // namespace

TEST_F(D3D9SmallObjectsTest, AFontDrawsItsGlyphsAsOneQuadAndPutsTheDeviceStatesBack)
{
    FontQuadBackEnd::Quads().clear();
    Script().backEndFactory = [] { return std::make_unique<FontQuadBackEnd>(); };
    MakeRenderer();
    D3D9::Device* const device = Device();
    const uint32_t references = device->AddRef();
    device->Release();
    D3D9::Font* font = nullptr;
    ASSERT_EQ(D3D9::D3DXCreateFontA(device, 15, 0, 700, 1, false, 0, 0, 0, 0, "Arial", &font), D3D9::Result::OK);
    ASSERT_TRUE(font->HasGlyphs());
    EXPECT_EQ(device->AddRef(), references + 1);
    device->Release();

    // The cell asked is the line: ascent and descent of the face fill it.
    D3D9::TextMetrics metrics;
    ASSERT_TRUE(font->GetTextMetricsA(&metrics));
    EXPECT_EQ(metrics.tmHeight, 15);
    EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, 15);
    EXPECT_GT(metrics.tmAscent, metrics.tmDescent);
    // Checked by range, as the exact widths depend on the face that is used.
    EXPECT_GE(metrics.tmAveCharWidth, 5);
    EXPECT_LE(metrics.tmAveCharWidth, 12);
    EXPECT_GT(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);

    // A cull mode and a vertex format unlike those a font needs, so that finding them afterwards
    // shows they were put back.
    device->SetRenderState(D3D9::RenderState::CULLMODE, D3D9::Cull::CW);
    device->SetFVF(0x142u);
    ASSERT_EQ(device->BeginScene(), D3D9::Result::OK);
    D3D9::Rect rect{40, 30, 400, 60};
    // The length -1 means that the text ends at its null character. The result is the height
    // drawn, one line of 15.
    EXPECT_EQ(font->DrawTextA(nullptr, "Hi", -1, &rect, D3D9::DrawTextFormat::NOCLIP, 0xFF000000u), 15);
    // Clipped to nothing: kept, not drawn.
    D3D9::Rect empty{40, 30, 40, 30};
    font->DrawTextA(nullptr, "Hi", -1, &empty, 0, 0xFF000000u);
    device->EndScene();
    ASSERT_EQ(FontQuadBackEnd::Quads().size(), 1u);
    const FontQuadBackEnd::Quad& quad = FontQuadBackEnd::Quads()[0];
    EXPECT_EQ(quad.fvf, D3D9::Fvf::XYZRHW | D3D9::Fvf::TEX1);
    EXPECT_NE(quad.texture, nullptr);
    // Half a pixel left of 40: Direct3D 9 puts pixel centres on whole coordinates, so the quad is
    // moved by 0.5 to match texels to pixels.
    EXPECT_FLOAT_EQ(quad.firstX, 39.5f);
    EXPECT_FLOAT_EQ(quad.firstY, 29.5f);
    EXPECT_FLOAT_EQ(quad.lastY - quad.firstY, 15.0f);
    EXPECT_GT(quad.lastX - quad.firstX, 10.0f);
    uint32_t value = 0;
    device->GetRenderState(D3D9::RenderState::CULLMODE, &value);
    EXPECT_EQ(value, D3D9::Cull::CW);
    device->GetRenderState(D3D9::RenderState::ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    device->GetFVF(&value);
    EXPECT_EQ(value, 0x142u);
    D3D9::BaseTexture* bound = nullptr;
    device->GetTexture(0, &bound);
    // The font's own texture must be gone from stage 0, where nothing was bound before. A null
    // result also carries no reference to release.
    EXPECT_EQ(bound, nullptr);

    // The kept draws stay bounded, the newest last.
    for (int i = 0; i < 300; ++i)
        font->DrawTextA(nullptr, std::to_string(i).c_str(), -1, &rect, 0, 0xFF000000u);
    // With 300 more draws the list is full and the oldest have been dropped.
    EXPECT_EQ(font->GetDraws().size(), D3D9::Font::kKeptDraws);
    EXPECT_EQ(font->GetDraws().back().text, "299");
    font->Release();
    EXPECT_EQ(device->AddRef(), references);
    device->Release();
}

// The client's texts are UTF-8: "Ça déjà vu" draws the same pixels as the
// same text in Latin-1 bytes (still taken byte by byte), not the mojibake
// "Ã‡a dÃ©jÃ  vu" that reading its bytes as Latin-1 gave.
TEST_F(D3D9SmallObjectsTest, AFontReadsUtf8)
{
    FontQuadBackEnd::Quads().clear();
    Script().backEndFactory = [] { return std::make_unique<FontQuadBackEnd>(); };
    MakeRenderer();
    D3D9::Device* const device = Device();
    D3D9::Font* font = nullptr;
    ASSERT_EQ(D3D9::D3DXCreateFontA(device, 15, 0, 700, 1, false, 0, 0, 0, 0, "Arial", &font), D3D9::Result::OK);
    ASSERT_TRUE(font->HasGlyphs());
    ASSERT_EQ(device->BeginScene(), D3D9::Result::OK);
    // The same text as UTF-8, as Latin-1, and the misread text spelt out in UTF-8. 0xC7 followed
    // by a plain letter is not valid UTF-8, which is how the second is told apart. The literals
    // are split before the "a" because it is a hexadecimal digit and would be taken into the
    // escape.
    const char* const texts[] = {"\xC3\x87" "a d\xC3\xA9j\xC3\xA0 vu", "\xC7" "a d\xE9j\xE0 vu",
                                 "\xC3\x83\xE2\x80\xA1" "a d\xC3\x83\xC2\xA9j\xC3\x83\xC2\xA0 vu"};
    for (const char* text : texts) {
        D3D9::Rect rect{0, 0, 400, 40};
        font->DrawTextA(nullptr, text, -1, &rect, D3D9::DrawTextFormat::NOCLIP, 0xFFFFFFFFu);
    }
    device->EndScene();
    ASSERT_EQ(FontQuadBackEnd::Quads().size(), 3u);
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<uint32_t> widths;
    for (const FontQuadBackEnd::Quad& quad : FontQuadBackEnd::Quads()) {
        // The quads hold bare pointers without a reference, so the textures are read before the
        // font is released.
        auto* const texture = static_cast<D3D9::Texture*>(const_cast<void*>(quad.texture));
        D3D9::Surface* surface = nullptr;
        // Hands out a reference of its own, given back at the end of each round.
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D9::Result::OK);
        const auto* const pixels = reinterpret_cast<const uint32_t*>(surface->GetBytes());
        pictures.emplace_back(pixels, pixels + std::size_t(surface->GetWidth()) * surface->GetHeight());
        widths.push_back(surface->GetWidth());
        surface->Release();
    }
    // The pictures are flat lists of pixels, so equal widths are needed for equal lists to mean
    // equal pictures.
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(pictures[0], pictures[1]);
    // Misread, each of the three accented letters becomes two characters, 13 in place of 10, so
    // the picture differs in width.
    EXPECT_NE(widths[0], widths[2]);
    font->Release();
}
