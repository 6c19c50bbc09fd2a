/*
 * Holds the out-of-line part of the vector type: shared constants, a direction from two angles,
 * random vectors and text conversion. Both random makers draw from one shared generator through
 * NextUnit, so each call advances it by three numbers. ToString writes the blank-separated form
 * that SetFromString reads back.
 */
#include "library/dev/src/spm/V3d.h"

#include <sstream>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <boost/tokenizer.hpp>

#include "library/dev/src/spm/SpmLog.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Random.h"

namespace SPM {

namespace {

// u in [0, 1) from the next 32-bit output of the shared generator.
double NextUnit()
{
    return double(SYS::GetRndGenerator().NextUInt32()) * 2.3283064365386963e-10;
}

} // namespace

// Built on the first call, so it can also be used while other statics are being initialised.
const V3d& V3d::Zero()
{
    static const V3d zero(0.0f, 0.0f, 0.0f);
    return zero;
}

const V3d& V3d::UnitY()
{
    static const V3d unitY(0.0f, 1.0f, 0.0f);
    return unitY;
}

const V3d& V3d::Hundredth()
{
    static const V3d hundredth(0.01f, 0.01f, 0.01f);
    return hundredth;
}

// Pitch 0 with yaw 90 gives about (1, 0, 0), and pitch 90 gives about (0, 1, 0) for any yaw.
V3d& V3d::SetFromAngles(float pitch, float yaw)
{
    const double p = pitch * DegToRad;
    const double h = yaw * DegToRad;
    const float cp = float(std::cos(p));
    x = cp * float(std::sin(h));
    y = float(std::sin(p));
    z = cp * float(std::cos(h));
    return *this;
}

V3d V3d::RandomScaled(float scale)
{
    V3d v;
    // Separate statements fix the draw order; constructor arguments could be evaluated in any
    // order.
    v.x = float(scale * NextUnit());
    v.y = float(scale * NextUnit());
    v.z = float(scale * NextUnit());
    return v;
}

V3d V3d::RandomBetween(float a, float b)
{
    V3d v;
    v.x = float(a + NextUnit() * (b - a));
    v.y = float(a + NextUnit() * (b - a));
    v.z = float(a + NextUnit() * (b - a));
    return v;
}

std::string V3d::ToString() const
{
    std::ostringstream out;
    out << x << ' ' << y << ' ' << z;
    return out.str();
}

// SetFromString refuses this form, since "(1,2,3)" has no blanks and is one bad token.
std::string V3d::ToBracketString() const
{
    std::ostringstream out;
    out << '(' << x << ',' << y << ',' << z << ')';
    return out.str();
}

bool V3d::SetFromString(const std::string& text)
{
    const boost::char_separator<char> blanks(" ");
    const boost::tokenizer<boost::char_separator<char>> tokens(text, blanks);
    // Parsing into a copy keeps the vector whole on failure: "1 a 3" changes nothing, "5 6" keeps
    // z, and an empty text succeeds without a change. Tokens after the third are not read.
    float values[3] = {x, y, z};
    int count = 0;
    for (auto it = tokens.begin(); it != tokens.end() && count < 3; ++it) {
        try {
            values[count] = boost::lexical_cast<float>(*it);
        } catch (const boost::bad_lexical_cast&) {
            SYS_LOG_ERROR(logger, "V3d", "Invalid parameter value in vector reading: %s", text.c_str());
            return false;
        }
        ++count;
    }
    x = values[0];
    y = values[1];
    z = values[2];
    return true;
}

} // namespace SPM
