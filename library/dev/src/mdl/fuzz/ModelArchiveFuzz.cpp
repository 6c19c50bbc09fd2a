// Model archives are downloaded content: whatever their bytes, reading one
// through the loader answers null or a model whose items can be walked and
// deleted.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/mdl/Skin.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

// Each input becomes an archive on disk, is loaded by name through a search directory, and the
// result is walked and taken apart. Renderer, file system and scratch directory are set up once
// per process, while the loader is new for each run. A model that loads is walked first; then the
// set of items its deletion frees is gathered while it is still alive, and the model is deleted.
// Built items outside that set are freed last. After the deletion the set holds dangling
// addresses, which may be compared but no longer followed.
void Walk(const MDL::ModelDef& model)
{
    for (const auto& entry : const_cast<MDL::ModelDef&>(model).GetGeometries()) {
        const MDL::Geometry* const geometry = entry.second;
        if (const MDL::Skeleton* const skeleton = geometry->GetSkeleton())
            for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i)
                skeleton->GetBoneName(int32_t(i));
        for (const auto& sub : geometry->GetSubGeometries())
            if (sub.second && sub.second->buffers && sub.second->buffers->GetMesh())
                sub.second->buffers->GetMesh()->GetPrimitiveCount();
    }
}

// What deleting the model frees.
std::set<const MDL::ArchiveItem*> OwnedBy(MDL::ModelDef& model)
{
    // A null pointer does no harm in this set, since it is searched by address and its entries are
    // not dereferenced.
    std::set<const MDL::ArchiveItem*> owned{&model, model.GetHotPoints()};
    for (const auto& entry : model.GetGeometries()) {
        owned.insert(entry.second);
        if (entry.second) {
            owned.insert(entry.second->GetSkeleton());
            for (const auto& sub : entry.second->GetSubGeometries())
                if (sub.second)
                    owned.insert({sub.second, sub.second->skin, sub.second->buffers});
        }
    }
    for (const auto& entry : model.GetShadings())
        owned.insert(entry.second);
    // Clips free their clip definitions and composites their children.
    std::vector<const MDL::AbstractClip*> clips;
    for (const auto& entry : model.GetClips())
        clips.push_back(entry.second);
    // A work list instead of recursion, so deeply nested composites cannot exhaust the stack.
    while (!clips.empty()) {
        const MDL::AbstractClip* const clip = clips.back();
        clips.pop_back();
        // A clip met before is not expanded again. Without this, a composite that contains itself
        // would keep the loop going for ever.
        if (!owned.insert(clip).second)
            continue;
        if (const auto* const posture = dynamic_cast<const MDL::PostureClip*>(clip))
            owned.insert(posture->GetDefinition());
        if (const auto* const composite = dynamic_cast<const MDL::CompositeClip*>(clip))
            for (const MDL::AbstractClip* const child : composite->GetChildren())
                if (child)
                    clips.push_back(child);
    }
    return owned;
}

// Items no model owns are left to the collector, which this target runs
// without: they are freed here, each on its own.
void FreeUnowned(const MDL::DataArchiveLoader& loader, const std::set<const MDL::ArchiveItem*>& owned)
{
    // Being a set, it also drops duplicates: an item the loader lists twice is still deleted once.
    std::set<MDL::ArchiveItem*> unowned;
    for (MDL::ArchiveItem* const item : loader.GetBuiltItems())
        if (!owned.count(item))
            unowned.insert(item);
    // Two passes: each item lets go of its references before the first one is deleted, so no
    // destructor meets a pointer to a neighbour already gone.
    for (MDL::ArchiveItem* const item : unowned)
        item->DropReferences();
    for (MDL::ArchiveItem* const item : unowned)
        delete item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process; a static initialiser runs its
    // lambda on the first call alone.
    static const bool ready = [] {
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        DPY::NullRenderer* const renderer = new DPY::NullRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        return true;
    }();
    (void)ready;
    // The loader wants "bin/NAME.mdx" under a search directory.
    static const std::string root = [] {
        const std::string dir = SYSTEST::MakeFuzzScratchDir("lumen-mdl-fuzz");
        if (mkdir((dir + "/bin").c_str(), 0700) != 0)
            std::abort();
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return dir;
    }();
    // Mode "wb" truncates, so a short input leaves no tail of a longer one from the run before.
    FILE* const file = std::fopen((root + "/bin/crate.mdx").c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size))
        std::abort();
    // Closing flushes the buffered bytes, so it has to come before the load.
    std::fclose(file);
    MDL::DataArchiveLoader loader;
    loader.AddSearchDirectory(SYS::Uri(root));
    std::set<const MDL::ArchiveItem*> owned;
    if (MDL::ModelDef* const model = loader.LoadModel(SYS::Symbol::FromCString("crate"))) {
        Walk(*model);
        owned = OwnedBy(*model);
        delete model;
    }
    // When no model came back the set is empty, and whatever the loader had built before giving up
    // is freed here.
    FreeUnowned(loader, owned);
    return 0;
}
