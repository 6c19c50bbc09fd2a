#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DPY {

// One constant a shader exposes, read from its compiled code's constant
// table. Type: 0 boolean, 1 integer vector, 2 float vector, 3 2D sampler,
// 4 cube sampler, 5 volume sampler, 6 4x4 matrix, 7 4x3 matrix.
class AbstractShaderConstant
{
public:
    enum eType : int32_t
    {
        eBool = 0,
        eInt = 1,
        eFloat = 2,
        eSampler2D = 3,
        eSamplerCube = 4,
        eSamplerVolume = 5,
        eMatrix4x4 = 6,
        eMatrix4x3 = 7,
    };

    AbstractShaderConstant(const std::string& name, int32_t type, int32_t globalIndex, uint32_t registerIndex,
                           uint32_t registerCount, uint32_t rows, uint32_t columns);
    virtual ~AbstractShaderConstant() = default;
    AbstractShaderConstant(const AbstractShaderConstant&) = delete;
    AbstractShaderConstant& operator=(const AbstractShaderConstant&) = delete;

    // Sends the value (floats, or a texture for samplers) to the device.
    virtual bool Apply(const void* value) = 0;
    // Keeps the value for ApplyStoredValue; false when the constant refuses it.
    virtual bool SetValue(const void* value) = 0;
    virtual bool ApplyStoredValue() = 0;
    // Forgets the stored value.
    virtual void ResetValue() {}

    bool IsSampler() const { return type >= eSampler2D && type <= eSamplerVolume; }
    bool IsGlobal() const { return globalIndex != -1; }
    // Apply with the global storage's block of its index.
    bool ApplyFromGlobalStorage();

    const std::string& GetName() const { return name; }
    int32_t GetType() const { return type; }
    int32_t GetGlobalIndex() const { return globalIndex; }
    uint32_t GetRegisterIndex() const { return registerIndex; }
    uint32_t GetRegisterCount() const { return registerCount; }
    uint32_t GetRows() const { return rows; }
    uint32_t GetColumns() const { return columns; }

private:
    std::string name;
    int32_t type;
    int32_t globalIndex;
    uint32_t registerIndex;
    uint32_t registerCount;
    uint32_t rows;
    uint32_t columns;
};

// The base of every shader: its named constants and those bound to the
// global constant storage.
class AbstractShader
{
public:
    AbstractShader() = default;
    virtual ~AbstractShader();
    AbstractShader(const AbstractShader&) = delete;
    AbstractShader& operator=(const AbstractShader&) = delete;

    // Makes it the device's current shader and sends its constants.
    virtual bool Apply() = 0;
    // Builds it from compiled code.
    virtual bool Construct(const void* code, std::size_t size) = 0;
    // Deletes every constant of both collections.
    virtual void ReleaseConstants();

    // Owned from then on: a global one goes to the global list.
    void AddConstant(AbstractShaderConstant* constant);
    AbstractShaderConstant* FindConstant(const std::string& name) const;
    void ApplyStoredValues();
    void ApplyGlobalConstants();
    // Clears the stored texture of every named sampler constant.
    void ResetConstants();

    const std::map<std::string, AbstractShaderConstant*>& GetConstants() const { return constants; }
    const std::vector<AbstractShaderConstant*>& GetGlobalConstants() const { return globalConstants; }

private:
    std::map<std::string, AbstractShaderConstant*> constants;
    std::vector<AbstractShaderConstant*> globalConstants;
};

} // namespace DPY
