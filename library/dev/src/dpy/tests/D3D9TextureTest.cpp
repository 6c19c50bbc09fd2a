// Direct3D 9 textures over the memory device: file data (PNG, DDS, bad
// input), placeholders, sampler settings, saving by extension, regions and
// buffers, compression, and the checked DDS parser underneath.
#include "library/dev/src/dpy/D3D9Texture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <squish.h>

#include "platform/d3d9/D3DXTextureFile.h"
#include "platform/d3d9/DdsFile.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/TextureCompressor.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Drives Direct3D 9 textures through a scripted in-memory device and checks what reaches that
// device, then checks the DDS parser directly, without one. Tests build their input in memory, a
// PNG by way of a system-memory surface or a DXT1 file by way of the DDS writer, load it and
// compare size, format, pool, levels or pixels read back. A renderer has to exist before a texture
// is loaded, so the fixture tests call MakeRenderer first, and any scripted capability is set
// before that. A texture without pixels of its own hands out a shared placeholder, which several
// tests recognise by comparing device texture pointers.
class D3D9TextureTest : public TST::D3D9Fixture
{
protected:
    // A PNG of the size written by the helper library itself.
    static std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, uint32_t argb)
    {
        // The surface is made with a null device and lives in system memory, so a PNG can be
        // produced without touching the texture under test.
        D3D9::Surface surface(nullptr, width, height, D3D9::Format::A8R8G8B8, D3D9::Pool::SYSTEMMEM);
        surface.Fill(argb);
        D3D9::PixelBlock bytes;
        EXPECT_EQ(D3D9::D3DXSaveSurfaceToFileInMemory(&bytes, D3D9::ImageFileFormat::PNG, &surface, nullptr, nullptr),
                  0);
        // The bytes are copied out because the block that owns them ends with this function.
        return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
    }
    // A DXT1 file with the whole chain of an 8 x 8 image.
    static std::vector<uint8_t> MakeDds()
    {
        // DXT1 stores each 4 x 4 block in 8 bytes, so 8 x 8 takes four blocks, or 32 bytes. The 4
        // x 4, 2 x 2 and 1 x 1 levels still take one whole block each. Each level has its own fill
        // byte, so a test can tell which one it is looking at.
        const std::vector<uint8_t> level0(32, 0x11), level1(8, 0x22), level2(8, 0x33), level3(8, 0x44);
        D3D9::ByteVector file;
        EXPECT_TRUE(D3D9::WriteDds(D3D9::Format::DXT1, 8, 8,
                                   {level0.data(), level1.data(), level2.data(), level3.data()}, file));
        return std::vector<uint8_t>(file.begin(), file.end());
    }
    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        // Binary mode matters on Windows, where text mode would alter line-end bytes inside an
        // image. A file that can't be opened gives an empty vector, so callers check the size or
        // the load result.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(D3D9TextureTest, APngOnAPowerOfTwoDeviceGrowsToPowersOfTwoWithOneLevel)
{
    // The flag is scripted before MakeRenderer, and the assertion after it makes sure the
    // restriction has reached the capabilities; without it the size checks below would test the
    // wrong path.
    Script().caps.TextureCaps |= D3D9::TextureCaps::POW2;
    MakeRenderer();
    ASSERT_FALSE(renderer->GetHardwareCapabilities().HasNonPowerOfTwoTextures());
    // Neither side is a power of two, and each grows to the next one up: 3 becomes 4 and 5 becomes
    // 8.
    const std::vector<uint8_t> png = MakePng(3, 5, 0xFF10A0C0u);
    DPY::D3D9Texture texture("odd.png");
    ASSERT_TRUE(texture.LoadFromFileInMemory(png.data(), png.size(), false));
    EXPECT_EQ(texture.GetWidth(), 4u);
    EXPECT_EQ(texture.GetHeight(), 8u);
    EXPECT_EQ(texture.GetD3DTexture()->GetLevelCount(), 1u);
    EXPECT_EQ(texture.GetD3DTexture()->GetPool(), D3D9::Pool::MANAGED);
    EXPECT_EQ(texture.GetFormat(), 1u);
    DPY::Image pixels;
    pixels.Construct(4, 8, 1);
    ASSERT_TRUE(texture.ReadRegion(pixels, 0, 0, 4, 8));
    // The last texel of the 4 x 8 texture lies outside the 3 x 5 source, so finding the colour
    // there shows that the picture covers the grown size instead of sitting in one corner.
    EXPECT_EQ(pixels.GetPixel(3, 7), 0xFF10A0C0u);
}

