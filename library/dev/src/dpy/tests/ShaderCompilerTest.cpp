// The shader compile stand-in the display layer compiles through: its
// preprocessor, the entry-point rule, the constant table it reads from the
// top-level uniforms, and the check of the code it hands out.
#include "platform/d3d9/D3DXShader.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/HlslSource.h"

namespace {

// Serves includes from a map of name to text, counting open files.
class MapInclude : public D3D9::Include_ABC
{
public:
    int32_t Open(uint32_t type, const char* name, const void*, const void** data, uint32_t* bytes) override
    {
        // Each request is noted before the lookup, so missing files are listed too. The leading
        // sign tells the kind of include: an angle bracket for system ones, a quote for the rest.
        opened.push_back(std::string(type == D3D9::IncludeType::SYSTEM ? "<" : "\"") + name);
        const auto found = files.find(name);
        if (found == files.end())
            return D3D9::Result::FAIL;
        *data = found->second.data();
        *bytes = static_cast<uint32_t>(found->second.size());
        // Counted only on success, since a failed Open hands out nothing to close. The text handed
        // out belongs to the map, so its entry must not change while the include is open, and
        // Close has nothing to free.
        ++open;
        return D3D9::Result::OK;
    }
    int32_t Close(const void*) override
    {
        --open;
        return D3D9::Result::OK;
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    int open = 0;
};

// Holds copies of what one compile produced, so tests never have to release a buffer. The code is
// empty when the compiler gave none.
struct Compiled
{
    int32_t result = 0;
    std::string messages;
    std::vector<uint8_t> code;
};

Compiled Compile(const std::string& source, const char* function, const char* profile,
                 const D3D9::Macro* macros = nullptr, D3D9::Include_ABC* include = nullptr)
{
    Compiled out;
    D3D9::Buffer* code = nullptr;
    D3D9::Buffer* messages = nullptr;
    // Flags are 0 and no constant table is asked for here; the tests read it from the finished
    // code through Constants.
    out.result = D3D9::D3DXCompileShader(source.data(), source.size(), macros, include, function, profile, 0, &code,
                                         &messages, nullptr);
    // Either buffer may be null, depending on how the compile went, so each is checked, copied and
    // released on its own. The messages are read as zero-terminated text, but the code is copied
    // by size because it may contain zero bytes.
    if (messages) {
        out.messages = static_cast<const char*>(messages->GetBufferPointer());
        messages->Release();
    }
    if (code) {
        const uint8_t* const bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
        out.code.assign(bytes, bytes + code->GetBufferSize());
        code->Release();
    }
    return out;
}

// Name to description of every constant of the code (the descriptions
// outlive the table: their default pointers are not to be followed).
std::map<std::string, D3D9::ConstantDesc> Constants(const std::vector<uint8_t>& code,
                                                    std::map<std::string, std::vector<float>>* defaults = nullptr)
{
    std::map<std::string, D3D9::ConstantDesc> result;
    D3D9::ConstantTable* table = nullptr;
    // Refused code gives an empty map and leaves no table to release. UsedNames relies on this, as
    // it asks for the constants before it looks at whether the compile failed.
    if (D3D9::Failed(D3D9::D3DXGetShaderConstantTable(code.data(), code.size(), &table)))
        return result;
    D3D9::ConstantTableDesc desc;
    table->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.Constants; ++i) {
        D3D9::ConstantDesc constant;
        // Room for one description goes in with the call, matching the single object passed.
        uint32_t count = 1;
        // A null parent selects the constants at the top level, numbered from 0 up to the count in
        // the table description.
        table->GetConstantDesc(table->GetConstant(nullptr, i), &constant, &count);
        result[constant.Name] = constant;
        if (defaults && constant.DefaultValue) {
            // Bit for bit: integer defaults are read back as integers.
            std::vector<float>& values = (*defaults)[constant.Name];
            // Four bytes per component, so a float4 default gives 4 values. They are copied while
            // the table is alive, and a constant without a default gets no entry, which lets a
            // test check for its absence.
            values.resize(constant.Bytes / 4);
            std::memcpy(values.data(), constant.DefaultValue, constant.Bytes);
        }
    }
    table->Release();
    return result;
}

// The uniforms a pixel entry point sees, after preprocessing.
std::vector<std::string> UsedNames(const std::string& body, const D3D9::Macro* macros = nullptr,
                                   D3D9::Include_ABC* include = nullptr)
{
    // The body must define Use, and the added entry point does nothing but call it, so the names
    // found are those Use reads. The newline in front keeps a last line such as #endif apart from
    // the entry point.
    const std::string source = body + "\nfloat4 Main_ps_2_0() : COLOR { return Use(); }\n";
    const Compiled compiled = Compile(source, "Main_ps_2_0", "ps_2_0", macros, include);
    std::vector<std::string> names;
    // The map hands the names out sorted, so the expected lists must be in alphabetical order, not
    // in order of declaration.
    for (const auto& entry : Constants(compiled.code))
        names.push_back(entry.first);
    // A failure becomes an extra name, so a mismatch prints the compiler's message next to the
    // expected list.
    if (D3D9::Failed(compiled.result))
        names.push_back("failed: " + compiled.messages);
    return names;
}

} // namespace

