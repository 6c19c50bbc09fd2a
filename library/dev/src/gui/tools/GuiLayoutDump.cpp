// gui-layout-dump [--quads] FILE.ui W H: loads the screen file (names are
// relative to the current directory, the data root) as the GUI does, puts
// every top-level widget into a root of W x H on the null renderer, lays it
// out and prints "name x y w h" for each widget in pre-order (positions
// within the parent). With --quads the root is then drawn once and each 2D
// quad is printed as "quad TEXTURE x,y u,v x,y u,v x,y u,v x,y u,v AARRGGBB",
// corners top-left, bottom-left, top-right, bottom-right ("-" for no
// texture). The log goes to standard error.
// Exit status 0, 1 without a parsed file, 2 on a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/xml/Document.h"

namespace {

bool ReadSize(const char* text, uint32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || parsed > 65535ul)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

void Print(GUI::Widget* widget)
{
    std::printf("%s %d %d %u %u\n", widget->GetName().c_str(), widget->GetX(), widget->GetY(), widget->GetWidth(),
                widget->GetHeight());
    if (const std::vector<GUI::Widget*>* const children = widget->GetChildren())
        for (GUI::Widget* child : *children)
            Print(child);
}

void PrintQuad(const DPY::Immediate2dQuad& quad)
{
    const DPY::AbstractTexture* const texture = quad.GetTexture();
    std::printf("quad %s", texture && !texture->GetName().empty() ? texture->GetName().c_str() : "-");
    for (unsigned corner = 0; corner < 4; ++corner) {
        const DPY::QuadVertex& vertex = quad.GetVertex(corner);
        std::printf(" %g,%g %g,%g", vertex.position.x, vertex.position.y, vertex.u, vertex.v);
    }
    std::printf(" %08X\n", quad.GetVertex(0).colour);
}

} // namespace

const char* const kUsage = "usage: gui-layout-dump [--quads] FILE.ui W H\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    uint32_t width = 0;
    uint32_t height = 0;
    const bool quads = argc > 1 && std::string(argv[1]) == "--quads";
    const int first = quads ? 2 : 1;
    if (argc != first + 3 || !ReadSize(argv[first + 1], width) || !ReadSize(argv[first + 2], height)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* const file = argv[first];
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    int status = 0;
    {
        GUI::ParsedXML* const parsed = gui->GetXMLManager().Get(file);
        if (!parsed) {
            std::fprintf(stderr, "gui-layout-dump: '%s' gave no screen file\n", file);
            status = 1;
        }
        const XML::Element* const top = parsed ? parsed->GetRootElement() : nullptr;
        for (const XML::Element* element = top ? top->FindChild("widget") : nullptr; element;
             element = element->FindNextSibling("widget")) {
            std::string name;
            if (!element->GetAttribute("name", name))
                continue;
            // The first element of a name is the one loading by name gives.
            if (parsed->FindWidgetElement(name) != element)
                continue;
            GUI::Root root;
            root.SetUseWindowSize(false, width, height);
            root.UpdateSize();
            GUI::Widget* const widget = root.LoadWidget(parsed, name);
            if (!widget)
                continue;
            Print(widget);
            if (quads) {
                GUI::RenderParameters::SetQuadListener(&PrintQuad);
                root.Render(false);
                GUI::RenderParameters::SetQuadListener(nullptr);
            }
        }
    }
    std::fflush(stdout);
    GUI::WindowHandler::ReleaseInstance();
    return status;
}
