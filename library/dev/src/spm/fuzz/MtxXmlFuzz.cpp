// Level, camera and effect files hold matrices and vectors as XML: every
// reader of the maths forms takes any element without crashing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <log4cxx/logger.h>

#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

void ReadAll(const XML::Element* element, int depth)
{
    if (!element || depth > 8)
        return;
    SPM::Mtx4x3 m;
    SPM::ReadMtx4x3FromXML(element, m);
    try {
        std::vector<SPM::V2d> polygon;
        SPM::ReadPolygon2DFromXML(element, polygon);
        SPM::V3d v;
        SPM::ReadV3dFromXML(element, v);
        SPM::Mtx3 r;
        SPM::ReadMtx3FromXML(element, r);
        float four[4] = {};
        SPM::ReadFourFloatsFromXML(element, four);
    } catch (const boost::bad_lexical_cast&) {
        // The text forms hand bad numbers to their caller.
    }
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