TEST(ShaderCompilerTest, ThePreprocessorFollowsDefinesConditionsMacrosAndIncludes)
{
    // The pair of null pointers ends the list, since no length is passed. Both macros are in force
    // for every row.
    const D3D9::Macro macros[] = {{"FROM_ARRAY", "1"}, {"SIZE", "3"}, {nullptr, nullptr}};
    MapInclude include;
    include.files["Inner.fxh"] = "float4 inner;\n#define INNER_SEEN\n";
    include.files["Outer.fxh"] = "#include \"Inner.fxh\"\nfloat4 outer;\n";
    struct Row
    {
        const char* body;
        std::vector<std::string> expected;
    };
    // Most rows declare several uniforms, and the preprocessor decides which one Use returns, so
    // the reported name shows the branch taken. With SIZE at 3, for instance, SIZE > 4 fails, the
    // #elif holds and only b is reported. Other rows show that an unknown directive in a skipped
    // block and an #if inside a comment are both ignored, and that a backslash continues a #define
    // on the next line.
    const Row rows[] = {
        {"float4 a; float4 b;\n#ifdef FROM_ARRAY\nfloat4 Use() { return a; }\n#else\nfloat4 Use() { return b; }\n#endif",
         {"a"}},
        {"float4 a; float4 b;\n#ifndef FROM_ARRAY\nfloat4 Use() { return a; }\n#else\nfloat4 Use() { return b; }\n#endif",
         {"b"}},
        {"float4 a; float4 b; float4 c;\n#if SIZE > 4\nfloat4 Use() { return a; }\n#elif defined(FROM_ARRAY) && SIZE == 3\n"
         "float4 Use() { return b; }\n#else\nfloat4 Use() { return c; }\n#endif",
         {"b"}},
        {"#define PICK(x, y) y\nfloat4 a; float4 b;\nfloat4 Use() { return PICK(a, b); }", {"b"}},
        {"#define NAME a\n#undef NAME\nfloat4 a; float4 NAME;\nfloat4 Use() { return NAME; }", {"NAME"}},
        {"#if 0\n#unknown directives are skipped here\n#else\nfloat4 a;\n#endif\nfloat4 Use() { return a; }", {"a"}},
        {"/* a comment with\n#if in it */ float4 a; // float4 b;\nfloat4 Use() { return a; }", {"a"}},
        {"#include \"Outer.fxh\"\n#ifdef INNER_SEEN\nfloat4 Use() { return inner + outer; }\n#endif",
         {"inner", "outer"}},
        {"#include <Inner.fxh>\nfloat4 Use() { return inner; }", {"inner"}},
        {"#define LONG_LINE float4 \\\n  a;\nLONG_LINE\nfloat4 Use() { return a; }", {"a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(UsedNames(row.body, macros, &include), row.expected);
    }
    EXPECT_EQ(include.open, 0) << "every include is closed";
    // The row with angle brackets is the last one to include anything, so this shows that the kind
    // of include reaches Open.
    EXPECT_EQ(include.opened.back(), "<Inner.fxh");
}

TEST(ShaderCompilerTest, BadSourcesFailWithTheirPlace)
{
    MapInclude include;
    include.files["Broken.fxh"] = "\nfloat4 ok;\n  oops\n";
    include.files["Self.fxh"] = "#include \"Self.fxh\"\n";
    struct Row
    {
        const char* source;
        const char* message;
    };
    // Places are line and column, both counted from 1, and the main source goes by the name
    // \memory. Most directive errors point at the word after the #, hence column 2, but #error
    // points at the # itself. An unterminated #if or an unmatched brace is reported where it was
    // opened, not at the end of the text. The division error points at the slash, and the excess
    // initializer at the fifth value, in column 25.
    const Row rows[] = {
        {"float4 x;\n/* never closed", "\\memory(2,1): error: unterminated comment\n"},
        {"\n\n#endif", "\\memory(3,2): error: #endif without #if\n"},
        {"#if 1\nfloat4 x;\n", "\\memory(1,2): error: unterminated #if\n"},
        {"#frobnicate", "\\memory(1,2): error: unknown preprocessor directive 'frobnicate'\n"},
        {"#include \"Missing.fxh\"", "\\memory(1,2): error: cannot open include file 'Missing.fxh'\n"},
        {"#error shaders need a newer card", "\\memory(1,1): error: #error shaders need a newer card\n"},
        {"#if 1 / 0\n#endif", "\\memory(1,7): error: division by zero in #if\n"},
        {"#include \"Broken.fxh\"", "Broken.fxh(3,3): error: unknown type 'oops'\n"},
        {"float4 a[0];", "\\memory(1,10): error: invalid array size\n"},
        {"float4 a = {1, 2, 3, 4, 5};", "\\memory(1,25): error: too many initializer values for 'a'\n"},
        {"float4 Main_ps_2_0() : COLOR { return 0; ", "\\memory(1,30): error: unmatched '{'\n"},
        {"float4 Other() : COLOR { return 0; }", "\\memory(1,1): error: entry point 'Main_ps_2_0' not found\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        const Compiled compiled = Compile(row.source, "Main_ps_2_0", "ps_2_0", nullptr, &include);
        // A failed compile must give the failure code, no shader code and exactly one message, so
        // a follow-up error would break the comparison.
        EXPECT_EQ(compiled.result, D3D9::Result::FAIL);
        EXPECT_TRUE(compiled.code.empty());
        EXPECT_EQ(compiled.messages, row.message);
    }
    // A header that includes itself would never end, so nesting has a limit. The open count below
    // also shows that the whole chain of headers is closed again after the error.
    const Compiled recursive = Compile("#include \"Self.fxh\"", "Main_ps_2_0", "ps_2_0", nullptr, &include);
    EXPECT_NE(recursive.messages.find("Self.fxh(1,2): error: #include nested too deeply"), std::string::npos)
        << recursive.messages;
    EXPECT_EQ(include.open, 0);
    // Headers without guards multiply at every level: their count is bounded.
    std::string fan;
    std::string top;
    // Nesting is only two deep here, so the depth limit does not apply, yet 20 * (1 + 20) = 420
    // files would be opened. The expected place fits a bound of 256: twelve full fans make 12 * 21
    // = 252, the thirteenth Fan.fxh is 253 and its first three leaves reach 256, so its fourth
    // include is refused.
    for (int i = 0; i < 20; ++i) {
        fan += "#include \"Leaf.fxh\"\n";
        top += "#include \"Fan.fxh\"\n";
    }
    include.files["Fan.fxh"] = fan;
    include.files["Leaf.fxh"] = "// nothing\n";
    EXPECT_EQ(Compile(top, "Main_ps_2_0", "ps_2_0", nullptr, &include).messages,
              "Fan.fxh(4,2): error: too many #include files\n");
    EXPECT_EQ(include.open, 0);

    // The source does contain the named entry point, so the profile alone is what causes the
    // refusal.
    const Compiled profile = Compile("float4 Main_ps_9_9() { return 0; }", "Main_ps_9_9", "ps_9_9");
    EXPECT_EQ(profile.messages, "\\memory(1,1): error: invalid profile 'ps_9_9'\n");
    // Exponential macros stop at a bound instead of filling the memory.
    std::string bomb;
    // Each macro stands for the next one twice, so M0 would grow to 2^30 words, over a billion,
    // from 30 short lines.
    for (int i = 0; i < 30; ++i)
        bomb += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + "\n";
    bomb += "M0\n";
    EXPECT_NE(Compile(bomb, "Main_ps_2_0", "ps_2_0").messages.find("macro expansion too large"), std::string::npos);
}

TEST(ShaderCompilerTest, UsedUniformsBecomeTheConstantTable)
{
    // Some uniforms, such as g_mView and direction, are read only in Helper, so the compiler must
    // follow the call from the entry point to find them. Column and row layouts, arrays, an
    // explicit register and defaults of several types are all mixed here to test how registers are
    // handed out.
    const std::string source = R"(
        float4 g_cConstColor = float4(1, 0.5, 0, 1);
        float4x4 g_mView;
        float4x3 g_mWorldViewMatrixArray[64];
        row_major float4x3 rowMajor;
        float3 direction : register(c40);
        bool useFog = true;
        int2 counts = {7, -3};
        sampler2D t0Diffuse;
        samplerCUBE t1Cube;
        sampler3D t2Volume;
        static float4 notUniform;
        float4 unused;
        struct Light { float4 colour; };
        Light notAConstant;
        float4 Helper() { return g_mView[0] + rowMajor[0].xyzz + direction.xyzz + counts.xyxy; }
        float4 Main_vs_3_0(float4 p : POSITION) : POSITION
        {
            if (useFog) return tex2Dlod(t0Diffuse, p) + texCUBElod(t1Cube, p) + tex3Dlod(t2Volume, p);
            return mul(p, g_mWorldViewMatrixArray[0]).xyzz * g_cConstColor + Helper() + notUniform;
        }
    )";
    const Compiled compiled = Compile(source, "Main_vs_3_0", "vs_3_0");
    ASSERT_EQ(compiled.result, D3D9::Result::OK) << compiled.messages;
    std::map<std::string, std::vector<float>> defaults;
    const auto constants = Constants(compiled.code, &defaults);
    // The fixed register 40 of direction is set aside first. Then g_cConstColor gets 0 and g_mView
    // 1 to 4. The array needs 64 * 3 = 192 registers, one per column, and does not fit into the
    // gap from 5 to 39, so it starts at 41. The later rowMajor needs 4, one per row, and falls
    // back into the gap at 5. Bools, ints and samplers are each numbered from 0 in sets of their
    // own.
    struct Row
    {
        const char* name;
        uint32_t set, index, count, klass, type, rows, columns, elements;
    };
    using namespace D3D9;
    // Explicit registers first; then declaration order, each in the first
    // free range of its set.
    const Row rows[] = {
        {"g_cConstColor", RegisterSet::FLOAT4, 0, 1, ParameterClass::VECTOR, ParameterType::FLOAT, 1, 4, 1},
        {"g_mView", RegisterSet::FLOAT4, 1, 4, ParameterClass::MATRIX_COLUMNS, ParameterType::FLOAT, 4, 4, 1},
        {"g_mWorldViewMatrixArray", RegisterSet::FLOAT4, 41, 192, ParameterClass::MATRIX_COLUMNS, ParameterType::FLOAT,
         4, 3, 64},
        {"rowMajor", RegisterSet::FLOAT4, 5, 4, ParameterClass::MATRIX_ROWS, ParameterType::FLOAT, 4, 3, 1},
        {"direction", RegisterSet::FLOAT4, 40, 1, ParameterClass::VECTOR, ParameterType::FLOAT, 1, 3, 1},
        {"useFog", RegisterSet::BOOL, 0, 1, ParameterClass::SCALAR, ParameterType::BOOL, 1, 1, 1},
        {"counts", RegisterSet::INT4, 0, 1, ParameterClass::VECTOR, ParameterType::INT, 1, 2, 1},
        {"t0Diffuse", RegisterSet::SAMPLER, 0, 1, ParameterClass::OBJECT, ParameterType::SAMPLER2D, 1, 1, 1},
        {"t1Cube", RegisterSet::SAMPLER, 1, 1, ParameterClass::OBJECT, ParameterType::SAMPLERCUBE, 1, 1, 1},
        {"t2Volume", RegisterSet::SAMPLER, 2, 1, ParameterClass::OBJECT, ParameterType::SAMPLER3D, 1, 1, 1},
    };
    EXPECT_EQ(constants.size(), std::size(rows)) << "unused, static and struct variables are left out";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(constants.count(row.name), 1u);
        const D3D9::ConstantDesc& d = constants.at(row.name);
        EXPECT_EQ(d.RegisterSet, row.set);
        EXPECT_EQ(d.RegisterIndex, row.index);
        EXPECT_EQ(d.RegisterCount, row.count);
        EXPECT_EQ(d.Class, row.klass);
        EXPECT_EQ(d.Type, row.type);
        EXPECT_EQ(d.Rows, row.rows);
        EXPECT_EQ(d.Columns, row.columns);
        EXPECT_EQ(d.Elements, row.elements);
        // Sizes go by component and not by register: direction has 1 * 3 * 4 = 12 bytes although
        // it occupies a whole register.
        EXPECT_EQ(d.Bytes, row.rows * row.columns * row.elements * 4);
    }
    EXPECT_EQ(defaults["g_cConstColor"], (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(defaults.count("g_mView"), 0u) << "no initializer, no default";
    // Checked before the copy below, which reads two full values from this vector.
    ASSERT_EQ(defaults["counts"].size(), 2u);
    int32_t counts[2];
    // The integers travelled as raw bits in a float vector, so they are copied back as bits;
    // reading them as floats would not give 7 and -3.
    std::memcpy(counts, defaults["counts"].data(), sizeof counts);
    EXPECT_EQ(counts[0], 7);
    EXPECT_EQ(counts[1], -3);
}

TEST(ShaderCompilerTest, RegistersOfAProfileAreBounded)
{
    // ps_2_0 has 32 float registers; vs_2_0 has no samplers.
    EXPECT_EQ(Compile("float4 big[33];\nfloat4 Main_ps_2_0() : COLOR { return big[0]; }", "Main_ps_2_0", "ps_2_0")
                  .messages,
              "\\memory(1,8): error: too many float constants for ps_2_0 ('big')\n");
    // Exactly 32 registers still fit. Only big[0] is read in both sources, so an array counts with
    // its full length however little of it is used.
    EXPECT_EQ(Compile("float4 big[32];\nfloat4 Main_ps_2_0() : COLOR { return big[0]; }", "Main_ps_2_0", "ps_2_0")
                  .result,
              D3D9::Result::OK);
    EXPECT_EQ(Compile("sampler2D s;\nfloat4 Main_vs_2_0() : POSITION { return tex2D(s, 0); }", "Main_vs_2_0",
                      "vs_2_0")
                  .messages,
              "\\memory(1,11): error: too many sampler constants for vs_2_0 ('s')\n");
    // A register asked for by name is never swapped for a free one. The clash is reported at the
    // second declaration, whose name b stands in column 33.
    EXPECT_EQ(Compile("float4 a : register(c3); float4 b : register(c3);\n"
                      "float4 Main_ps_2_0() : COLOR { return a + b; }",
                      "Main_ps_2_0", "ps_2_0")
                  .messages,
              "\\memory(1,33): error: register of 'b' is taken or out of range\n");
}

TEST(ShaderCompilerTest, CodeThatIsNotWholeAndUnalteredIsRefused)
{
    const Compiled compiled =
        Compile("float4 colour = 1;\nfloat4 Main_ps_2_0() : COLOR { return colour; }", "Main_ps_2_0", "ps_2_0");
    ASSERT_EQ(compiled.result, D3D9::Result::OK);
    const std::vector<uint8_t>& code = compiled.code;
    // The version word of a pixel shader has 0xFFFF in its upper half, and 0x0200 below stands for
    // 2.0.
    EXPECT_EQ(D3D9::GetShaderCodeVersion(code.data(), code.size()), 0xFFFF0200u);

    // Every single flipped byte and every truncation fails the check.
    for (std::size_t i = 0; i < code.size(); ++i) {
        // A new copy in each round, so exactly one byte differs from the good code and damage from
        // earlier rounds does not add up.
        std::vector<uint8_t> damaged = code;
        damaged[i] ^= 0x40;
        EXPECT_EQ(D3D9::GetShaderCodeVersion(damaged.data(), damaged.size()), 0u) << "byte " << i;
    }
    // Starts at size 0, so an empty block of code must also be answered with version 0.
    for (std::size_t size = 0; size < code.size(); ++size)
        EXPECT_EQ(D3D9::GetShaderCodeVersion(code.data(), size), 0u) << "size " << size;
    D3D9::ConstantTable* table = nullptr;
    EXPECT_EQ(D3D9::D3DXGetShaderConstantTable(code.data(), code.size() - 1, &table), D3D9::Result::INVALIDCALL);
    // After a refusal the pointer is still null, so the caller has nothing to release.
    EXPECT_EQ(table, nullptr);

    D3D9::Buffer* text = nullptr;
    ASSERT_EQ(D3D9::D3DXDisassembleShader(code.data(), code.size(), false, nullptr, &text), D3D9::Result::OK);
    // The text is copied before Release, as the buffer's memory must not be read afterwards.
    const std::string disassembly = static_cast<const char*>(text->GetBufferPointer());
    text->Release();
    EXPECT_NE(disassembly.find("colour"), std::string::npos);
    EXPECT_NE(disassembly.find("ps_2_0"), std::string::npos);
}
