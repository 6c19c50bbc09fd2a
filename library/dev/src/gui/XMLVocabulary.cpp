#include "gui/XMLVocabulary.h"

#include <map>

namespace GUI {

const std::vector<std::string>& XMLVocabulary::GetValueTags()
{
    static const std::vector<std::string> tags{"string", "font", "pixmap", "sound", "set",
                                               "enum",   "bool", "number", "double"};
    return tags;
}

const std::vector<std::string>& XMLVocabulary::GetSignalNames()
{
    static const std::vector<std::string> names{
        "loaded()",     "pushed()",        "popped()",    "child_grab_focus()", "return_pressed()",
        "mouse_move()", "drag()",          "stop_dragging()", "mouse_wheel()",  "pressed()",
        "released()",   "pressed_outside()", "show_tooltip()", "hide_tooltip()", "dropped_file()"};
    return names;
}

XMLVocabulary::SignalKind XMLVocabulary::GetSignalKind(const std::string& signal)
{
    // "disabled_double_clicked()" has the shape of its enabled twin on both
    // the emitting and the connecting side.
    static const std::map<std::string, SignalKind> kinds{
        {"mouse_move()", ePosition},
        {"clicked()", eMouseButton},
        {"disabled_clicked()", eMouseButton},
        {"pressed()", ePositionAndButton},
        {"released()", ePositionAndButton},
        {"drag()", ePositionAndButton},
        {"double_clicked()", ePositionAndButton},
        {"disabled_double_clicked()", ePositionAndButton},
        {"mouse_wheel()", ePositionAndButton},
        {"pressed_outside()", eTwoWidgets},
        {"animate()", eTime},
        {"dropped_file()", eText},
    };
    const auto found = kinds.find(signal);
    return found == kinds.end() ? ePlain : found->second;
}

} // namespace GUI
