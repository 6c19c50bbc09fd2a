#pragma once

#include <string>
#include <vector>

namespace GUI {

// The GUI's strings: the XML class names of the registers, the value tags
// of properties, and the signal names with the kind that fixes what their
// slots receive.
class XMLVocabulary
{
public:
    enum SignalKind
    {
        ePlain = 0,
        ePosition = 1,
        eMouseButton = 2,
        ePositionAndButton = 3,
        eTwoWidgets = 4,
        eTime = 5,
        eText = 6,
    };

    static constexpr const char* kWidgetClassName = "GUI::Widget";
    static constexpr const char* kFrameClassName = "GUI::Frame";

    static const std::vector<std::string>& GetValueTags();
    static const std::vector<std::string>& GetSignalNames();
    // The kind of a signal name; names not listed are plain.
    static SignalKind GetSignalKind(const std::string& signal);
};

} // namespace GUI
