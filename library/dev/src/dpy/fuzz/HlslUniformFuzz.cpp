// The top-level declarations of a shader source become its constant table:
// the declaration reader runs on the input's tokens as they are, then the
// whole compile call, whose code must pass its own check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/HlslSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* const text = reinterpret_cast<const char*>(data);
    std::vector<D3D9::Hlsl::Token> tokens;
    D3D9::Hlsl::Diagnostics diagnostics;
    if (D3D9::Hlsl::Tokenize(text, size, 0, tokens, diagnostics)) {
        std::vector<D3D9::Hlsl::Token> words;
        for (D3D9::Hlsl::Token& token : tokens)
            if (token.kind != D3D9::Hlsl::Token::Newline)
                words.push_back(token);
        D3D9::Hlsl::Program program;
        if (D3D9::Hlsl::ParseDeclarations(words, program, diagnostics))
            for (const D3D9::Hlsl::Uniform* uniform : D3D9::Hlsl::FindUsedUniforms(program, words, "main"))
                if (uniform->hasDefault && uniform->defaults.empty())
                    std::abort();
    }
    for (const char* profile : {"ps_2_0", "vs_2_0"}) {
        D3D9::Buffer* code = nullptr;
        D3D9::Buffer* messages = nullptr;
        const int32_t result =
            D3D9::D3DXCompileShader(text, size, nullptr, nullptr, "main", profile, 0, &code, &messages, nullptr);
        if (D3D9::Failed(result) != (code == nullptr) || D3D9::Failed(result) != (messages != nullptr))
            std::abort();
        if (code && D3D9::GetShaderCodeVersion(code->GetBufferPointer(), code->GetBufferSize()) == 0)
            std::abort();
        if (code)
            code->Release();
        if (messages)
            messages->Release();
    }
    return 0;
}
