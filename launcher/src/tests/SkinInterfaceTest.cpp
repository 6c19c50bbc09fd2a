/*
 * Checks the launcher's skin: parsing its interface element, finding the area under a point,
 * evaluating conditions and variables, loading its images and drawing the result. SkinInterface is
 * first filled by Parse, then LoadSkin reads the two images, and Draw combines both with a
 * SkinState into an ARGB picture. The helpers make small images with gd, so the expected pixels
 * follow from the numbers passed in. The last test runs a whole launcher session, which fetches a
 * skin from a local server and writes the composed picture to a PNG.
 */
#include "launcher/src/SkinInterface.h"

#include <string>

#include <gd.h>
#include <gtest/gtest.h>

#include "launcher/src/MessageTemplate.h"
#include "launcher/src/XmlDocument.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Launcher::SkinInterface;

// A skin's two images: main of one colour, alpha of palette indexes (the
// top rows topAlpha, from splitRow on bottomAlpha).
void WriteSkinImages(const TST::TempDir& dir, int width, int height, int colour, int splitRow, int topAlpha,
                     int bottomAlpha)
{
    gdImagePtr main = gdImageCreateTrueColor(width, height);
    gdImageFilledRectangle(main, 0, 0, width - 1, height - 1, colour);
    FILE* file = std::fopen(dir.Join("main.png").c_str(), "wb");
    gdImagePng(main, file);
    std::fclose(file);
    gdImageDestroy(main);
    gdImagePtr alpha = gdImageCreate(width, height);
    // In a palette image gd hands out the indexes in order, so index i becomes grey i and an alpha
    // value can be passed directly as a fill colour.
    for (int i = 0; i < 256; ++i)
        gdImageColorAllocate(alpha, i, i, i);
    gdImageFilledRectangle(alpha, 0, 0, width - 1, height - 1, topAlpha);
    // Drawn over the first fill; a splitRow at or beyond the height leaves the whole image at
    // topAlpha.
    if (splitRow < height)
        gdImageFilledRectangle(alpha, 0, splitRow, width - 1, height - 1, bottomAlpha);
    file = std::fopen(dir.Join("alpha.png").c_str(), "wb");
    gdImagePng(alpha, file);
    std::fclose(file);
    gdImageDestroy(alpha);
}

// The document ends with this call, so the skin has to keep its own copies of what it needs later.
// The LoadBytes check only reports bad XML; the return value and error are those of Parse.
bool ParseInterface(const std::string& xml, SkinInterface& skin, std::string& error)
{
    Launcher::XmlDocument document;
    EXPECT_TRUE(document.LoadBytes(xml)) << document.GetError();
    return skin.Parse(document.SelectSingleNode("/launcher/interface"), error);
}

TEST(SkinInterfaceTest, ColoursSizesAndIntervals)
{
    // Eight digits carry their own alpha, while six get FF. Shorter input is read as a plain
    // number, so "#12" is a faint blue; a missing '#', a wrong digit or too many digits give
    // opaque black.
    EXPECT_EQ(Launcher::ParseSkinColor("#80FF0000"), 0x80FF0000u);
    EXPECT_EQ(Launcher::ParseSkinColor("#FF0000"), 0xFFFF0000u);
    EXPECT_EQ(Launcher::ParseSkinColor("red"), 0xFF000000u);
    EXPECT_EQ(Launcher::ParseSkinColor(""), 0xFF000000u);
    EXPECT_EQ(Launcher::ParseSkinColor("#12"), 0xFF000012u);
    EXPECT_EQ(Launcher::ParseSkinColor("#GG0000"), 0xFF000000u);
    EXPECT_EQ(Launcher::ParseSkinColor("#1122334455"), 0xFF000000u);

    EXPECT_EQ(Launcher::FormatByteSize(512), "512 bytes");
    // Sizes show three significant digits: 12595 / 1024 is 12.2998, shown as 12.3, and 4718592 /
    // 1048576 is 4.5, shown as 4.50.
    EXPECT_EQ(Launcher::FormatByteSize(12595), "12.3 KB");
    EXPECT_EQ(Launcher::FormatByteSize(4718592), "4.50 MB");
    // Intervals are given in milliseconds and shown in their two largest units: 7500000 ms is 7500
    // s, or 2 hours and 5 minutes. Part seconds are dropped.
    EXPECT_EQ(Launcher::FormatInterval(90000), "1 min 30 sec");
    EXPECT_EQ(Launcher::FormatInterval(45400), "45 sec");
    EXPECT_EQ(Launcher::FormatInterval(7500000), "2 hr 5 min");

    EXPECT_EQ(Launcher::ProgressLength(1000, 1000, 200), 200);
    // Any progress shows at least one pixel: 1 of 1000 over 200 pixels is 0.2 but gives 1. Half
    // gives 101, one more than the exact 100, while a finished download stops at the full 200 and
    // none at all gives 0.
    EXPECT_EQ(Launcher::ProgressLength(1, 1000, 200), 1);
    EXPECT_EQ(Launcher::ProgressLength(0, 1000, 200), 0);
    EXPECT_EQ(Launcher::ProgressLength(500, 1000, 200), 101);
    EXPECT_EQ(Launcher::ProgressLength(1, 1, 200), 200);
}

