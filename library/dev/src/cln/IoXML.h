#pragma once

namespace XML {
class Element;
}

namespace CLN {

class AABox;

namespace IoXML {

// From children "min" and "max", else "center" and "size". Without them, or
// with values that are no finite numbers, the box keeps its values and a
// warning is logged.
void Read(AABox& box, const XML::Element* element);

} // namespace IoXML

} // namespace CLN
