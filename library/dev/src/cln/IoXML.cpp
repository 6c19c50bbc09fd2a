/*
 * Reads axis-aligned and oriented boxes from XML elements. Both readers fill a copy of the box,
 * check that its numbers are finite, and assign it to the caller's box only at the end, so bad
 * input leaves that box unchanged and logs a warning. They differ on missing children: the
 * axis-aligned reader refuses them, the oriented one takes defaults.
 */
#include "library/dev/src/cln/IoXML.h"

#include <cmath>
#include <exception>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Document.h"

namespace CLN {

namespace {

const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.CLN");

// The squared radius is checked too because it can overflow while the radius is finite: 1e20
// squared exceeds the float limit of about 3.4e38.
bool IsFinite(const Sphere& sphere)
{
    return sphere.GetCenter().IsFinite() && std::isfinite(sphere.GetRadius()) &&
           std::isfinite(sphere.GetSquareRadius());
}

const XML::Element* FindChild(const XML::Element* element, const char* name)
{
    return element ? element->FindChild(name) : nullptr;
}

// A child read as a vector from (0, 0, 0); a missing child gives (0, 0, 0).
SPM::V3d ReadChild(const XML::Element* element, const char* name)
{
    SPM::V3d value;
    SPM::ReadV3dFromXML(FindChild(element, name), value);
    return value;
}

} // namespace

void IoXML::Read(AABox& box, const XML::Element* element)
{
    AABox read(box);
    bool found = false;
    bool valid = true;
    if (element) {
        try {
            // Both children of a pair are required, and min with max wins if both pairs are
            // present.
            if (element->FindChild("min") && element->FindChild("max")) {
                read.SetFromMinMax(ReadChild(element, "min"), ReadChild(element, "max"));
                found = true;
            } else if (element->FindChild("center") && element->FindChild("size")) {
                read.SetFromSizeAndCenter(ReadChild(element, "size"), ReadChild(element, "center"));
                found = true;
            }
        } catch (const std::exception&) {
            valid = false; // a token in a vector's text that is no number
        }
    }
    if (found && valid && read.GetHalfSize().IsFinite() && IsFinite(read.GetBoundingSphere())) {
        box = read;
        return;
    }
    if (!log4cxx::Logger::isWarnEnabledFor(logger))
        return;
    // Readers of the logs match this line by its location too.
    const log4cxx::spi::LocationInfo location("IoXML", "IoXML", "CLN::IoXML::Read", 67);
    // A throw leaves found false as well, so valid must be tested too, or a malformed number would
    // be logged as a missing node.
    if (!found && valid)
        SYS::Log::LogFormatted(log4cxx::Level::getWarn(), location, logger, "No valid xml node for AABox");
    else
        SYS::Log::LogFormatted(log4cxx::Level::getWarn(), location, logger, "Invalid number in xml node for AABox");
}

// Missing children are no error here: a null element gives a box of zero size at the origin with
// identity axes, without a warning.
void OBox::ReadFromXML(OBox& box, const XML::Element* element)
{
    OBox read(box);
    try {
        read.SetFromSizeAndCenter(ReadChild(element, "size"), ReadChild(element, "center"));
        SPM::Mtx3 orientation = SPM::Mtx3::Identity();
        if (const XML::Element* const node = FindChild(element, "orientation")) {
            if (const XML::Element* const quaternion = node->FindChild("quaternion")) {
                float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                SPM::ReadFourFloatsFromXML(quaternion, q);
                orientation = SPM::Quat(q[0], q[1], q[2], q[3]).GetMatrix();
            }
            // Read after the quaternion, so a mat3 replaces its result when both are present.
            if (const XML::Element* const matrix = node->FindChild("mat3"))
                SPM::ReadMtx3FromXML(matrix, orientation);
        }
        read.SetOrientation(orientation);
    } catch (const std::exception&) {
        SYS_LOG_WARN(logger, "IoXML", "Invalid number in xml node for OBox");
        return;
    }
    // The orientation needs its own check, as neither the half sizes nor the bounding sphere
    // depend on it.
    const SPM::Mtx3& o = read.GetOrientation();
    if (!read.GetHalfSize().IsFinite() || !IsFinite(read.GetBoundingSphere()) || !o.right.IsFinite() ||
        !o.up.IsFinite() || !o.at.IsFinite()) {
        SYS_LOG_WARN(logger, "IoXML", "Invalid number in xml node for OBox");
        return;
    }
    box = read;
}

} // namespace CLN