TEST(SkinInterfaceTest, AreasHitTheFirstDeclaredShape)
{
    SkinInterface skin;
    std::string error;
    // The circle overlaps the left part of the rectangle, so the order of declaration matters.
    // Numbers may be hexadecimal: 0x104 is 260, which makes the polygon a triangle with corners
    // 200,150, 260,150 and 250,199.
    ASSERT_TRUE(ParseInterface("<launcher><interface size=\"300,200\">"
                               "<area shape=\"circle\" coords=\"100,50,20\" href=\"launcher:start\"/>"
                               "<area shape=\"rect\" coords=\"90,40,200,100\" onclick=\"launcher:update\"/>"
                               "<area shape=\"ellipse\" coords=\"0,150,100,200\" href=\"http://site/\"/>"
                               "<area shape=\"poly\" coords=\"200,150,0x104,150,250,199\" href=\"launcher:close\"/>"
                               "</interface></launcher>",
                               skin, error))
        << error;
    ASSERT_EQ(skin.Areas().size(), 4u);
    // AreaAt gives null where no area lies; that becomes an empty target here.
    auto target = [&](int x, int y) {
        const Launcher::CArea* area = skin.AreaAt(x, y);
        return area ? area->target : std::string();
    };
    EXPECT_EQ(target(100, 50), "launcher:start");
    EXPECT_EQ(target(100, 31), "launcher:start");
    EXPECT_EQ(target(119, 50), "launcher:start");
    // 15 right and 15 down of the centre is 225 + 225 = 450, more than the squared radius of 400.
    EXPECT_EQ(target(115, 65), "launcher:update") << "outside the circle, inside the rectangle";
    // 5 left and 5 up of the centre is 25 + 25 = 50, well inside the circle, and the point is in
    // the rectangle too.
    EXPECT_EQ(target(95, 45), "launcher:start") << "the overlap goes to the first";
    EXPECT_EQ(target(150, 90), "launcher:update");
    EXPECT_EQ(target(50, 175), "http://site/");
    // Inside the ellipse's bounding box but outside its curve: 48/50 and 23/25 squared add up to
    // about 1.77, above 1.
    EXPECT_EQ(target(2, 152), "");
    EXPECT_EQ(target(230, 160), "launcher:close");
    // At row 195 the triangle's left edge is near column 246, so 205 is outside although it lies
    // within the bounding box.
    EXPECT_EQ(target(205, 195), "");
    EXPECT_TRUE(skin.Areas()[0].clickable);
    EXPECT_FALSE(skin.Areas()[1].clickable) << "onclick shows no hand";
    // Found by the target "launcher:update", even though that area was declared with onclick.
    EXPECT_TRUE(skin.HasUpdateArea());
}

