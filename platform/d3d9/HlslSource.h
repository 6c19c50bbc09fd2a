#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"

// The front end of the shader compile stand-in: a tokenizer, a preprocessor
// (#include through the include handler, object- and function-like
// #define, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #error) and a
// reader of the top-level declarations (uniforms, structs, functions).
// Every failure is a message naming file, line and column; nothing throws.
namespace D3D9 {
namespace Hlsl {

struct Token
{
    enum Kind : uint8_t
    {
        Identifier,
        Number,
        String,
        Punct,
        Newline,
    };
    Kind kind = Punct;
    std::string text;
    uint32_t file = 0;
    uint32_t line = 1;
    uint32_t column = 1;
    // Byte offset in its file's text, for the raw text of directives.
    uint32_t offset = 0;
};

// Messages in the compiler's form: "<file>(line,column): error: <text>".
class Diagnostics
{
public:
    Diagnostics();
    // File 0 is the top-level source, shown as "\memory".
    uint32_t AddFile(const std::string& name);
    void Error(uint32_t file, uint32_t line, uint32_t column, const std::string& text);
    void Error(const Token& at, const std::string& text) { Error(at.file, at.line, at.column, text); }
    bool Failed() const { return failed; }
    const std::string& GetMessages() const { return messages; }

private:
    std::vector<std::string> files;
    std::string messages;
    bool failed = false;
};

// Newline tokens end lines; a backslash before a line end joins lines.
bool Tokenize(const char* text, std::size_t length, uint32_t file, std::vector<Token>& tokens,
              Diagnostics& diagnostics);

// The expanded tokens of the source, without newlines.
bool Preprocess(const char* source, std::size_t length, const Macro* macros, Include_ABC* include,
                std::vector<Token>& out, Diagnostics& diagnostics);

struct Uniform
{
    enum Base : uint8_t
    {
        Bool,
        Int,
        Float,
        Sampler,
        Sampler1D,
        Sampler2D,
        Sampler3D,
        SamplerCube,
    };
    std::string name;
    Base base = Float;
    uint32_t rows = 1;
    uint32_t columns = 1;
    bool matrix = false;
    bool vector = false;
    bool rowMajor = false;
    // 0 when not an array.
    uint32_t arraySize = 0;
    // register(c3): set letter and index; 0 when none given.
    char registerLetter = 0;
    uint32_t registerIndex = 0;
    bool hasDefault = false;
    std::vector<double> defaults;
    // Its name's token, for messages.
    Token where;
};

struct Function
{
    std::string name;
    // The body's tokens: [bodyBegin, bodyEnd) between the braces.
    std::size_t bodyBegin = 0;
    std::size_t bodyEnd = 0;
};

struct Program
{
    std::vector<Uniform> uniforms;
    std::vector<Function> functions;
};

bool ParseDeclarations(const std::vector<Token>& tokens, Program& program, Diagnostics& diagnostics);

// The uniforms that the entry function and the functions it calls name,
// in declaration order.
std::vector<const Uniform*> FindUsedUniforms(const Program& program, const std::vector<Token>& tokens,
                                             const std::string& entry);

} // namespace Hlsl
} // namespace D3D9