TEST_F(D3D9TextureTest, ADdsKeepsItsMipChainAndFormatWhereAPngGetsOneLevel)
{
    MakeRenderer();
    const std::vector<uint8_t> dds = MakeDds();
    DPY::D3D9Texture texture("stone.dds");
    ASSERT_TRUE(texture.LoadFromFileInMemory(dds.data(), dds.size(), false));
    EXPECT_EQ(texture.GetD3DTexture()->GetLevelCount(), 4u);
    // 11 is the number reported for DXT1 data; the compression test below expects the same one.
    EXPECT_EQ(texture.GetFormat(), 11u);
    D3D9::LockedRect locked;
    ASSERT_EQ(texture.GetD3DTexture()->LockRect(2, &locked, nullptr, D3D9::Lock::READONLY), 0);
    // Level 2 was filled with 0x33 by MakeDds, so this byte proves that the level came from the
    // file and was not computed from level 0.
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[0], 0x33);
    texture.GetD3DTexture()->UnlockRect(2);

    // On a device with non-power-of-two support the size is the file's.
    const std::vector<uint8_t> png = MakePng(3, 5, 0xFF000000u);
    DPY::D3D9Texture flat("flat.png");
    ASSERT_TRUE(flat.LoadFromFileInMemory(png.data(), png.size(), false));
    EXPECT_EQ(flat.GetWidth(), 3u);
    EXPECT_EQ(flat.GetD3DTexture()->GetLevelCount(), 1u);
}

TEST_F(D3D9TextureTest, ADynamicTextureStaysManagedUnlessTheOptionIsOff)
{
    MakeRenderer();
    const std::vector<uint8_t> png = MakePng(4, 4, 0xFFFFFFFFu);
    // Both textures are loaded with the dynamic argument set to true. Only the configuration
    // option differs between them, so the pool and the reset handler follow from that option.
    DPY::D3D9Texture managed("a");
    ASSERT_TRUE(managed.LoadFromFileInMemory(png.data(), png.size(), true));
    EXPECT_EQ(managed.GetD3DTexture()->GetPool(), D3D9::Pool::MANAGED);
    EXPECT_FALSE(managed.HasDeviceResetHandler());

    // The option is read when a texture loads: the one loaded before this call stays in the
    // managed pool, as its survival of the reset below confirms.
    core->GetGraphicConfiguration().SetManagedTextures(false);
    DPY::D3D9Texture dynamic("b");
    ASSERT_TRUE(dynamic.LoadFromFileInMemory(png.data(), png.size(), true));
    // Direct3D 9 does not reset a device while default-pool resources are alive. That is why this
    // texture has a reset handler and the managed one has none.
    EXPECT_EQ(dynamic.GetD3DTexture()->GetPool(), D3D9::Pool::DEFAULT);
    EXPECT_EQ(dynamic.GetD3DTexture()->GetUsage(), D3D9::Usage::DYNAMIC);
    EXPECT_TRUE(dynamic.HasDeviceResetHandler());
    // The loss gives the default-pool texture up so the device can reset;
    // it would come back from its file, which this one does not have.
    EXPECT_TRUE(renderer->GetDeviceHandler().ResetDevice());
    EXPECT_FALSE(dynamic.IsLoaded());
    EXPECT_TRUE(managed.IsLoaded());
}

