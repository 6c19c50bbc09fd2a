// gui-qrc-dump FILE.qrc: reads the resource collection (names relative to
// the current directory, the data root) as the GUI does and prints, one a
// line: "texture NAME FILE LEFT,TOP,RIGHT,BOTTOM KIND" for each texture
// definition, "style NAME CLASS" for each named style, "category NAME CLASS"
// for each style category and "reference PATH" for each collection kept as
// a reference, each group in name order (references in reading order). The
// log goes to standard error.
// Exit status 0, 1 when the file gives no collection, 2 on a usage error.
#include <cstdio>
#include <string>

#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/CommandLine.h"

const char* const kUsage = "usage: gui-qrc-dump FILE.qrc\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The window handler brings the class registers and the collection handler.
    GUI::WindowHandler::GetInstance();
    int status = 0;
    GUI::implementation::XMLResourceContainer* const collection =
        GUI::implementation::ResourceFileHandler::PeekInstance()->Get(argv[1]);
    if (!collection) {
        std::fprintf(stderr, "gui-qrc-dump: '%s' gave no resource collection\n", argv[1]);
        status = 1;
    } else {
        for (const auto& entry : collection->GetTextureDefinitions()) {
            const GUI::TextureProperties& p = *entry.second;
            std::printf("texture %s %s %g,%g,%g,%g %s\n", entry.first.c_str(), p.GetFile().c_str(), p.GetLeft(),
                        p.GetTop(), p.GetRight(), p.GetBottom(), p.GetKindName());
        }
        for (const auto& entry : collection->GetClassStyles())
            std::printf("style %s %s\n", entry.first.c_str(), entry.second.className.c_str());
        for (const auto& entry : collection->GetStyleCategories())
            std::printf("category %s %s\n", entry.first.c_str(), entry.second->GetClassName().c_str());
        for (const GUI::implementation::XMLResourceContainer* reference : collection->GetReferences())
            std::printf("reference %s\n", reference->GetPath().c_str());
    }
    std::fflush(stdout);
    GUI::WindowHandler::ReleaseInstance();
    return status;
}
