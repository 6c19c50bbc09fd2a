// World partition and level files describe boxes in XML: whatever an element
// holds, the box readers keep a box or warn, and never crash or throw.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <log4cxx/logger.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/IoXML.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

void ReadAll(const XML::Element* element, int depth)
{
    if (!element || depth > 8)
        return;
    CLN::AABox box;
    CLN::IoXML::Read(box, element);
    CLN::OBox obox;
    CLN::OBox::ReadFromXML(obox, element);
    // What was read must be usable by the tests.
    SPM::V3d corners[8];
    obox.GetCorners(corners);
    box.Contains(obox.GetCenter());
    for (const XML::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling())
        ReadAll(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(data, size));
    if (document)
        ReadAll(document->GetRoot(), 0);
    return 0;
}
