#pragma once

#include <string>

namespace MDL {
class DataArchive;
class ModelDef;
} // namespace MDL

namespace TST {

// The null display back end for a test: archived buffers keep their data.
class NullDisplay
{
public:
    NullDisplay();
    ~NullDisplay();
    NullDisplay(const NullDisplay&) = delete;
    NullDisplay& operator=(const NullDisplay&) = delete;
};

// The model "crate": one geometry with a two-bone skeleton, a bounding
// sphere and two sub-geometries sharing one skin and one buffers item (4
// vertices of format 0x112 with a 32-byte stride, 6 indices), a shading and
// hot points. The items go into `archive`; the model owns them all.
MDL::ModelDef* BuildCrate(MDL::DataArchive& archive);

// The byte the fixture stores at vertex byte `i`.
unsigned char CrateVertexByte(unsigned i);

// Writes the crate to `path` (XML, BINZ or binary without magic).
bool WriteCrate(const std::string& path, bool xml, bool compressed);

// Writes, as XML, a model file holding only an empty definition of that name.
bool WriteNamedModel(const std::string& path, const std::string& name);

} // namespace TST
