// The line edit fuzz target's seeds run in every test run, so the target
// itself is built and its inputs stay harmless without a fuzzing build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/fuzz/LineEditFuzz.cpp"

namespace {

// The target silences loggers, takes the window handler and sets the default
// font and the clipboard for the whole process: the other tests of this one
// find them as they were.
class LineEditFuzzSeedsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kLoggers)
            levels.push_back(SYS::Log::GetLogger(name)->getLevel());
        font = GUI::AbstractFont::GetDefaultFont();
        scripted = WND::IsClipboardScripted();
    }
    void TearDown() override
    {
        if (!lineEditFuzzingPrepared)
            return;
        for (size_t i = 0; i < levels.size(); ++i)
            SYS::Log::GetLogger(kLoggers[i])->setLevel(levels[i]);
        GUI::AbstractFont::SetDefaultFont(font);
        WND::SetClipboardScripted(scripted);
        WND::GetScriptedClipboard() = WND::ScriptedClipboard();
        WND::ClearKeyStates();
        GUI::WindowHandler::ReleaseInstance();
        lineEditFuzzingPrepared = false;
    }

    static constexpr const char* kLoggers[] = {"Quarrow.GUI", "Quarrow.XML", "Quarrow.SYS", "Quarrow.IPT"};
    std::vector<log4cxx::LevelPtr> levels;
    GUI::AbstractFont* font = nullptr;
    bool scripted = false;
};

} // namespace

TEST_F(LineEditFuzzSeedsTest, EverySeedAndEveryModeKeepsTheBoxConsistent)
{
    // The module folder is the data folder's grandparent.
    const std::filesystem::path module = std::filesystem::path(LUMEN_TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path corpus = module / "fuzz" / "corpus" / "LineEditFuzz";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GE(seeds, 5);
    // Every mode with typing, a paste of invalid UTF-8, selection keys and a click.
    const uint8_t events[] = {2, 'a', 0, 1, 2, '1', 0, 1, 4, 3, 0, 0, 0xC3, 0x0A, 0xFF, 2, 22, 0, 1,
                              0, 2, 3, 2, 0, 7, 1, 1, 2, 8, 0, 1, 7, 0x7F, 0, 0, 2, 27, 0, 1};
    for (int mode = 0; mode < 256; ++mode) {
        std::vector<uint8_t> input(1, uint8_t(mode));
        input.insert(input.end(), std::begin(events), std::end(events));
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

TEST_F(LineEditFuzzSeedsTest, RandomEventStreamsKeepTheBoxConsistent)
{
    // A fixed sweep in place of a fuzzing run: most bytes pick edit keys and
    // characters below 128 so that streams reach selections and pastes.
    std::mt19937 random(58);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> input(1, uint8_t(random()));
        const int events = 1 + int(random() % 40);
        for (int i = 0; i < events; ++i) {
            input.push_back(uint8_t(random()));
            input.push_back(uint8_t(random() % 128));
            input.push_back(uint8_t(random() % 8));
            input.push_back(uint8_t(random() % 4));
        }
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}
