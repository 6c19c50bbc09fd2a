#pragma once

#include <string>

namespace GUI {

class Root;

// A drag-and-drop driver a game module keeps in a root under a name; built
// from the module's argument.
class DragAndDropper
{
public:
    DragAndDropper(Root& root, const std::string& argument) : root(root), argument(argument) {}
    virtual ~DragAndDropper() = default;
    DragAndDropper(const DragAndDropper&) = delete;
    DragAndDropper& operator=(const DragAndDropper&) = delete;

    Root& GetRoot() const { return root; }
    const std::string& GetArgument() const { return argument; }

private:
    Root& root;
    std::string argument;
};

} // namespace GUI
