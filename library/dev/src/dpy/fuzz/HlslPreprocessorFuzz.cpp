// Shader sources and their includes are game data that mods may change:
// the preprocessor runs each input with the compiler's skinning macros,
// every include being the input itself, so nesting and recursion are
// reached as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d9/HlslSource.h"

namespace {

class SelfInclude : public D3D9::Include_ABC
{
public:
    SelfInclude(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    int32_t Open(uint32_t, const char*, const void*, const void** out, uint32_t* bytes) override
    {
        *out = data;
        *bytes = static_cast<uint32_t>(size);
        ++open;
        return D3D9::Result::OK;
    }
    int32_t Close(const void*) override
    {
        --open;
        return D3D9::Result::OK;
    }
    int open = 0;

private:
    const std::uint8_t* data;
    std::size_t size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const D3D9::Macro macros[] = {
        {"COMPIL_WITH_SKINNING", "1"}, {"COMPIL_1_BONE", "1"}, {"EMPTY", ""}, {nullptr, nullptr}};
    SelfInclude include(data, size);
    std::vector<D3D9::Hlsl::Token> tokens;
    D3D9::Hlsl::Diagnostics diagnostics;
    const bool ok =
        D3D9::Hlsl::Preprocess(reinterpret_cast<const char*>(data), size, macros, &include, tokens, diagnostics);
    if (ok == diagnostics.Failed() || include.open != 0)
        std::abort();
    if (!ok && diagnostics.GetMessages().find("error: ") == std::string::npos)
        std::abort();
    for (const D3D9::Hlsl::Token& token : tokens)
        if (token.kind == D3D9::Hlsl::Token::Newline)
            std::abort();
    return 0;
}
