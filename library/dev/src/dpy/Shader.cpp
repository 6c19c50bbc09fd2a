/*
 * Owns a shader's constants and sends their values to the device. AddConstant sorts each one by
 * its global index: those without one are kept by name and send their own stored value, the others
 * sit in a list and take theirs from the shared global storage.
 */
#include "library/dev/src/dpy/Shader.h"

#include "library/dev/src/dpy/ShaderConstants.h"

namespace DPY {

AbstractShaderConstant::AbstractShaderConstant(const std::string& name, int32_t type, int32_t globalIndex,
                                               uint32_t registerIndex, uint32_t registerCount, uint32_t rows,
                                               uint32_t columns)
    : name(name), type(type), globalIndex(globalIndex), registerIndex(registerIndex), registerCount(registerCount),
      rows(rows), columns(columns)
{
}

// False when there is no storage, the constant is not global, the storage has no data for the
// index, or Apply itself fails.
bool AbstractShaderConstant::ApplyFromGlobalStorage()
{
    DPY_ShaderGlobalConstantStorage* const storage = DPY_ShaderGlobalConstantStorage::PeekInstance();
    if (!storage || !IsGlobal())
        return false;
    const float* const data = storage->GetData(static_cast<uint32_t>(globalIndex));
    return data && Apply(data);
}

AbstractShader::~AbstractShader()
{
    // Called from a destructor, this runs the base version even if a derived class overrides it.
    ReleaseConstants();
}

void AbstractShader::ReleaseConstants()
{
    for (auto& entry : constants)
        delete entry.second;
    constants.clear();
    for (AbstractShaderConstant* constant : globalConstants)
        delete constant;
    globalConstants.clear();
}

void AbstractShader::AddConstant(AbstractShaderConstant* constant)
{
    if (!constant)
        return;
    if (constant->IsGlobal()) {
        globalConstants.push_back(constant);
        return;
    }
    // A new name starts with a null slot, which delete ignores; a repeated name deletes the
    // earlier constant, so pointers to it become invalid.
    AbstractShaderConstant*& slot = constants[constant->GetName()];
    delete slot;
    slot = constant;
}

// Searches the named constants only; a global one is not found here.
AbstractShaderConstant* AbstractShader::FindConstant(const std::string& name) const
{
    const auto found = constants.find(name);
    return found == constants.end() ? nullptr : found->second;
}

void AbstractShader::ApplyStoredValues()
{
    for (auto& entry : constants)
        entry.second->ApplyStoredValue();
}

void AbstractShader::ApplyGlobalConstants()
{
    for (AbstractShaderConstant* constant : globalConstants)
        constant->ApplyFromGlobalStorage();
}

// Numeric constants keep their stored values.
void AbstractShader::ResetConstants()
{
    for (auto& entry : constants)
        if (entry.second->IsSampler())
            entry.second->ResetValue();
}

} // namespace DPY