TEST(SkinInterfaceTest, ConditionsAndVariables)
{
    Launcher::SkinState state;
    state.installingDependency = true;
    // "installing" means an update only; a dependency being installed has a condition of its own.
    EXPECT_FALSE(Launcher::IsConditionMet("installing", state));
    EXPECT_TRUE(Launcher::IsConditionMet("installing dependency", state));
    state.installingDependency = false;
    state.installingUpdate = true;
    EXPECT_TRUE(Launcher::IsConditionMet("installing", state));
    // An empty condition is met, so an element without one is shown.
    EXPECT_TRUE(Launcher::IsConditionMet("", state));
    // Nothing has been received and no total is known yet; the same condition holds once both are
    // set below.
    EXPECT_FALSE(Launcher::IsConditionMet("downloading", state));
    state.received = 1024;
    state.total = 2097152;
    EXPECT_TRUE(Launcher::IsConditionMet("downloading", state));
    EXPECT_EQ(Launcher::FormatMessageTemplate("%1 of %2", {Launcher::GetVariableText("download received size", state, 200),
                                                           Launcher::GetVariableText("download total size", state, 200)}),
              "1.00 KB of 2.00 MB");
    // 1024 of 2097152 bytes is about 0.05 percent, cut to 0.
    EXPECT_EQ(Launcher::GetVariableText("download percent", state, 200), "0");
    // The 1024 bytes received do not count for this; the text stays empty until the current round
    // has bytes of its own.
    EXPECT_EQ(Launcher::GetVariableText("download remaining time", state, 200), "") << "no byte of the round yet";
    state.shownVersion = 1230;
    // The last three digits stand behind the point: 1230 is shown as 1.230.
    EXPECT_EQ(Launcher::GetVariableText("current version", state, 200), "1.230");
    EXPECT_EQ(Launcher::GetVariableText("no such name", state, 200), "");
}

// A header that claims more pixels than its file can hold is refused before
// the decoder makes a buffer for them; a true one of the same kind loads.
TEST(SkinInterfaceTest, ImagesWhoseHeadersLieAboutTheirSizeAreRefused)
{
    TST::TempDir dir;
    WriteSkinImages(dir, 40, 20, gdTrueColor(255, 255, 255), 6, 128, 255);
    gdImagePtr photo = gdImageCreateTrueColor(40, 20);
    gdImageFilledRectangle(photo, 0, 0, 39, 19, gdTrueColor(10, 200, 30));
    int jpegSize = 0;
    // gd allocates this buffer, so it is copied into a string and then released with gdFree.
    void* const jpeg = gdImageJpegPtr(photo, &jpegSize, 90);
    gdImageDestroy(photo);
    const std::string jpegBytes(static_cast<const char*>(jpeg), static_cast<std::size_t>(jpegSize));
    gdFree(jpeg);
    dir.WriteFile("main.jpg", jpegBytes);

    SkinInterface skin;
    std::string error;
    ASSERT_TRUE(ParseInterface("<launcher><interface size=\"40,20\" main=\"main.png\" alpha=\"alpha.png\"/></launcher>",
                               skin, error));
    ASSERT_TRUE(skin.LoadSkin(dir.Join("main.png"), dir.Join("alpha.png"), error)) << error;
    ASSERT_TRUE(skin.LoadSkin(dir.Join("main.jpg"), dir.Join("alpha.png"), error)) << error;

    // 4000 x 4000 claimed by a PNG of a few hundred bytes.
    std::string png = dir.ReadFile("main.png");
    // In a PNG the 8-byte signature and the first chunk's length and type take 16 bytes; width and
    // height follow, 4 bytes each with the high byte first. 0x0FA0 is 4000. The explicit length 8
    // is needed because the text contains NUL bytes.
    png.replace(16, 8, std::string("\0\0\x0f\xa0\0\0\x0f\xa0", 8));
    dir.WriteFile("lying.png", png);
    // And by the JPEG's frame header.
    std::string lyingJpeg = jpegBytes;
    // Starts behind the two-byte start marker and looks for FF C0, the baseline frame header. The
    // bound keeps the four replaced bytes inside the data.
    for (std::size_t i = 2; i + 9 < lyingJpeg.size(); ++i)
        if (static_cast<unsigned char>(lyingJpeg[i]) == 0xFF && static_cast<unsigned char>(lyingJpeg[i + 1]) == 0xC0) {
            // Marker, segment length and precision take 5 bytes; then come height and width, 2
            // bytes each.
            lyingJpeg.replace(i + 5, 4, std::string("\x0f\xa0\x0f\xa0", 4));
            break;
        }
    dir.WriteFile("lying.jpg", lyingJpeg);
    for (const char* name : {"lying.png", "lying.jpg"}) {
        SCOPED_TRACE(name);
        // Cleared so that a message from the previous pass cannot satisfy the comparison.
        error.clear();
        EXPECT_FALSE(skin.LoadSkin(dir.Join(name), dir.Join("alpha.png"), error));
        EXPECT_EQ(error, "skin image unreadable");
    }
}