TEST_F(D3D9TextureTest, BadFilesAreRefusedAndTheTextureKeepsItsLoadingColour)
{
    MakeRenderer();
    std::vector<uint8_t> truncatedPng = MakePng(16, 16, 0xFF00FF00u);
    // Half a PNG still begins with a valid signature, so the failure has to come from decoding and
    // not from recognising the type.
    truncatedPng.resize(truncatedPng.size() / 2);
    std::vector<uint8_t> truncatedDds = MakeDds();
    // A single missing byte is enough: the last 1 x 1 level needs its whole 8-byte block.
    truncatedDds.resize(truncatedDds.size() - 1);
    std::vector<uint8_t> lyingDds = MakeDds();
    // The 4 skips the magic number and 12 is the offset of the width in the header. Only the low
    // byte changes, turning 8 into 255.
    lyingDds[4 + 12] = 0xFF; // width 255 with the data of 8
    std::vector<uint8_t> hugeDds = MakeDds();
    // The height is stored little-endian at header offset 8, so its byte 3 is the highest one:
    // 0x10 there turns 8 into 0x10000008.
    hugeDds[4 + 8 + 3] = 0x10; // height beyond the device's maximum
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    const std::vector<uint8_t> jpegHeaderOnly = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    const std::vector<std::vector<uint8_t>> inputs = {truncatedPng, truncatedDds, lyingDds, hugeDds, junk,
                                                      jpegHeaderOnly};
    // Fetched once before the loop, so that each refused texture is compared with the same device
    // texture. The colour is the one a texture has when no loading colour is set.
    const void* const placeholder = DPY::D3D9Texture::GetPlaceholder(0xFF7F7F7Fu)->GetOwnDeviceTexture();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        // A new texture for each input keeps one refusal from hiding the effect of the next.
        DPY::D3D9Texture texture("bad");
        EXPECT_FALSE(texture.LoadFromFileInMemory(inputs[i].data(), inputs[i].size(), false));
        EXPECT_FALSE(texture.IsLoaded());
        EXPECT_EQ(texture.GetDeviceTexture(), placeholder);
    }
}

TEST_F(D3D9TextureTest, TexturesWithoutPixelsShareOnePlaceholderOfTheirColour)
{
    MakeRenderer();
    DPY::D3D9Texture first("first"), second("second"), red("red");
    // This one leaves the default grey, so it must get a different placeholder from the other two.
    red.SetLoadingColour(0xFFFF0000u);
    DPY::D3D9Texture* const grey = DPY::D3D9Texture::GetPlaceholder(0xFF7F7F7Fu);
    // The colour is passed as ARGB but the name lists red, green, blue and then alpha: 0xFFFF0000
    // becomes 255 0 0 255.
    EXPECT_EQ(grey->GetName(), "LoadingColor[127 127 127 255]");
    EXPECT_EQ(DPY::D3D9Texture::GetPlaceholder(0xFFFF0000u)->GetName(), "LoadingColor[255 0 0 255]");
    // Asking again for a colour returns the same object, which is what lets textures of one colour
    // share a device texture.
    EXPECT_EQ(DPY::D3D9Texture::GetPlaceholder(0xFF7F7F7Fu), grey);
    ASSERT_NE(first.GetDeviceTexture(), nullptr);
    EXPECT_EQ(first.GetDeviceTexture(), second.GetDeviceTexture());
    EXPECT_EQ(first.GetDeviceTexture(), grey->GetOwnDeviceTexture());
    EXPECT_NE(red.GetDeviceTexture(), first.GetDeviceTexture());
    EXPECT_EQ(grey->GetWidth(), 2u);
    // Point filtering and wrapping lose nothing here, since the placeholder has a single colour.
    EXPECT_EQ(grey->GetMinFilter(), D3D9::Filter::POINT);
    EXPECT_EQ(grey->GetMagFilter(), D3D9::Filter::POINT);
    EXPECT_EQ(grey->GetD3DAddressMode(), D3D9::TextureAddress::WRAP);
}

