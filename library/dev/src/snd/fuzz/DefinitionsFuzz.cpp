// Sound definition files come from data folders and volumes: whatever a file
// holds, the manager registers what it can and never crashes or throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"
#include "library/dev/src/xml/Parser.h"

namespace {

SYSTEST::FuzzMemoryVolume* input = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    input = &SYSTEST::FuzzMemoryVolume::Mount("Sounds.xml");
    // One manager on the null output for every input, so that voices get sources.
    setenv("ALSOFT_DRIVERS", "null", 0);
    SND::SoundManager::GetInstance()->CreateDevice("", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->SetInput(data, size);
    SND::SoundManager* const manager = SND::SoundManager::PeekInstance();
    manager->LoadSoundDefinitions(input->Path());
    manager->LogState();
    for (const std::string& name : manager->GetSoundNameList()) {
        manager->PlayOnGroup("Fuzz", name);
        manager->LoadSound(name);
    }
    for (const auto& group : manager->GetGroups())
        manager->PlayOnGroup(group.first, "Fuzz");
    manager->GetStreamManager().RunPass();
    // The engine's reload, then the definitions dropped for the next input.
    manager->StopAllNow();
    manager->DestroyEmitters();
    manager->Clear();
    manager->DeleteAllSoundProperties();
    manager->Update();
    return 0;
}