TEST(SkinInterfaceTest, BarsSpansAndTheSkinPicture)
{
    TST::TempDir dir;
    // A 40 x 20 skin, white, its alpha 128 down to row 6, then opaque.
    WriteSkinImages(dir, 40, 20, gdTrueColor(255, 255, 255), 6, 128, 255);

    SkinInterface skin;
    std::string error;
    // The bar covers rows 0 to 3 and the first text begins at row 6, so the pixels checked for one
    // are not touched by the other. The second text waits for an installer that the state below
    // does not have.
    ASSERT_TRUE(ParseInterface("<launcher><interface size=\"40,20\" main=\"main.png\" alpha=\"alpha.png\">"
                               "<progress coords=\"0,0,30,4\" color=\"#FF00FF00\" icolor=\"#FF0000FF\"/>"
                               "<span coords=\"0,6,40,20\" color=\"#FFFF0000\" size=\"12\" style=\"1\">Ab</span>"
                               "<span coords=\"0,6\" onlyif=\"installing\" color=\"#FF00FF00\" size=\"12\">Zz</span>"
                               "</interface></launcher>",
                               skin, error));
    ASSERT_TRUE(skin.LoadSkin(dir.Join("main.png"), dir.Join("alpha.png"), error)) << error;
    Launcher::SkinState state;
    // Lengths in pixels from the bar's left edge: columns 0 to 9 show the installation, 10 to 19
    // the download alone, and the rest the skin.
    state.downloadLength = 20;
    state.installLength = 10;
    Launcher::ArgbImage picture;
    skin.Draw(state, picture);
    ASSERT_EQ(picture.Width(), 40);
    // The bar's colours come out opaque although the skin's alpha here is only 128.
    EXPECT_EQ(picture.At(5, 2), 0xFF0000FFu) << "installation in blue over the download";
    EXPECT_EQ(picture.At(15, 2), 0xFF00FF00u);
    EXPECT_EQ(picture.At(35, 2), 0x80FFFFFFu);
    // Row 5 is below the bar but above the split, so it is white with alpha 128, or 0x80.
    EXPECT_EQ(picture.At(5, 5), 0x80FFFFFFu) << "the alpha image gives the alpha";
    EXPECT_EQ(picture.At(35, 5), 0x80FFFFFFu);
    EXPECT_EQ(picture.At(39, 19), 0xFFFFFFFFu);
    int red = 0;
    int green = 0;
    for (int y = 6; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = picture.At(x, y);
            // The thresholds let through the blended edges of the letters as well as their pure
            // colour. White background does not count, since its other channel is too high.
            red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 100;
            green += ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 100;
        }
    EXPECT_GT(red, 10) << "the span's text is drawn";
    EXPECT_EQ(green, 0) << "the span that waits for an installer is not";
    ASSERT_TRUE(picture.WritePng(dir.Join("out.png")));

    // Sizes and polygons a server must not impose.
    for (const char* bad : {"<launcher><interface size=\"5000,10\"/></launcher>", "<launcher><interface/></launcher>",
                            "<launcher><interface size=\"0,10\"/></launcher>"})
        EXPECT_FALSE(ParseInterface(bad, skin, error)) << bad;
    // 1025 points, all different, so it is their number that gets the polygon refused: i = 0 adds
    // "0,0" and i = 101 adds ",1,1".
    std::string points;
    for (int i = 0; i < 1025; ++i)
        points += (i ? "," : "") + std::to_string(i % 100) + "," + std::to_string(i / 100);
    EXPECT_FALSE(ParseInterface("<launcher><interface size=\"10,10\"><area shape=\"poly\" coords=\"" + points +
                                    "\"/></interface></launcher>",
                                skin, error));
}

} // namespace

