#pragma once

#include <memory>
#include <string>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace VFXTest {

// Effect-file texts in a private folder, read through the disk as data root.
class VfaFiles
{
public:
    VfaFiles() { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem()); }

    // The configuration of `text`, with `section` current.
    std::unique_ptr<SYS_Option> Open(const std::string& text, const std::string& section = "Flow0")
    {
        auto option = std::make_unique<SYS_Option>();
        const std::string path = dir.WriteFile("case" + std::to_string(++count) + ".vfa", text);
        if (!option->Load(path) || (!section.empty() && !option->SetSection(section)))
            return nullptr;
        return option;
    }

    // A new writable configuration with `section` created and current.
    std::unique_ptr<SYS_Option> Create(const std::string& name, const std::string& section = "Flow0")
    {
        auto option = std::make_unique<SYS_Option>();
        if (!option->LoadWritable(dir.Join(name)) || !option->UseSection(section))
            return nullptr;
        return option;
    }

    TST::TempDir dir;

private:
    int count = 0;
};

} // namespace VFXTest
