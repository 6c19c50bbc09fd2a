/*
 * Runs the player program at SND_PLAY_PATH through the shell and judges it by its exit status and
 * printed text. The tests expect status 0 for success, 1 for a file or folder that cannot be
 * played and 2 for wrong arguments. Where the sound itself matters, OpenAL Soft's wave writer
 * takes the place of a sound card: a configuration file names the output, the player mixes into
 * it, and DataRms measures the level. The inputs are written into a temporary directory, from the
 * generators in SoundFiles.h or by sox.
 */
#include <string>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "library/dev/src/snd/tests/SoundFiles.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

struct PlayRun
{
    int status = -1;
    std::string output;
};

// The environment goes in front of the command as shell assignments and replaces the default as a
// whole, so a caller that passes one has to choose the driver itself. The arguments reach the
// shell as they are: paths need their own single quotes. Standard error is dropped.
PlayRun RunPlay(const std::string& arguments, const std::string& environment = "ALSOFT_DRIVERS=null")
{
    const TST::CommandRun run = TST::RunCommand(environment + " '" SND_PLAY_PATH "' " + arguments + " 2>/dev/null");
    return PlayRun{run.status, run.output};
}

// The RMS of the 16-bit samples of a WAV file's data chunk, on a 0-1 scale.
double DataRms(const std::string& wav)
{
    // Takes the first "data" in the file instead of walking the chunks. The samples start 8 bytes
    // on, after the name and the size. The size is not read, so everything up to the end of the
    // file counts.
    const std::string::size_type data = wav.find("data");
    if (data == std::string::npos || wav.size() < data + 8)
        return 0.0;
    double sum = 0.0;
    std::size_t count = 0;
    // An odd byte at the end is left out, as it makes no whole sample.
    for (std::size_t at = data + 8; at + 1 < wav.size(); at += 2, ++count) {
        int16_t sample = 0;
        std::memcpy(&sample, wav.data() + at, 2);
        sum += double(sample) * sample;
    }
    // Samples that are all 16384 give 0.5. With no samples the level is 0, the same as silence.
    return count ? std::sqrt(sum / double(count)) / 32768.0 : 0.0;
}

} // namespace

TEST(SndPlayTest, ListsTheDevicesOfTheNullOutput)
{
    const PlayRun run = RunPlay("--list");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Available devices list:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Current device: "), std::string::npos) << run.output;
    // The line alone is not enough, since "none" is what stands there when no device is open.
    EXPECT_EQ(run.output.find("Current device: none"), std::string::npos) << run.output;
}

TEST(SndPlayTest, UsageErrors)
{
    // The first call leaves out the value that --device needs, the second uses an unknown option.
    EXPECT_EQ(RunPlay("--device").status, 2);
    EXPECT_EQ(RunPlay("--loud").status, 2);
}

TEST(SndPlayTest, PlaysEachFormatIntoTheWaveFileWriter)
{
    const TST::TempDir dir;
    const std::string wav = dir.WriteFile("tone.wav", SND::Testing::WavFile({}));
    const std::string ogg = dir.WriteFile("tone.ogg", SND::Testing::OggFile(2, 22050, 1.0));
    const std::string mp3 = dir.WriteFile("tone.mp3", SND::Testing::Mp3File(1, 22050, 1.0));
    for (const char* mode : {"", "--stream"}) {
        for (const std::string& file : {wav, ogg, mp3}) {
            SCOPED_TRACE(file + " " + mode);
            const std::string out = dir.Join("out.wav");
            // The same output name serves all six runs. Without removing it, a run that writes
            // nothing could pass on the sound of the one before.
            std::remove(out.c_str());
            const std::string conf = dir.WriteFile("alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + out + "\n");
            const PlayRun run = RunPlay(std::string("--device 'Wave File Writer' --seconds 0.5 ") + mode + " '" +
                                            file + "'",
                                        "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "'");
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("empty"), std::string::npos) << run.output;
            // Silence would be 0; the tone is at half scale before mixing.
            EXPECT_GT(DataRms(dir.ReadFile("out.wav")), 0.01);
        }
    }
}

TEST(SndPlayTest, AFileWithoutSoundFails)
{
    const TST::TempDir dir;
    const std::string text = dir.WriteFile("text.wav", "not a sound");
    EXPECT_EQ(RunPlay("--seconds 0 '" + text + "'").status, 1);
    EXPECT_EQ(RunPlay("--seconds 0 '" + dir.Join("missing.ogg") + "'").status, 1);
    // No x.wav exists, yet the status is 2 and not 1: the arguments are judged before the file is
    // looked at.
    EXPECT_EQ(RunPlay("--seconds -1 x.wav").status, 2);
}

// sox's IMA ADPCM file was streamed as 4-bit garbage with status 0; sox's
// 24-bit one plays on both roads.
TEST(SndPlayTest, AStreamThatCannotPlayFails)
{
    const TST::TempDir dir;
    const TST::CommandRun made = TST::RunCommand("cd '" + dir.Path() +
                                                 "' && sox -n -r 22050 -c 1 -e ima-adpcm adpcm.wav synth 0.3 sine 440"
                                                 " && sox -n -r 22050 -c 2 -b 24 deep.wav synth 0.3 sine 440 2>&1");
    // Without sox there are no input files, so the test stops here with a hint instead of failing
    // later on the player's status.
    ASSERT_EQ(made.status, 0) << made.output << " (tools/install-deps.sh installs sox)";
    // The option carries its own trailing space, because the quoted file name follows directly.
    for (const char* mode : {"", "--stream "}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(RunPlay(std::string("--seconds 0.2 ") + mode + "'" + dir.Join("adpcm.wav") + "'").status, 1);
        EXPECT_EQ(RunPlay(std::string("--seconds 0.2 ") + mode + "'" + dir.Join("deep.wav") + "'").status, 0);
    }
}

TEST(SndPlayTest, PlaysAMusicFolderSongAfterSong)
{
    const TST::TempDir dir;
    dir.WriteFile("music/first.ogg", SND::Testing::OggFile(1, 22050, 0.4));
    dir.WriteFile("music/second.mp3", SND::Testing::Mp3File(1, 22050, 0.4));
    // Must be passed over: the output below counts two songs, not three.
    dir.WriteFile("music/cover.txt", "text");
    dir.MakeDir("empty");
    for (const char* mode : {"", " --shuffle"}) {
        SCOPED_TRACE(mode);
        const std::string out = dir.Join("out.wav");
        std::remove(out.c_str());
        const std::string conf = dir.WriteFile("alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + out + "\n");
        // No --seconds here, so both short songs play to their end and the run ends by itself.
        const PlayRun run = RunPlay("--device 'Wave File Writer' --music '" + dir.Join("music") + "'" + mode,
                                    "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("song 1/2: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("song 2/2: "), std::string::npos) << run.output;
        // The names are looked for anywhere in the output, since shuffling may swap the two songs.
        EXPECT_NE(run.output.find("first"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("second"), std::string::npos) << run.output;
        EXPECT_GT(DataRms(dir.ReadFile("out.wav")), 0.01);
    }
    EXPECT_EQ(RunPlay("--seconds 1 --music '" + dir.Join("empty") + "'").status, 1);
    // Shuffling without a music folder counts as a usage error.
    EXPECT_EQ(RunPlay("--shuffle").status, 2);
}
