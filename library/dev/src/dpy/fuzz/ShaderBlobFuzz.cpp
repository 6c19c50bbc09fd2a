// Compiled shaders come back from the disk cache, which anything may have
// written: the code check, the constant table and the disassembly read the
// bytes, and a table that passes is turned into the display's constants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <log4cxx/logger.h>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/D3D9Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return true;
    }();
    (void)quiet;
    const uint32_t version = D3D9::GetShaderCodeVersion(data, size);
    D3D9::ConstantTable* table = nullptr;
    const int32_t result = D3D9::D3DXGetShaderConstantTable(data, size, &table);
    if ((version != 0) != !D3D9::Failed(result))
        std::abort();
    D3D9::Buffer* text = nullptr;
    if (!D3D9::Failed(D3D9::D3DXDisassembleShader(data, size, false, "fuzz", &text))) {
        const char* const characters = static_cast<const char*>(text->GetBufferPointer());
        if (text->GetBufferSize() == 0 || characters[text->GetBufferSize() - 1] != '\0')
            std::abort();
        text->Release();
    }
    if (!table)
        return 0;
    D3D9::ConstantTableDesc desc;
    table->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.Constants; ++i) {
        const D3D9::ConstantHandle handle = table->GetConstant(nullptr, i);
        D3D9::ConstantDesc constant;
        uint32_t count = 1;
        if (D3D9::Failed(table->GetConstantDesc(handle, &constant, &count)) || !constant.Name)
            std::abort();
        table->GetSamplerIndex(handle);
        if (constant.DefaultValue) {
            volatile uint8_t sum = 0;
            for (uint32_t b = 0; b < constant.Bytes; ++b)
                sum = sum + static_cast<const uint8_t*>(constant.DefaultValue)[b];
        }
    }
    // The shader takes the table's reference.
    DPY::D3D9PixelShader shader;
    shader.ConstructConstants(table);
    for (const auto& entry : shader.GetConstants())
        entry.second->ApplyStoredValue();
    return 0;
}
