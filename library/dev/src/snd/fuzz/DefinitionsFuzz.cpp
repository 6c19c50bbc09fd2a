// Sound definition files come from data folders and volumes: whatever a file
// holds, the manager registers what it can and never crashes or throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "snd/SoundManager.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"
#include "xml/Parser.h"

namespace {

const uint8_t* currentData = nullptr;
std::size_t currentSize = 0;
const char* const kName = "Sounds.xml";

class BufferFile : public SYS_MemFile
{
public:
    unsigned GetSize() override { return static_cast<unsigned>(currentSize); }
    const char* GetData() override { return currentSize ? reinterpret_cast<const char*>(currentData) : nullptr; }
    const char* GetCurrentData() override { return Tell() < GetSize() ? GetData() + Tell() : nullptr; }
    const char* GetDataEnd() override { return GetData() ? GetData() + GetSize() : nullptr; }
};

// One file, the fuzzer's input, under the mount prefix.
class MemoryVolume : public SYS_FileSystem
{
public:
    SYS_File* Open(const std::string& path, SYS_File::eAccess) override { return OpenReadOnlyMem(path); }
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override { return path == kName ? new BufferFile : nullptr; }
    bool IsWritable(const std::string&) override { return false; }
    bool Exists(const std::string& path) override { return path == kName; }
    bool IsDirectory(const std::string&) override { return false; }
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override
    {
        isDirectory = false;
        size = static_cast<unsigned>(currentSize);
        return path == kName;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    SYS::MultiFileSystem::Instance().Mount("mem/", new MemoryVolume, true);
    // One manager on the null output for every input, so that voices get sources.
    setenv("ALSOFT_DRIVERS", "null", 0);
    SND::SoundManager::GetInstance()->CreateDevice("", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    currentData = data;
    currentSize = size;
    SND::SoundManager* const manager = SND::SoundManager::PeekInstance();
    manager->LoadSoundDefinitions("mem/Sounds.xml");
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
