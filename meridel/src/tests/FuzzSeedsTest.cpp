// The fuzz seeds run in every test run: the camera files through the camera
// manager (each registers cameras or none, and each registered camera
// computes), the minimap files through the minimap's reader, the censorship
// seeds through the fuzz body, so a seed that breaks any shows without a
// fuzzing build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meridel/src/Camera.h"
#include "meridel/src/CameraManager.h"
#include "meridel/src/Minimap.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/testsupport/TempDir.h"

#include "meridel/src/fuzz/CensorshipFuzz.cpp"

namespace {

TEST(FuzzSeedsTest, CameraFilesRegisterOrAreRefused)
{
    const std::string folder = std::string(MERIDEL_FUZZ_CORPUS_DIR) + "/CameraFileFuzz";
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        seeds.push_back(entry.path().string());
    // An empty folder would let the loop below pass without testing anything.
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds) {
        SCOPED_TRACE(seed);
        MeridelTest::LuaFixture lua;
        // The script table records what is registered, giving the test a count of its own to hold
        // against the number the manager returns. State and manager are new for each seed, so
        // cameras from one file cannot be counted for the next.
        ASSERT_TRUE(lua.Run("mgr = {}; registered = {};"
                            "function mgr.RegisterCamera(self, camera) table.insert(registered, camera) end"));
        Meridel::CameraManager manager(0.1f, nullptr);
        LuaPlus::LuaObject table = lua.Global("mgr");
        manager.BindToLua(table);
        const int count = manager.CreateAndRegisterCamerasFromFile(seed);
        const LuaPlus::LuaObject registered = lua.Global("registered");
        EXPECT_EQ(int(registered.GetN()), count);
        // Lua arrays start at 1, so the index runs up to and including count.
        for (int i = 1; i <= count; ++i) {
            Meridel::Camera* const camera = Meridel::Camera::FromLua(registered[i]);
            ASSERT_NE(camera, nullptr);
            manager.SelectCamera(camera, true);
            manager.Compute(0.5f);
            // Odd numbers in a seed may give an odd position, but not NaN or infinity after a step
            // of half a second.
            EXPECT_TRUE(camera->GetPos().IsFinite());
        }
        for (int i = 1; i <= count; ++i)
            manager.DestroyCamera(Meridel::Camera::FromLua(registered[i]));
        // The exact count keeps the test from passing with a reader that refuses every file.
        if (seed.find("City.cam") != std::string::npos) {
            EXPECT_EQ(count, 3);
        }
    }
}

TEST(FuzzSeedsTest, CensorshipSeedsFilter)
{
    std::vector<std::string> seeds;
    const std::filesystem::path corpus = std::filesystem::path(MERIDEL_FUZZ_CORPUS_DIR) / "CensorshipFuzz";
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        seeds.push_back(entry.path().string());
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds) {
        SCOPED_TRACE(seed);
        // Binary mode keeps the bytes as they are in the file, with no line end conversion on any
        // platform.
        std::ifstream in(seed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

TEST(FuzzSeedsTest, MinimapFilesLoadOrAreRefused)
{
    const std::filesystem::path corpus = std::filesystem::path(MERIDEL_FUZZ_CORPUS_DIR) / "MinimapFileFuzz";
    TST::TempDir dir;
    // The minimap is loaded by bare level name and looked up under Levels in the current
    // directory, so each seed is written in turn to the same Levels/Seed.mnp.
    TST::ScopedCurrentDir cwd(dir.Path());
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        dir.WriteFile("Levels/Seed.mnp", std::string(std::istreambuf_iterator<char>(in), {}));
        Meridel::Minimap minimap;
        loaded += minimap.LoadFromXML("Seed", 256) ? 1 : 0;
        // Positions are updated after a refused load too, so a minimap left empty or half read has
        // to cope with it.
        minimap.UpdatePositions(1.0);
    }
    // The current and the old export both load.
    EXPECT_GE(loaded, 2);
}

} // namespace
