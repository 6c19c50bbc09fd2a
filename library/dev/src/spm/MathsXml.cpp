/*
 * Converts vectors, matrices and polygons between XML elements and the maths types. A reader picks
 * the document form from what the element holds, and most read text through ReadTokens into a
 * local copy seeded with the current values, so absent numbers keep their old value and a throw
 * leaves the target alone. Numbers in child elements go through GetTextAsFloat, which logs a bad
 * number instead of throwing. The vector and Mtx3 writers produce the child form, which the
 * matching readers accept.
 */
#include "library/dev/src/spm/MathsXml.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/tokenizer.hpp>

#include "library/dev/src/spm/SpmLog.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace SPM {

namespace {

using Tokenizer = boost::tokenizer<boost::char_separator<char>>;

// Converts the element's text token by token into out[0..count); throws on a
// token that is no number.
void ReadTokens(const XML::Element* element, const char* separators, float* out, int count)
{
    std::string text;
    // Without an element or text, out stays as the caller filled it.
    if (!element || !element->GetText(text))
        return;
    const boost::char_separator<char> separator(separators);
    const Tokenizer tokens(text, separator);
    int i = 0;
    // Surplus tokens are ignored. Tokens before a bad one are already in out when the cast throws,
    // which is why callers here pass a local array.
    for (auto it = tokens.begin(); it != tokens.end() && i < count; ++it, ++i)
        out[i] = boost::lexical_cast<float>(*it);
}

// An absent or unreadable child leaves value unchanged; this path does not throw.
void ReadComponent(const XML::Element* element, const char* name, float& value)
{
    if (element)
        GetTextAsFloat(element->FindChild(name), value);
}

// The attribute form of a vector: x= y= z=, each kept when absent; throws on
// a value that is no number, as the text form does.
bool ReadComponentAttributes(const XML::Element& element, V3d& out)
{
    bool any = false;
    const char* const names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        std::string text;
        if (!element.GetAttribute(names[i], text))
            continue;
        // lexical_cast rejects surrounding blanks, so they have to go first.
        boost::algorithm::trim(text);
        // Stored at once: when y is bad, x has already been replaced.
        out[i] = boost::lexical_cast<float>(text);
        any = true;
    }
    return any;
}

// A row of the attribute form of a matrix: "x y z" as an attribute, or a
// vector child; false when the element gives neither.
bool ReadMatrixRow(const XML::Element& element, const char* name, V3d& out)
{
    std::string text;
    if (element.GetAttribute(name, text)) {
        // Seeded with the current row, so "5" changes x alone.
        float values[3] = {out.x, out.y, out.z};
        const boost::char_separator<char> separator(" \t\r\n");
        const Tokenizer tokens(text, separator);
        int i = 0;
        for (auto it = tokens.begin(); it != tokens.end() && i < 3; ++it, ++i)
            values[i] = boost::lexical_cast<float>(*it);
        out = V3d(values[0], values[1], values[2]);
        return true;
    }
    // The attribute has precedence; a child may use whichever vector form ReadV3dFromXML knows.
    if (const XML::Element* const child = element.FindChild(name)) {
        ReadV3dFromXML(child, out);
        return true;
    }
    return false;
}

} // namespace

// Assigns value only after the whole text has converted, so a false return means it is unchanged,
// whether the element, its text or a valid number was lacking.
bool GetTextAsFloat(const XML::Element* element, float& value)
{
    std::string text;
    if (!element || !element->GetText(text))
        return false;
    boost::algorithm::trim(text);
    try {
        value = boost::lexical_cast<float>(text);
        return true;
    } catch (const boost::bad_lexical_cast& error) {
        XML::LogBadLexicalCast(error, text);
        return false;
    }
}

void SetTextAsFloat(XML::Element* element, float value)
{
    if (!element)
        return;
    try {
        // lexical_cast writes enough digits for the float to read back as the same value.
        element->SetText(boost::lexical_cast<std::string>(value));
    } catch (const boost::bad_lexical_cast&) {
    }
}

void ReadFloatsFromXML(const XML::Element* element, float* out, int count)
{
    ReadTokens(element, " \t\r\n", out, count);
}

void ReadV2dFromXML(const XML::Element* element, V2d& out)
{
    // The child "x" alone selects the component form; an element with just a "y" child is read as
    // text.
    if (element && element->FindChild("x")) {
        ReadComponent(element, "x", out.x);
        ReadComponent(element, "y", out.y);
        return;
    }
    float values[2] = {out.x, out.y};
    ReadFloatsFromXML(element, values, 2);
    out = V2d(values[0], values[1]);
}

void ReadV3dFromXML(const XML::Element* element, V3d& out)
{
    if (!element)
        return;
    // The forms are tried in the order children, attributes, text, and the first one present is
    // used by itself.
    if (element->FindChild("x")) {
        ReadComponent(element, "x", out.x);
        ReadComponent(element, "y", out.y);
        ReadComponent(element, "z", out.z);
        return;
    }
    if (ReadComponentAttributes(*element, out))
        return;
    std::string text;
    // Blank text yields no tokens and would pass unnoticed, so it is caught here and logged.
    if (!element->GetText(text) || boost::algorithm::trim_copy(text).empty()) {
        SYS_LOG_WARN(logger, "MathsXml", "Vector element '%s' gives no value (children, attributes or text)",
                     element->GetName().c_str());
        return;
    }
    float values[3] = {out.x, out.y, out.z};
    ReadFloatsFromXML(element, values, 3);
    out = V3d(values[0], values[1], values[2]);
}