TEST_F(D3D9TextureTest, FilterFlagsAndAddressModesBecomeSamplerSettings)
{
    MakeRenderer();
    DPY::D3D9Texture texture("t");
    struct Row
    {
        uint32_t flags, min, mag, mip;
    };
    // The memory adapter has no anisotropic minification.
    const Row rows[] = {{0, 1, 1, 0},     {17, 2, 2, 0},   {273, 2, 2, 1},
                        {529, 2, 2, 2},   {530, 2, 2, 2},  {0x303, 2, 1, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        texture.SetFilter(row.flags);
        EXPECT_EQ(texture.GetMinFilter(), row.min);
        EXPECT_EQ(texture.GetMagFilter(), row.mag);
        EXPECT_EQ(texture.GetMipFilter(), row.mip);
    }
    EXPECT_EQ(texture.GetMaxAnisotropy(), 4u);
    // With the capability present, the same 530 now resolves to anisotropic. SetFilter is called
    // again because the resolved filter is what the getter returns.
    renderer->GetHardwareCapabilities().SetTextureFilterCaps(D3D9::FilterCaps::MINFANISOTROPIC);
    texture.SetFilter(530);
    EXPECT_EQ(texture.GetMinFilter(), D3D9::Filter::ANISOTROPIC);

    // Each pair is the mode asked for and the Direct3D address mode expected. 1 to 5 pass through
    // unchanged, while 7 and 0 both end up as 5.
    const uint32_t modes[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 5}, {0, 5}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode[0]);
        texture.SetAddressMode(mode[0]);
        EXPECT_EQ(texture.GetD3DAddressMode(), mode[1]);
    }

    // Binding applies them to the stage's sampler.
    DPY::Image image;
    image.Construct(4, 4, 1);
    // The texture needs pixels of its own before it is bound; otherwise the stage would receive
    // the placeholder and the pointer comparison below would fail.
    ASSERT_TRUE(texture.LoadFromImage(image));
    texture.SetAddressMode(3);
    texture.SetFilter(529);
    renderer->GetDriver()->SetTexture(1, &texture);
    // The records are copied after the bind, so they show the state that SetTexture left on stage
    // 1.
    const D3D9::DeviceRecords records = Device()->GetRecords();
    EXPECT_EQ(records.textures[1], texture.GetOwnDeviceTexture());
    const auto& sampler = records.samplerStates[1];
    // Mode 3 is clamp. Checking W as well as U shows that the mode is applied beyond the two axes
    // a flat texture uses.
    EXPECT_EQ(sampler.at(D3D9::SamplerState::ADDRESSU), 3u);
    EXPECT_EQ(sampler.at(D3D9::SamplerState::ADDRESSW), 3u);
    EXPECT_EQ(sampler.at(D3D9::SamplerState::MINFILTER), D3D9::Filter::LINEAR);
    EXPECT_EQ(sampler.at(D3D9::SamplerState::MIPFILTER), D3D9::Filter::LINEAR);
}

TEST_F(D3D9TextureTest, SavingPicksTheFileFormatFromTheExtension)
{
    // The match ignores case, and an extension with no writer of its own, such as gif, falls back
    // to PNG. In dir.jpg/a the dot belongs to the directory, so the file has no extension and
    // becomes a PNG too.
    const std::pair<const char*, uint32_t> rows[] = {
        {"a.png", D3D9::ImageFileFormat::PNG}, {"a.JPEG", D3D9::ImageFileFormat::JPG},
        {"a.Jpg", D3D9::ImageFileFormat::JPG}, {"a.bmp", D3D9::ImageFileFormat::BMP},
        {"a.DDS", D3D9::ImageFileFormat::DDS}, {"a.dib", D3D9::ImageFileFormat::DIB},
        {"a.hdr", D3D9::ImageFileFormat::HDR}, {"a.pfm", D3D9::ImageFileFormat::PFM},
        {"a.tga", D3D9::ImageFileFormat::TGA}, {"a.gif", D3D9::ImageFileFormat::PNG},
        {"dir.jpg/a", D3D9::ImageFileFormat::PNG}};
    for (const auto& [path, format] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DPY::GetImageFileFormatFromPath(path), format);
    }

    MakeRenderer();
    DPY::Image image;
    image.Construct(8, 4, 1);
    image.Fill(0xFF336699u);
    DPY::D3D9Texture texture("saved");
    ASSERT_TRUE(texture.LoadFromImage(image));
    TST::TempDir dir;
    ASSERT_TRUE(texture.SaveToFile(dir.Join("shot.JPEG")));
    ASSERT_TRUE(texture.SaveToFile(dir.Join("shot.gif")));
    ASSERT_TRUE(texture.SaveToFile(dir.Join("shot.bmp")));
    ASSERT_TRUE(texture.SaveToFile(dir.Join("shot.dds")));
    const std::vector<uint8_t> jpeg = ReadFile(dir.Join("shot.JPEG"));
    const std::vector<uint8_t> gif = ReadFile(dir.Join("shot.gif"));
    // The size is asserted before indexing, so that a missing or empty file fails the test instead
    // of reading past the vector.
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    ASSERT_GE(gif.size(), 8u);
    // A PNG starts with the byte 0x89 followed by the letters PNG, so the letters are looked for
    // from index 1.
    EXPECT_EQ(gif[1], 'P');
    EXPECT_EQ(gif[2], 'N');
    EXPECT_EQ(ReadFile(dir.Join("shot.bmp"))[0], 'B');
    // What is written is read back: the PNG and the DDS hold the pixels.
    for (const char* name : {"shot.gif", "shot.dds"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadFile(dir.Join(name));
        DPY::D3D9Texture again("again");
        ASSERT_TRUE(again.LoadFromFileInMemory(bytes.data(), bytes.size(), false));
        DPY::Image back;
        back.Construct(8, 4, 1);
        ASSERT_TRUE(again.ReadRegion(back, 0, 0, 8, 4));
        // The far corner of the 8 x 4 image is compared, which would differ if width or height
        // were lost on the way. JPEG is left out of this loop because its compression does not
        // promise exact pixels.
        EXPECT_EQ(back.GetPixel(7, 3), 0xFF336699u);
    }
    // The name supplies the extension that makes the buffer a PNG. A region that is refused comes
    // back as a null pointer, so the result is tested before it is dereferenced.
    auto memory = texture.SaveRegionToBuffer("x.png", 2, 1, 4, 2);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ((*memory)[1], 'P');
    EXPECT_EQ(texture.SaveRegionToBuffer("x.png", 6, 0, 4, 2), nullptr);
}

