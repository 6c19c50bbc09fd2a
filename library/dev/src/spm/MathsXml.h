#pragma once

#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"

namespace XML {
class Element;
}

namespace SPM {

// Readers of the maths types from XML elements of either document form: one
// child per component, or the numbers as the element's text (separated by
// blanks, tabs and line breaks); vectors also take x= y= z= attributes. A
// missing element reads nothing; a vector element that gives no value is
// logged. In the text and attribute forms a token that is no number throws
// boost::bad_lexical_cast to the caller (ReadPolygon2DFromXML included),
// except in ReadMtx4x3FromXML.

// At most count numbers into out; entries the text does not reach are kept.
void ReadFloatsFromXML(const XML::Element* element, float* out, int count);
void ReadV2dFromXML(const XML::Element* element, V2d& out);
void ReadV3dFromXML(const XML::Element* element, V3d& out);
// Children "right", "up", "at", or nine numbers stored only when the
// attribute "major" is "column".
void ReadMtx3FromXML(const XML::Element* element, Mtx3& out);
// Children "rot" and "pos" (rotation orthonormalized); or rows "right", "up",
// "at", "point" as attributes ("x y z") or vector children (rotation
// orthonormalized, rows not given from the identity); or the sixteen numbers
// of an element named "mtx"; the identity otherwise or on a bad number.
void ReadMtx4x3FromXML(const XML::Element* element, Mtx4x3& out);
// Four numbers (quaternions, planes); components the text does not give are kept.
void ReadFourFloatsFromXML(const XML::Element* element, float out[4]);
// One vertex per child "point", in document order; the list is replaced.
void ReadPolygon2DFromXML(const XML::Element* element, std::vector<V2d>& list);

// The 4x4 form as text: each row, then 0 (three times) or 1 for the fourth column.
void WriteMtx4x3ToXML(XML::Element* element, const Mtx4x3& m);
void WriteFloatToXML(XML::Element* element, const std::string& name, float value);
void WriteV2dToXML(XML::Element* element, const V2d& value);
void WriteV3dToXML(XML::Element* element, const V3d& value);
void WriteMtx3ToXML(XML::Element* element, const Mtx3& m);

// The element's trimmed text as a float; a text that is no number is logged
// and leaves value unchanged.
bool GetTextAsFloat(const XML::Element* element, float& value);
void SetTextAsFloat(XML::Element* element, float value);

} // namespace SPM
