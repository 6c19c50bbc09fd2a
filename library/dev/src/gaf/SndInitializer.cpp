/*
 * Turns the stored switches and settings into calls on the shared sound manager, and shuts that
 * manager down on release. The command line is read first, scripts may then change the settings,
 * and Initialize applies both in one pass. One flag records whether this component holds a manager
 * reference.
 */
#include "library/dev/src/gaf/SndInitializer.h"

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/Window.h"

namespace po = boost::program_options;

namespace GAF {

const char* const SndInitializer::kWaveOutDeviceName = "MMSYSTEM";

void SndInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("nomusic", "disable music")
        ("nosound", "disable sound")
        ("waveout", "forces software audio wave output");
}

void SndInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("nomusic"))
        noMusic = true;
    if (variables.count("nosound"))
        noSound = true;
    if (variables.count("waveout"))
        waveOut = true;
}

bool SndInitializer::Initialize(GameInitializer& initializer)
{
    // Taken once however often Initialize runs, to match the single ReleaseInstance in Release.
    if (!holdsManager) {
        SND::SoundManager::GetInstance();
        holdsManager = true;
    }
    SND::SoundManager& manager = *SND::SoundManager::PeekInstance();
    if (noSound)
        manager.ForceSoundOff();
    if (noMusic)
        manager.ForceMusicOff();
    manager.SetBackgroundPlayEnabled(playInBackground);
    manager.EnableMusic(musicEnabled);
    manager.EnableSound(soundEnabled);

    // The waveout switch wins over a device name set by a script.
    manager.CreateDevice(waveOut ? kWaveOutDeviceName : deviceName, SYS::Window::GetGameWindow());

    manager.SetVolume(generalVolume);
    manager.SetMusicVolume(musicVolume);
    manager.SetSoundVolume(soundVolume);

    // Front insertion: "." ends up searched before the external root.
    manager.AddSearchRoot(initializer.GetDirectory("ExternalRoot"));
    manager.AddSearchRoot(".");
    return true;
}

void SndInitializer::Release()
{
    // A start that failed before this component took no reference to drop.
    if (!holdsManager)
        return;
    // Cleared first, so a second Release returns at once. The manager is shut down while the
    // reference is still held.
    holdsManager = false;
    if (SND::SoundManager* const manager = SND::SoundManager::PeekInstance())
        manager->Shutdown();
    SND::SoundManager::ReleaseInstance();
}

} // namespace GAF