TEST_F(D3D9TextureTest, MemoryPixelsAreNeverHarvestedWhereFilePixelsAre)
{
    MakeRenderer();
    DPY::Image image;
    image.Construct(4, 4, 1);
    DPY::D3D9Texture composed("composed");
    ASSERT_TRUE(composed.LoadFromImage(image));
    EXPECT_TRUE(composed.IsFilledFromMemory());
    EXPECT_FALSE(composed.HasFilePath());
    // Pixels composed in memory have no file to come back from, so Unload declines and the texture
    // stays loaded.
    EXPECT_FALSE(composed.Unload());
    EXPECT_TRUE(composed.IsLoaded());
    EXPECT_FALSE(composed.NeedsLoading());

    const std::vector<uint8_t> png = MakePng(4, 4, 0xFFFFFFFFu);
    DPY::D3D9Texture file("file.png");
    ASSERT_TRUE(file.LoadFromFileInMemory(png.data(), png.size(), false));
    // The capture starts before Unload, since it has to be in place when the message is written.
    TST::LogCapture log;
    EXPECT_TRUE(file.Unload());
    EXPECT_EQ(log.Count("Unloading texture file.png", "INFO"), 1);
    EXPECT_FALSE(file.IsLoaded());
    // Once unloaded, a file texture reports that it needs loading, unlike the composed one, which
    // reported false while it kept its pixels.
    EXPECT_TRUE(file.NeedsLoading());
}

TEST_F(D3D9TextureTest, RegionsAndBuffersStayInsideTheTexture)
{
    MakeRenderer();
    DPY::Image checker = DPY::Image::CreateChecker(8, 8, 4, 0xFFFF0000u, 0xFF000000u);
    DPY::D3D9Texture texture("checker");
    ASSERT_TRUE(texture.LoadFromImage(checker));
    DPY::Image region;
    region.Construct(4, 4, 1);
    // Corners in either order, clamped to the texture; an empty one fails.
    ASSERT_TRUE(texture.ReadRegion(region, 12, 8, 4, 4));
    EXPECT_EQ(region.GetPixel(0, 0), 0xFFFF0000u);
    // Both x values are 3, so the area has no width and nothing can be read.
    EXPECT_FALSE(texture.ReadRegion(region, 3, 0, 3, 8));

    // 3-byte colour expands into the 32-bit texture with opaque alpha.
    const uint8_t rgb[2 * 3] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // Two pixels of 3 bytes make the row pitch of 6, and the last argument is the mip level.
    ASSERT_TRUE(texture.UpdateFromBuffer(rgb, 2, 1, 6, DPY::TextureFormat::R8G8B8, 0));
    ASSERT_TRUE(texture.ReadRegion(region, 0, 0, 4, 4));
    // The source bytes come in blue, green, red order: 04 05 06 reads as red 06, green 05, blue
    // 04, with FF added as alpha.
    EXPECT_EQ(region.GetPixel(1, 0), 0xFF060504u);
    // Only the format differs from the accepted call, so the refusal is due to L8 not being
    // converted into this texture.
    EXPECT_FALSE(texture.UpdateFromBuffer(rgb, 2, 1, 6, DPY::TextureFormat::L8, 0));
    // Nine rows do not fit into a texture of eight. The buffer holds just one row, so the test
    // also depends on the refusal coming before the source is read.
    EXPECT_FALSE(texture.UpdateFromBuffer(rgb, 2, 9, 6, DPY::TextureFormat::R8G8B8, 0));
}