#include <fstream>

#include "launcher/src/tests/support/LauncherSession.h"

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using RenderTest = LauncherTest::SessionTest;

TEST_F(RenderTest, RenderPngWritesTheComposedPictureOfTheFetchedSkin)
{
    TST::TempDir images;
    // Rows 0 to 15 are opaque and rows 16 to 31 fully transparent, so one picture shows both ends
    // of the alpha range.
    WriteSkinImages(images, 64, 32, gdTrueColor(10, 20, 30), 16, 255, 0);
    server.Serve("/launcher/skin/main.png", ReadBytes(images.Join("main.png")));
    server.Serve("/launcher/skin/alpha.png", ReadBytes(images.Join("alpha.png")));
    const std::string xml = LauncherXml();
    const std::string withSkin = "<interface size=\"64,32\" main=\"skin/main.png\" alpha=\"skin/alpha.png\">"
                                 "<servertree coords=\"0,0,10,10\"/><progress coords=\"0,0,64,8\" color=\"#FF00FF00\"/>"
                                 "</interface>";
    const std::size_t start = xml.find("<interface");
    // 12 is the length of "</interface>", so the cut ends behind the old element and the new one
    // takes its place.
    const std::size_t end = xml.find("</interface>", start) + 12;
    // The skin's relative paths are resolved against the folder of this page, which is why the
    // images are served under /launcher/skin/.
    server.Serve("/launcher/launcher.php", xml.substr(0, start) + withSkin + xml.substr(end));

    // With a name set here, the run only writes the picture and starts no game.
    renderPng = program.Join("picture.png");
    Run();
    EXPECT_TRUE(view.Messages().empty());
    EXPECT_FALSE(std::filesystem::exists(StartedFile())) << "the picture only";
    FILE* written = std::fopen(renderPng.c_str(), "rb");
    ASSERT_NE(written, nullptr);
    gdImagePtr picture = gdImageCreateFromPng(written);
    std::fclose(written);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(gdImageSX(picture), 64);
    // Row 10 is below the progress bar's 8 rows and above the split, so the skin's own colour is
    // expected.
    const int top = gdImageGetTrueColorPixel(picture, 5, 10);
    EXPECT_EQ(gdTrueColorGetRed(top), 10);
    // gd counts alpha the other way round: 0 is opaque and 127 fully transparent.
    EXPECT_EQ(gdTrueColorGetAlpha(top), 0) << "opaque";
    EXPECT_EQ(gdTrueColorGetAlpha(gdImageGetTrueColorPixel(picture, 5, 20)), 127) << "transparent";
    gdImageDestroy(picture);

    // A skin image that cannot be fetched: the interface is refused.
    server.Fail("/launcher/skin/alpha.png", 404);
    // The second run is an ordinary one, so its failure appears as a message. The first run left
    // none, so exactly one is expected.
    renderPng.clear();
    Run();
    ASSERT_EQ(view.Messages().size(), 1u);
    // 45 is the length of that sentence; the rest of the message is checked by the search below.
    EXPECT_EQ(view.Messages()[0].compare(0, 45, "Error while connecting to Game Launch server."), 0);
    EXPECT_NE(view.Messages()[0].find("technical problem"), std::string::npos);
}

} // namespace
