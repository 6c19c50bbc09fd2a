// Effect files come with the game data and with downloaded content: each
// input is an effect file in a memory volume, found through an effect
// directory, read with every component and written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/vfx/EffectDefinition.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {

// Holds its own copy of the content, so an open file stays valid when the volume's entry is
// replaced.
class StringMemFile : public SYS_MemFile
{
public:
    StringMemFile(const std::string& path, const std::string& content) : content(content)
    {
        name = path;
        position = 0;
    }
    unsigned GetSize() override { return static_cast<unsigned>(content.size()); }
    const char* GetData() override { return content.empty() ? nullptr : content.data(); }
    const char* GetCurrentData() override { return position < content.size() ? content.data() + position : nullptr; }
    const char* GetDataEnd() override { return content.data() + content.size(); }

private:
    std::string content;
};

// Read-only files and directories held in memory.
class MemoryVolume : public SYS_FileSystem
{
public:
    // The access mode is ignored: any open yields a read-only memory file, or null for an unknown
    // path.
    SYS_File* Open(const std::string& path, SYS_File::eAccess) override { return OpenReadOnlyMem(path); }
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override
    {
        const auto found = files.find(path);
        return found == files.end() ? nullptr : new StringMemFile(path, found->second);
    }
    bool IsWritable(const std::string&) override { return false; }
    bool Exists(const std::string& path) override { return files.count(path) > 0; }
    // The handler ignores search paths that are not directories, so both names added below must be
    // accepted here.
    bool IsDirectory(const std::string& path) override { return path == "Effects" || path == "Maps"; }
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override
    {
        isDirectory = IsDirectory(path);
        const auto found = files.find(path);
        size = found == files.end() ? 0 : static_cast<unsigned>(found->second.size());
        return isDirectory || found != files.end();
    }

    // Keyed by full path, which must match the path the code under test builds, such as
    // "Effects/Src/input.vfa".
    std::map<std::string, std::string> files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Logging off; the written copy goes to a scratch folder on disk.
    static const SYSTEST::FuzzInputFile written("written.vfa");
    // Built once and kept for the whole process. The renderer has to be set before the first
    // handler is created, because the handler's constructor makes its shading effect from it.
    static MemoryVolume* const volume = [] {
        auto* const made = new MemoryVolume;
        made->files["Maps/spark.dds"] = "dds";
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(made);
        DPY::Core* const core = DPY::Core::GetInstance();
        core->SetRenderer(new DPY::CountingRenderer);
        core->SetUseCheckerForMissingTextures(false);
        return made;
    }();
    // Built with an explicit size, so zero bytes inside the input are kept.
    volume->files["Effects/Src/input.vfa"] = std::string(reinterpret_cast<const char*>(data), size);

    VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::GetInstance();
    handler->AddEffectSearchPath("Effects");
    handler->AddEffectMapSearchPath("Maps");
    if (const VFX::EffectDefinition* definition = handler->GetDefinition("input")) {
        // Four kinds with at most 255 components each give 1020; a larger total means a count was
        // read out of range.
        if (definition->GetComponentCount() > 4 * 255)
            std::abort();
        for (int i = 0; i < definition->GetComponentCount(); ++i) {
            const VFX::ComponentDef_ABC* const component = definition->GetComponent(i);
            // Takes both ends and the middle of the range 0 to 1, and one value outside each end.
            for (float age : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f})
                component->GetColorDefinition().Compute(age, 1.0f);
        }
        // One entry per component, so SaveToFile cannot throw for a short mask.
        const std::vector<bool> mask(definition->GetComponentCount(), true);
        const std::string& path = written.Write(nullptr, 0);
        if (definition->SaveToFile(path, mask)) {
            std::ifstream file(path, std::ios::binary);
            // Copied into the volume because ConstructFromFile looks the path up in the multi file
            // system, not on disk.
            volume->files["Effects/Src/written.vfa"].assign(std::istreambuf_iterator<char>(file), {});
            VFX::EffectDefinition back;
            // The result is not compared with the original; the second read only has to finish
            // without a crash.
            back.ConstructFromFile("Effects/Src/written.vfa");
        }
    }
    // Drops the cache; otherwise GetDefinition("input") would return the previous input's
    // definition on the next run.
    VFX::EffectDefinitionHandler::ReleaseInstance();
    // Comes after the release because texture definitions keep plain pointers to textures the
    // handler owns.
    DPY::Core::PeekInstance()->GetRenderer()->GetTextureHandler().DeleteAllTextures();
    return 0;
}