TEST_F(D3D9TextureTest, A64By32TextureBecomesOpaqueDxt1)
{
    MakeRenderer();
    DPY::Image image;
    image.Construct(64, 32, 1);
    // The source alpha is 0x20, far from opaque, so the 255 expected after decoding shows that
    // compression drops alpha instead of turning texels transparent.
    image.Fill(0x20FF0000u);
    DPY::D3D9Texture texture("skin");
    ASSERT_TRUE(texture.LoadFromImage(image));
    DPY::TextureCompressor compressor;
    compressor.CompressIfPossible(&texture);
    EXPECT_EQ(texture.GetFormat(), 11u);
    EXPECT_EQ(texture.GetWidth(), 64u);
    D3D9::LockedRect locked;
    ASSERT_EQ(texture.GetD3DTexture()->LockRect(0, &locked, nullptr, D3D9::Lock::READONLY), 0);
    std::vector<uint8_t> rgba(64 * 32 * 4);
    // squish reads the blocks as one packed run, so this relies on a pitch of 128 bytes: 16 blocks
    // across at 8 bytes each. It writes four bytes per pixel in red, green, blue, alpha order, so
    // index 3 of each pixel is its alpha.
    squish::DecompressImage(rgba.data(), 64, 32, locked.pBits, squish::kDxt1);
    texture.GetD3DTexture()->UnlockRect(0);
    for (std::size_t i = 0; i < 64 * 32; ++i) {
        ASSERT_EQ(rgba[i * 4 + 3], 255) << i;
    }
    // Red and blue are both checked, which would catch the two channels being swapped on the way
    // into the compressor.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);

    DPY::Image odd;
    // 64 is a power of two but 30 is not, and one such side is enough for the compressor to log
    // the reason and leave the format alone.
    odd.Construct(64, 30, 1);
    DPY::D3D9Texture narrow("narrow");
    ASSERT_TRUE(narrow.LoadFromImage(odd));
    TST::LogCapture log;
    compressor.CompressIfPossible(&narrow);
    EXPECT_EQ(log.Count("Texture narrow uses non pow 2 size it can't be compressed", "INFO"), 1);
    EXPECT_EQ(narrow.GetFormat(), 1u);

    // Marked before its load, a file texture is compressed as it arrives.
    const std::vector<uint8_t> png = MakePng(8, 8, 0xFFFFFFFFu);
    DPY::D3D9Texture marked("marked.png");
    marked.MarkForCompression(true);
    ASSERT_TRUE(marked.LoadFromFileInMemory(png.data(), png.size(), false));
    EXPECT_EQ(marked.GetFormat(), 11u);
    // The mark is used up by the load that honours it.
    EXPECT_FALSE(marked.IsMarkedForCompression());
    // Its pixels still come from its file: it stays a file texture.
    EXPECT_TRUE(marked.HasFilePath());
    EXPECT_FALSE(marked.IsFilledFromMemory());
}

