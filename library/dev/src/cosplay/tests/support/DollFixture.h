#pragma once

#include <string>

namespace TST {

// The null display back end for a test.
class DollDisplay
{
public:
    DollDisplay();
    ~DollDisplay();
    DollDisplay(const DollDisplay&) = delete;
    DollDisplay& operator=(const DollDisplay&) = delete;
};

// Writes, as XML, a model file holding only an empty definition of that name.
bool WriteEmptyModel(const std::string& path, const std::string& name);

// Writes, as XML, a model of that name whose only geometry is bounded by a
// sphere of `radius` around (0, height, 0), as the sample city's models are.
bool WriteSphereModel(const std::string& path, const std::string& name, float height, float radius);

} // namespace TST