void ReadMtx3FromXML(const XML::Element* element, Mtx3& out)
{
    if (!element)
        return;
    if (element->FindChild("right")) {
        ReadV3dFromXML(element->FindChild("right"), out.right);
        ReadV3dFromXML(element->FindChild("up"), out.up);
        ReadV3dFromXML(element->FindChild("at"), out.at);
        return;
    }
    // Entries the text does not give keep the matrix's own values.
    float values[9];
    for (int i = 0; i < 9; ++i)
        values[i] = out(i / 3, i % 3);
    // Parsed before "major" is looked at, so a bad number throws even when the values are not
    // going to be stored.
    ReadFloatsFromXML(element, values, 9);
    std::string major;
    if (!element->GetAttribute("major", major) || major != "column")
        return;
    // Consecutive triples fill the rows: entry 5 goes to row 1, column 2.
    for (int i = 0; i < 9; ++i)
        out(i / 3, i % 3) = values[i];
}

// Tries three forms in turn: "pos" with "rot", then named rows, then the text of an "mtx" element.
// The first that matches decides, and out is the identity for a missing element, an unknown form
// or a number that fails to convert.
void ReadMtx4x3FromXML(const XML::Element* element, Mtx4x3& out)
{
    out = Mtx4x3::Identity();
    if (!element)
        return;
    try {
        const XML::Element* pos = element->FindChild("pos");
        const XML::Element* rot = element->FindChild("rot");
        if (pos && rot) {
            Mtx4x3 m;
            ReadMtx3FromXML(rot, m.GetRotation());
            ReadV3dFromXML(pos, m.pos);
            // Removes scale and skew from the file's rotation; the next form does the same to its
            // rows.
            m.Orthonormalize();
            out = m;
        } else if (element->HasAttribute("right") || element->HasAttribute("up") || element->HasAttribute("at") ||
                   element->HasAttribute("point") || element->FindChild("right") || element->FindChild("point")) {
            // Rows the element does not give keep the identity's.
            Mtx4x3 m = Mtx4x3::Identity();
            // The result can be ignored, because a row that is not given keeps its identity value.
            ReadMatrixRow(*element, "right", m.right);
            ReadMatrixRow(*element, "up", m.up);
            ReadMatrixRow(*element, "at", m.at);
            ReadMatrixRow(*element, "point", m.pos);
            m.GetRotation().Orthonormalize();
            out = m;
        } else if (element->IsNamed("mtx")) {
            // Numbers the text does not give keep the identity's.
            float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            // The blank is the only separator here, matching the ones WriteMtx4x3ToXML puts around
            // the fourth column.
            ReadTokens(element, " ", values, 16);
            // Skips entries 3, 7, 11 and 15, the fourth column; row 3 starts at entry 12 and is
            // the position.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    out(r, c) = values[4 * r + c];
        }
    } catch (const boost::bad_lexical_cast&) {
        out = Mtx4x3::Identity();
    }
}

void ReadFourFloatsFromXML(const XML::Element* element, float out[4])
{
    // Works on a copy so that a bad token leaves all four components of out unchanged.
    float values[4] = {out[0], out[1], out[2], out[3]};
    ReadFloatsFromXML(element, values, 4);
    for (int i = 0; i < 4; ++i)
        out[i] = values[i];
}

void ReadPolygon2DFromXML(const XML::Element* element, std::vector<V2d>& list)
{
    // Cleared before the null check, so a missing element gives an empty list and not the previous
    // outline.
    list.clear();
    if (!element)
        return;
    for (const XML::Element* point = element->FindChild("point"); point; point = point->FindNextSibling("point")) {
        V2d vertex;
        ReadV2dFromXML(point, vertex);
        list.push_back(vertex);
    }
}

void WriteMtx4x3ToXML(XML::Element* element, const Mtx4x3& m)
{
    if (!element)
        return;
    // Gives sixteen numbers, which ReadMtx4x3FromXML takes back only from an element named "mtx".
    element->SetText(m.right.ToString() + " 0 " + m.up.ToString() + " 0 " + m.at.ToString() + " 0 " +
                     m.pos.ToString() + " 1");
}

void WriteFloatToXML(XML::Element* element, const std::string& name, float value)
{
    SetTextAsFloat(XML::AddChild(element, name), value);
}

void WriteV2dToXML(XML::Element* element, const V2d& value)
{
    WriteFloatToXML(element, "x", value.x);
    WriteFloatToXML(element, "y", value.y);
}

void WriteV3dToXML(XML::Element* element, const V3d& value)
{
    WriteFloatToXML(element, "x", value.x);
    WriteFloatToXML(element, "y", value.y);
    WriteFloatToXML(element, "z", value.z);
}

// Writes the rows as children, a form ReadMtx3FromXML accepts without the "major" attribute.
void WriteMtx3ToXML(XML::Element* element, const Mtx3& m)
{
    WriteV3dToXML(XML::AddChild(element, "right"), m.right);
    WriteV3dToXML(XML::AddChild(element, "up"), m.up);
    WriteV3dToXML(XML::AddChild(element, "at"), m.at);
}

} // namespace SPM