TEST_F(D3D9TextureTest, EverySeedFileLoadsAsTheFormItIs)
{
    MakeRenderer();
    // Two parent_path calls climb two directories from the data directory. The macro must not end
    // in a slash, because the first call would then remove only the slash.
    const std::filesystem::path seeds =
        std::filesystem::path(LUMEN_TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" /
        "TextureMemoryLoadFuzz";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadFile(entry.path().string());
        // rfind with position 0 is a starts-with test. A seed's name therefore decides what is
        // expected of it: a cube or volume file needs that prefix, and a file with any other name
        // must load as a flat texture.
        const bool cube = name.rfind("cube", 0) == 0, volume = name.rfind("volume", 0) == 0;
        DPY::D3D9Texture flat(name);
        DPY::D3D9TextureCube faces(name);
        DPY::D3D9Texture3d box(name);
        // Each seed is offered to the three texture classes, and exactly one must accept it.
        EXPECT_EQ(flat.LoadFromFileInMemory(bytes.data(), bytes.size(), false), !cube && !volume);
        EXPECT_EQ(faces.LoadFromFileInMemory(bytes.data(), bytes.size(), false), cube);
        EXPECT_EQ(box.LoadFromFileInMemory(bytes.data(), bytes.size(), false), volume);
        ++files;
    }
    // Without a minimum, an empty directory would let the test pass with nothing checked.
    EXPECT_GE(files, 6);
    // The JPEG seed is 6 x 4 and opaque.
    const std::vector<uint8_t> jpeg = ReadFile((seeds / "grey-6x4.jpg").string());
    DPY::D3D9Texture photo("photo");
    ASSERT_TRUE(photo.LoadFromFileInMemory(jpeg.data(), jpeg.size(), false));
    EXPECT_EQ(photo.GetWidth(), 6u);
    // The format number differs from the 1 that the PNGs with alpha report, although both are
    // loaded the same way.
    EXPECT_EQ(photo.GetFormat(), 2u);
}

TEST(DdsFileTest, HeadersThatLieAreRefused)
{
    D3D9::ByteVector good;
    // 64 pixels of 4 bytes fill the single 8 x 8 level, so the valid file is 128 + 256 bytes long.
    const std::vector<uint8_t> level(64 * 4, 0);
    ASSERT_TRUE(D3D9::WriteDds(D3D9::Format::A8R8G8B8, 8, 8, {level.data()}, good));
    D3D9::DdsImage image;
    std::string error;
    // 4096 is the largest side the parser may accept. The good file must parse first, or the
    // refusals below would prove nothing about the changed byte.
    ASSERT_TRUE(D3D9::ParseDds(good.data(), good.size(), 4096, image, error)) << error;
    EXPECT_EQ(image.format, D3D9::Format::A8R8G8B8);
    EXPECT_EQ(image.data.size(), 1u);
    // The pixels follow the 4-byte magic number and the 124-byte header.
    EXPECT_EQ(image.data[0].offset, 128u);

    struct Row
    {
        const char* what;
        std::size_t offset;
        uint8_t value;
        // The length the file is cut to, or 0 to leave it whole.
        std::size_t keep;
        const char* error;
    };
    // Each row changes one byte of the good file or cuts it short; writing D at offset 0 leaves
    // the magic number as it was. At 4 + 13 the width becomes 0x2008, or 8200, which is over 4096.
    // An 8 x 8 image has at most 4 levels, so 9 are too many, while 2 are legal but need 64 bytes
    // that are not there.
    const Row rows[] = {
        {"short header", 0, 'D', 100, "truncated DDS header"},
        {"short data", 0, 'D', 128 + 255, "truncated DDS data"},
        {"header size", 4, 99, 0, "bad DDS header"},
        {"zero width", 4 + 12, 0, 0, "DDS size out of range"},
        {"too wide", 4 + 13, 0x20, 0, "DDS size out of range"},
        {"too many levels", 4 + 24, 9, 0, "too many DDS mip levels"},
        {"many levels, no room", 4 + 24, 2, 0, "truncated DDS data"},
        {"unknown fourcc", 4 + 76, 0x04, 0, "unsupported DDS pixel format"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bad(good.begin(), good.end());
        bad[row.offset] = row.value;
        // The level count is given a byte of its own in the table, but the header flag has to
        // announce it as well, so these two rows need a second change.
        if (std::string(row.what) == "too many levels" || std::string(row.what) == "many levels, no room")
            bad[4 + 6] |= 0x02; // the mip-count flag
        if (row.keep)
            bad.resize(row.keep);
        EXPECT_FALSE(D3D9::ParseDds(bad.data(), bad.size(), 4096, image, error));
        // The exact message is compared, so a file refused for some other reason than the one its
        // row sets up still fails.
        EXPECT_EQ(error, row.error);
    }
}

} // namespace
