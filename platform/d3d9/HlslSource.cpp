/*
 * Turns HLSL source text into a flat token list, then into tables of global constants and function
 * bodies, and picks the constants an entry function can reach. Preprocess runs the directives and
 * macros over the tokens made by Tokenize, ParseDeclarations fills a Program from the result, and
 * FindUsedUniforms searches that Program. Function bodies are kept as index ranges into the token
 * vector, so the last two steps must be given the same unchanged vector. One Diagnostics object
 * runs through the preprocessing and parsing steps: it maps file indices to names, collects
 * messages, and its failed flag stops the main loops.
 */
#include "platform/d3d9/HlslSource.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace D3D9 {
namespace Hlsl {

namespace {

// Bounds that keep hostile sources finite.
const uint32_t kMaxIncludeDepth = 16;
// Includes opened in one compilation: headers without guards that include
// each other would otherwise multiply at every level.
const uint32_t kMaxIncludes = 256;
// Applies to the replacement list of a function-like macro and to the list being written to. For
// ordinary text that list is the whole output, so 262144 tokens also limits the preprocessed
// source.
const std::size_t kMaxExpandedTokens = 1u << 18;
// A name is not expanded inside itself, but long chains of different macros and calls nested in
// arguments still recurse; this keeps them off the end of the stack.
const uint32_t kMaxExpansionDepth = 200;
// Counts recursion steps, not parentheses. One parenthesis pair costs 12 steps (ten operator
// levels, Unary and Conditional), so 82 nested pairs pass and 83 fail.
const uint32_t kMaxExpressionDepth = 1000;
// Also limits the default values stored for one constant, since Initializer pads them to the full
// array.
const uint32_t kMaxArraySize = 65536;

bool IsIdentifierStart(char c)
{
    // The cast matters: the character functions of the C library are undefined for negative
    // values, which a plain char holds for bytes above 0x7F where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Tokenize takes one of these pairs before a single character, so "<=" is one token and "<<="
// becomes "<<" and "=". Code that compares punctuation must expect the joined form.
const char* const kTwoCharPuncts[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>", "++", "--",
                                      "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::", "##"};

} // namespace

Diagnostics::Diagnostics()
{
    // Index 0 stands for the source passed in from memory, so the list is not empty and Error has
    // a name to fall back on.
    files.push_back("\\memory");
}

// Returns the index that tokens of this file carry. The same name added twice gets two indices.
uint32_t Diagnostics::AddFile(const std::string& name)
{
    files.push_back(name);
    return static_cast<uint32_t>(files.size() - 1);
}

void Diagnostics::Error(uint32_t file, uint32_t line, uint32_t column, const std::string& text)
{
    // An index outside the list falls back to the main source rather than reading past the end.
    const std::string& name = file < files.size() ? files[file] : files[0];
    // Gives lines such as "\memory(3,5): error: unterminated string", with line and column counted
    // from 1.
    messages += name + "(" + std::to_string(line) + "," + std::to_string(column) + "): error: " + text + "\n";
    failed = true;
}

// Splits text into tokens in one pass and appends them to the vector. Blanks and comments give no
// token, while line ends give Newline tokens because the preprocessor needs them to find where a
// directive starts and stops. Token text is copied, so tokens outlive the buffer they came from.
// On failure the tokens read so far stay in the vector.
bool Tokenize(const char* text, std::size_t length, uint32_t file, std::vector<Token>& tokens,
              Diagnostics& diagnostics)
{
    std::size_t i = 0;
    uint32_t line = 1;
    std::size_t lineStart = 0;
    // Uses the current line and lineStart, so it has to run before newline() moves them on. An
    // empty range, as for Newline, gives a token with empty text.
    auto make = [&](Token::Kind kind, std::size_t begin, std::size_t end) {
        Token token;
        token.kind = kind;
        token.text.assign(text + begin, end - begin);
        token.file = file;
        token.line = line;
        token.column = static_cast<uint32_t>(begin - lineStart + 1);
        token.offset = static_cast<uint32_t>(begin);
        tokens.push_back(std::move(token));
    };
    // Takes the position of the line feed itself; the next column 1 is the character after it.
    // Each branch that steps over a line feed must call this, or later positions are off.
    auto newline = [&](std::size_t at) {
        ++line;
        lineStart = at + 1;
    };
    while (i < length) {
        const char c = text[i];
        if (c == '\n') {
            // The token is made first so that it belongs to the line it ends.
            make(Token::Newline, i, i);
            newline(i);
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // A backslash before a line end joins two lines: the line count advances but no Newline
        // token is made, so a directive goes on to the next line. A backslash elsewhere falls
        // through and becomes punctuation.
        if (c == '\\') {
            std::size_t j = i + 1;
            if (j < length && text[j] == '\r')
                ++j;
            if (j < length && text[j] == '\n') {
                newline(j);
                i = j + 1;
                continue;
            }
        }
        if (c == '/' && i + 1 < length && text[i + 1] == '/') {
            // Stops at the line feed without consuming it, so the main loop still makes the
            // Newline token that ends a directive.
            while (i < length && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            // The start is kept because the scan moves line and lineStart; an unclosed comment is
            // reported where it opened, not at the end of the file.
            const uint32_t startLine = line;
            const uint32_t startColumn = static_cast<uint32_t>(i - lineStart + 1);
            i += 2;
            bool closed = false;
            while (i < length) {
                if (text[i] == '*' && i + 1 < length && text[i + 1] == '/') {
                    i += 2;
                    closed = true;
                    break;
                }
                if (text[i] == '\n')
                    newline(i);
                ++i;
            }
            if (!closed) {
                diagnostics.Error(file, startLine, startColumn, "unterminated comment");
                return false;
            }
            continue;
        }
        if (IsIdentifierStart(c)) {
            std::size_t j = i + 1;
            while (j < length && IsIdentifierChar(text[j]))
                ++j;
            make(Token::Identifier, i, j);
            i = j;
            continue;
        }
        // A leading dot starts a number when a digit follows, so ".5" is a number and ".x" is a
        // dot and a name.
        if (std::isdigit(static_cast<unsigned char>(c))
            || (c == '.' && i + 1 < length && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            std::size_t j = i + 1;
            while (j < length) {
                const char d = text[j];
                if (IsIdentifierChar(d) || d == '.') {
                    // Reads letters, digits and dots greedily and leaves the check to whoever uses
                    // the number. A sign belongs to it after an exponent letter, so "1.0e-5" is
                    // one token; in hexadecimal "e" is a digit, so "0x1E+1" gives "0x1E", "+" and
                    // "1".
                    ++j;
                } else if ((d == '+' || d == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E')
                           && !(text[i] == '0' && i + 1 < length && (text[i + 1] == 'x' || text[i + 1] == 'X'))) {
                    ++j;
                } else {
                    break;
                }
            }
            make(Token::Number, i, j);
            i = j;
            continue;
        }
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < length && text[j] != '"' && text[j] != '\n') {
                // Steps over the escaped character so that \" does not end the string. An escaped
                // line end is not skipped, which leaves the string unterminated.
                if (text[j] == '\\' && j + 1 < length && text[j + 1] != '\n')
                    ++j;
                ++j;
            }
            if (j >= length || text[j] != '"') {
                diagnostics.Error(file, line, static_cast<uint32_t>(i - lineStart + 1), "unterminated string");
                return false;
            }
            // The quotes stay in the token text; Include strips them.
            make(Token::String, i, j + 1);
            i = j + 1;
            continue;
        }
        // Blanks, comments and strings were handled above, so bytes outside printable ASCII are
        // accepted inside comments and strings but are an error between tokens.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            diagnostics.Error(file, line, static_cast<uint32_t>(i - lineStart + 1), "unexpected character");
            return false;
        }
        std::size_t width = 1;
        // With one character left no pair can match, and the width stays 1.
        if (i + 1 < length)
            for (const char* punct : kTwoCharPuncts)
                if (punct[0] == c && punct[1] == text[i + 1])
                    width = 2;
        make(Token::Punct, i, i + width);
        i += width;
    }
    return true;
}

namespace {

// functionLike is kept apart from the parameter list because "#define F() 1" has no parameters and
// still needs parentheses at its use, while "#define F 1" does not.
struct MacroDefinition
{
    bool functionLike = false;
    std::vector<std::string> parameters;
    std::vector<Token> body;
};

// State of one open #if group. taken means no later branch may open, either because one was
// already chosen or because the enclosing group is skipped. For "#if 0", "#elif 1", "#else" the
// pair active/taken goes false/false, true/true, false/true. where is the opening directive,
// reported when its #endif is absent.
struct Conditional
{
    bool active;
    bool taken;
    bool parentActive;
    bool sawElse;
    Token where;
};

// Checking the kind as well keeps a token of another kind with the same text from being taken for
// an operator.
bool IsPunct(const Token& token, const char* text)
{
    return token.kind == Token::Punct && token.text == text;
}

// Integer value of a #if number: decimal, hexadecimal or octal, with an
// optional u/l suffix. False for anything else (floats included).
bool ParseInteger(const std::string& text, int64_t& value)
{
    // Examples: "0x1Fu" loses its suffix and gives 31, "010" gives 8, "08" and "1.5" are refused.
    // A value beyond 64 bits wraps round instead of failing. It is also used for array sizes and
    // register numbers, not just for #if.
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == 'u' || text[end - 1] == 'U' || text[end - 1] == 'l' || text[end - 1] == 'L'))
        --end;
    const std::string digits = text.substr(0, end);
    if (digits.empty())
        return false;
    int base = 10;
    std::size_t start = 0;
    // A bare "0x" is too short for this branch, goes on as octal and fails at the "x". A lone "0"
    // stays decimal.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        start = 2;
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        start = 1;
    }
    uint64_t result = 0;
    for (std::size_t i = start; i < digits.size(); ++i) {
        const char c = digits[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Refuses digits that belong to a larger base, such as 9 in octal or "a" in decimal.
        if (digit >= base)
            return false;
        result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    value = static_cast<int64_t>(result);
    return true;
}

// #if expressions over 64-bit integers, C precedence; wrap-around
// arithmetic, so no input is undefined behaviour.
class ExpressionEvaluator
{
public:
    // Keeps references, so the tokens and the directive token must outlive the evaluator. It is
    // meant for one Evaluate call, because position and failed are not reset.
    ExpressionEvaluator(const std::vector<Token>& tokens, const Token& where, Diagnostics& diagnostics)
        : tokens(tokens), where(where), diagnostics(diagnostics)
    {
    }

    bool Evaluate(int64_t& value)
    {
        // Also reached when the condition is made up of macros that expand to nothing: the list
        // arrives empty after expansion.
        if (tokens.empty())
            return Fail(where, "#if with no expression");
        value = Conditional(0);
        // Conditional stops at the first token it can't use, so "1 2" parses as 1 and the leftover
        // 2 is reported here.
        if (!failed && position < tokens.size())
            Fail(tokens[position], "unexpected '" + tokens[position].text + "' in #if");
        return !failed;
    }

private:
    // Reports the first error alone; later ones would be consequences of it while the recursion
    // unwinds.
    bool Fail(const Token& at, const std::string& text)
    {
        if (!failed)
            diagnostics.Error(at, text);
        failed = true;
        return false;
    }
    const Token* Peek() const { return position < tokens.size() ? &tokens[position] : nullptr; }
    bool Accept(const char* punct)
    {
        if (position < tokens.size() && IsPunct(tokens[position], punct)) {
            ++position;
            return true;
        }
        return false;
    }
    static int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }

    // Handles "a ? b : c". Both branches are parsed whatever the condition, since position has to
    // end up after the whole expression. Recursing for the last part makes it group to the right:
    // "a ? b : c ? d : e" is "a ? b : (c ? d : e)".
    int64_t Conditional(uint32_t depth)
    {
        const int64_t condition = Binary(0, depth);
        if (failed || !Accept("?"))
            return condition;
        const int64_t yes = Conditional(depth + 1);
        if (!Accept(":")) {
            Fail(Peek() ? *Peek() : where, "expected ':' in #if");
            return 0;
        }
        const int64_t no = Conditional(depth + 1);
        return condition ? yes : no;
    }

    // Levels from loosest: || && | ^ & ==,!= <,>,<=,>= <<,>> +,- *,/,%
    int64_t Binary(int level, uint32_t depth)
    {
        static const std::vector<std::vector<const char*>> levels = {
            {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
            {"*", "/", "%"}};
        if (depth > kMaxExpressionDepth) {
            Fail(where, "#if expression too deep");
            return 0;
        }
        if (level == static_cast<int>(levels.size()))
            return Unary(depth + 1);
        int64_t left = Binary(level + 1, depth + 1);
        while (!failed) {
            const char* op = nullptr;
            // Tokens are compared whole, so "<" doesn't match a "<=" token and the order of the
            // candidates has no effect.
            for (const char* candidate : levels[level])
                if (Peek() && IsPunct(*Peek(), candidate))
                    op = candidate;
            if (!op)
                break;
            const Token& at = tokens[position++];
            const int64_t right = Binary(level + 1, depth + 1);
            if (failed)
                break;
            const std::string o = op;
            // Unsigned copies are used because overflow and left shifts of negative numbers are
            // trouble in signed arithmetic, while unsigned arithmetic wraps.
            const uint64_t l = static_cast<uint64_t>(left);
            const uint64_t r = static_cast<uint64_t>(right);
            if (o == "||")
                left = left || right;
            else if (o == "&&")
                left = left && right;
            else if (o == "|")
                left = Wrap(l | r);
            else if (o == "^")
                left = Wrap(l ^ r);
            else if (o == "&")
                left = Wrap(l & r);
            else if (o == "==")
                left = left == right;
            else if (o == "!=")
                left = left != right;
            else if (o == "<")
                left = left < right;
            else if (o == ">")
                left = left > right;
            else if (o == "<=")
                left = left <= right;
            else if (o == ">=")
                left = left >= right;
            else if (o == "<<")
                left = Wrap(l << (r & 63));
            else if (o == ">>")
                left = Wrap(l >> (r & 63));
            else if (o == "+")
                left = Wrap(l + r);
            else if (o == "-")
                left = Wrap(l - r);
            else if (o == "*")
                left = Wrap(l * r);
            else {
                if (right == 0) {
                    Fail(at, "division by zero in #if");
                    break;
                }
                // The smallest 64-bit integer divided by -1 does not fit and may trap, so -1 is
                // handled apart: the quotient is a wrapping negation and the remainder is 0.
                if (right == -1)
                    left = o == "/" ? Wrap(0 - l) : 0;
                else
                    left = o == "/" ? left / right : left % right;
            }
        }
        return left;
    }

    // Prefix operators, parentheses and single values. It calls itself for the operand, so "-2 +
    // 3" negates the 2 before Binary adds. The depth check is needed here too, because a row like
    // "!!!!" recurses without going through Binary.
    int64_t Unary(uint32_t depth)
    {
        if (depth > kMaxExpressionDepth) {
            Fail(where, "#if expression too deep");
            return 0;
        }
        if (Accept("!"))
            return !Unary(depth + 1);
        if (Accept("-"))
            return Wrap(0 - static_cast<uint64_t>(Unary(depth + 1)));
        if (Accept("+"))
            return Unary(depth + 1);
        if (Accept("~"))
            return Wrap(~static_cast<uint64_t>(Unary(depth + 1)));
        if (Accept("(")) {
            const int64_t value = Conditional(depth + 1);
            if (!failed && !Accept(")"))
                Fail(Peek() ? *Peek() : where, "expected ')' in #if");
            return value;
        }
        const Token* token = Peek();
        if (!token) {
            Fail(where, "unexpected end of #if expression");
            return 0;
        }
        ++position;
        // Macros were expanded before, so a name still here is not a macro with a value and counts
        // as 0, with "true" as the one exception.
        if (token->kind == Token::Identifier)
            return token->text == "true" ? 1 : 0;
        int64_t value = 0;
        if (token->kind == Token::Number && ParseInteger(token->text, value))
            return value;
        Fail(*token, "invalid '" + token->text + "' in #if");
        return 0;
    }

    const std::vector<Token>& tokens;
    const Token& where;
    Diagnostics& diagnostics;
    std::size_t position = 0;
    bool failed = false;
};

// Runs directives and expands macros, writing the finished tokens to out. Macros, open
// conditionals and the include count belong to the object and are shared by nested files, so a
// macro defined in a header is known to the file that included it. Define calls for predefined
// macros must come before ProcessFile.
class Preprocessor
{
public:
    Preprocessor(Include_ABC* include, std::vector<Token>& out, Diagnostics& diagnostics)
        : include(include), out(out), diagnostics(diagnostics)
    {
    }

    void Define(const char* name, const char* definition)
    {
        MacroDefinition macro;
        // A null definition means "1", so a macro given by name alone is true in #if.
        const std::string text = definition ? definition : "1";
        // Errors in the definition go to this local object and are dropped; the macro is then
        // defined with an empty body.
        Diagnostics ignored;
        std::vector<Token> body;
        if (Tokenize(text.data(), text.size(), 0, body, ignored))
            for (Token& token : body)
                if (token.kind != Token::Newline)
                    macro.body.push_back(std::move(token));
        // Assignment replaces an earlier macro of the same name, so the last definition counts.
        macros[name] = std::move(macro);
    }

    // Handles one file, and is called again by Include for nested ones. Plain tokens are gathered
    // in pending and expanded in batches at directives and at the end. Newlines are left out of
    // pending, so a macro call may spread over several lines, but its closing parenthesis must
    // come before the next directive.
    bool ProcessFile(const char* text, std::size_t length, uint32_t file, const void* parentData, uint32_t depth)
    {
        std::vector<Token> tokens;
        if (!Tokenize(text, length, file, tokens, diagnostics))
            return false;
        // An included file starts with the includer's groups still open; the count at entry tells
        // those apart from groups this file opened and left open.
        const std::size_t conditionalBase = conditionals.size();
        std::vector<Token> pending;
        std::size_t i = 0;
        bool lineStart = true;
        while (i < tokens.size() && !diagnostics.Failed()) {
            const Token& token = tokens[i];
            if (token.kind == Token::Newline) {
                lineStart = true;
                ++i;
                continue;
            }
            // A "#" is a directive only as the first token of a line.
            if (lineStart && IsPunct(token, "#")) {
                std::size_t end = i + 1;
                while (end < tokens.size() && tokens[end].kind != Token::Newline)
                    ++end;
                // The directive gets its tokens without the "#" and the Newline, so tokens[0] is
                // its name.
                const std::vector<Token> directive(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                   tokens.begin() + static_cast<std::ptrdiff_t>(end));
                // Must run before the directive: the text above a #define or #undef has to expand
                // with the macros as they stood there, and the text above an #include has to be
                // output before the included text. In a skipped group pending is already empty,
                // because the directive that began the skipping flushed it.
                if (IsActive() && !Flush(pending))
                    return false;
                if (!Directive(token, directive, text, length, parentData, depth))
                    return false;
                // Points at the Newline, not past it, so that the next turn sets lineStart again.
                i = end;
                continue;
            }
            lineStart = false;
            if (IsActive())
                pending.push_back(token);
            ++i;
        }
        if (!diagnostics.Failed() && !Flush(pending))
            return false;
        if (!diagnostics.Failed() && conditionals.size() > conditionalBase) {
            diagnostics.Error(conditionals.back().where, "unterminated #" + conditionals.back().where.text);
            return false;
        }
        return !diagnostics.Failed();
    }

private:
    // Looking at the innermost group is enough, because a group is made active only when its
    // parent is.
    bool IsActive() const { return conditionals.empty() || conditionals.back().active; }

    bool Flush(std::vector<Token>& pending)
    {
        // A new empty set for each batch: the ban on re-expanding a name holds within one
        // expansion, not between uses.
        std::set<std::string> painted;
        const bool ok = Expand(pending, painted, out, 0);
        pending.clear();
        return ok;
    }

    // Returns true after reporting the error, so callers just return false. A size equal to the
    // limit still passes.
    bool TooLarge(const Token& at, std::size_t size)
    {
        if (size <= kMaxExpandedTokens)
            return false;
        diagnostics.Error(at, "macro expansion too large");
        return true;
    }

    // Replaces macro names, each name not again inside its own expansion.
    bool Expand(const std::vector<Token>& in, std::set<std::string>& painted, std::vector<Token>& result,
                uint32_t depth)
    {
        if (depth > kMaxExpansionDepth) {
            diagnostics.Error(in.empty() ? Token() : in.front(), "macro expansion too deep");
            return false;
        }
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Token& token = in[i];
            const auto found = token.kind == Token::Identifier ? macros.find(token.text) : macros.end();
            // A name that is not a macro, or is being expanded further up, is output as it stands.
            if (found == macros.end() || painted.count(token.text)) {
                result.push_back(token);
                if (TooLarge(token, result.size()))
                    return false;
                continue;
            }
            const MacroDefinition macro = found->second;
            std::vector<Token> replacement;
            if (!macro.functionLike) {
                replacement = macro.body;
            } else {
                std::size_t next = i + 1;
                // A function-like macro named without "(" is an ordinary name and is copied
                // unchanged.
                if (next >= in.size() || !IsPunct(in[next], "(")) {
                    result.push_back(token);
                    continue;
                }
                // Starts with one empty argument, to which tokens are added; a comma at level 0
                // opens the next. Commas inside inner parentheses don't split: "MUL(a, f(b, c))"
                // has the two arguments "a" and "f(b, c)".
                std::vector<std::vector<Token>> arguments(1);
                int level = 0;
                std::size_t j = next + 1;
                for (; j < in.size(); ++j) {
                    if (IsPunct(in[j], "(")) {
                        ++level;
                    } else if (IsPunct(in[j], ")")) {
                        if (level == 0)
                            break;
                        --level;
                    } else if (IsPunct(in[j], ",") && level == 0) {
                        arguments.emplace_back();
                        continue;
                    }
                    arguments.back().push_back(in[j]);
                }
                if (j >= in.size()) {
                    diagnostics.Error(token, "unterminated arguments of macro '" + token.text + "'");
                    return false;
                }
                // "F()" was read as one empty argument. For a macro without parameters that means
                // none; for a macro with one parameter the empty argument stays.
                if (macro.parameters.empty() && arguments.size() == 1 && arguments[0].empty())
                    arguments.clear();
                if (arguments.size() != macro.parameters.size()) {
                    diagnostics.Error(token, "wrong number of arguments for macro '" + token.text + "'");
                    return false;
                }
                std::vector<std::vector<Token>> expanded(arguments.size());
                // Arguments are expanded before they are put in the body and before the macro's
                // own name is barred, so in "MAX(MAX(1, 2), 3)" the inner call expands as well.
                for (std::size_t a = 0; a < arguments.size(); ++a)
                    if (!Expand(arguments[a], painted, expanded[a], depth + 1))
                        return false;
                for (const Token& part : macro.body) {
                    std::size_t p = 0;
                    // Leaves p equal to the parameter count when the body token is not a
                    // parameter, in which case the token is copied.
                    while (p < macro.parameters.size()
                           && !(part.kind == Token::Identifier && part.text == macro.parameters[p]))
                        ++p;
                    if (p < macro.parameters.size())
                        replacement.insert(replacement.end(), expanded[p].begin(), expanded[p].end());
                    else
                        replacement.push_back(part);
                    // Checked while building, because a body that repeats a parameter can multiply
                    // a long argument before the result is ever scanned.
                    if (TooLarge(token, replacement.size()))
                        return false;
                }
                // j is at the closing parenthesis; the loop's increment goes past it.
                i = j;
            }
            // Expanded tokens report the place of the macro's use.
            for (Token& part : replacement) {
                // These tokens are scanned again below, so macros found inside them take on the
                // same place, and errors point to the outermost use in the source.
                part.file = token.file;
                part.line = token.line;
                part.column = token.column;
                part.offset = token.offset;
            }
            // Barred while its own replacement is scanned, then released. With "#define A B" and
            // "#define B A", A becomes B, B becomes A, and that A is output as it is instead of
            // looping.
            painted.insert(token.text);
            const bool ok = Expand(replacement, painted, result, depth + 1);
            painted.erase(token.text);
            if (!ok)
                return false;
        }
        return true;
    }

    bool Directive(const Token& hash, const std::vector<Token>& tokens, const char* text, std::size_t length,
                   const void* parentData, uint32_t depth)
    {
        // A "#" alone on its line is allowed and does nothing.
        if (tokens.empty())
            return true;
        const Token& name = tokens[0];
        const std::string& directive = name.text;
        if (name.kind != Token::Identifier) {
            // Skipped groups may hold text that is no valid directive, so it is an error in active
            // code alone.
            if (!IsActive())
                return true;
            diagnostics.Error(name, "invalid preprocessor directive");
            return false;
        }
        // The conditional directives come before the IsActive test: skipped groups must still be
        // tracked, or an inner #endif would close the outer group.
        if (directive == "if" || directive == "ifdef" || directive == "ifndef")
            return OpenConditional(name, tokens);
        if (directive == "elif" || directive == "else" || directive == "endif")
            return ContinueConditional(name, tokens);
        if (!IsActive())
            return true;
        if (directive == "define")
            return DefineFromDirective(name, tokens);
        if (directive == "undef") {
            if (tokens.size() < 2 || tokens[1].kind != Token::Identifier) {
                diagnostics.Error(name, "#undef needs a macro name");
                return false;
            }
            macros.erase(tokens[1].text);
            return true;
        }
        if (directive == "include")
            return Include(name, tokens, text, length, parentData, depth);
        if (directive == "error") {
            // The message is cut from the source text by token offsets, which keeps its spacing.
            // With no message both ends fall right after the word "error", and the text is empty.
            const std::size_t from = tokens.size() > 1 ? tokens[1].offset : name.offset + name.text.size();
            const std::size_t to = tokens.back().offset + tokens.back().text.size();
            std::string message = from < to && to <= length ? std::string(text + from, to - from) : std::string();
            diagnostics.Error(hash, "#error " + message);
            return false;
        }
        // Accepted without effect, so reported lines are the physical lines of the file.
        if (directive == "pragma" || directive == "line")
            return true;
        diagnostics.Error(name, "unknown preprocessor directive '" + directive + "'");
        return false;
    }

    // Opens a group for #if, #ifdef or #ifndef. Inside a skipped group the condition is not looked
    // at, so errors in it don't count, but the group is still pushed to match its #endif.
    bool OpenConditional(const Token& name, const std::vector<Token>& tokens)
    {
        const bool parentActive = IsActive();
        bool value = false;
        if (parentActive) {
            if (name.text == "if") {
                if (!EvaluateCondition(name, tokens, value))
                    return false;
            } else {
                if (tokens.size() < 2 || tokens[1].kind != Token::Identifier) {
                    diagnostics.Error(name, "#" + name.text + " needs a macro name");
                    return false;
                }
                const bool defined = macros.count(tokens[1].text) != 0;
                value = name.text == "ifdef" ? defined : !defined;
            }
        }
        // In a skipped parent taken starts as true, which keeps #elif and #else closed as well.
        conditionals.push_back({parentActive && value, !parentActive || value, parentActive, false, name});
        return true;
    }

    bool ContinueConditional(const Token& name, const std::vector<Token>& tokens)
    {
        if (conditionals.empty()) {
            diagnostics.Error(name, "#" + name.text + " without #if");
            return false;
        }
        // This reference is valid until pop_back or a new push; the #endif branch returns at once
        // after popping.
        Conditional& top = conditionals.back();
        if (name.text == "endif") {
            conditionals.pop_back();
            return true;
        }
        if (top.sawElse) {
            diagnostics.Error(name, "#" + name.text + " after #else");
            return false;
        }
        if (name.text == "else") {
            top.sawElse = true;
            // Opens if no branch was chosen before. Setting sawElse makes a second #else or a
            // later #elif an error.
            top.active = top.parentActive && !top.taken;
            top.taken = true;
            return true;
        }
        // Once a branch was chosen the later conditions are not evaluated: "#if 1" followed by
        // "#elif 1/0" gives no error.
        if (!top.parentActive || top.taken) {
            top.active = false;
            return true;
        }
        bool value = false;
        if (!EvaluateCondition(name, tokens, value))
            return false;
        top.active = value;
        top.taken = value;
        return true;
    }

    // Works in three steps: replace the "defined" tests by 1 or 0, expand macros in what is left,
    // evaluate. Expanding first would lose the name: with "#define A 5", "defined(A)" would turn
    // into "defined(5)".
    bool EvaluateCondition(const Token& name, const std::vector<Token>& tokens, bool& value)
    {
        // "defined X" and "defined(X)" are decided before macros expand.
        std::vector<Token> resolved;
        // Starts at 1 to pass over the "if" or "elif" itself.
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i].kind == Token::Identifier && tokens[i].text == "defined") {
                std::size_t j = i + 1;
                const bool parenthesis = j < tokens.size() && IsPunct(tokens[j], "(");
                if (parenthesis)
                    ++j;
                if (j >= tokens.size() || tokens[j].kind != Token::Identifier
                    || (parenthesis && (j + 1 >= tokens.size() || !IsPunct(tokens[j + 1], ")")))) {
                    diagnostics.Error(tokens[i], "invalid use of 'defined'");
                    return false;
                }
                // Copying the token keeps its position for error messages; just kind and text
                // change.
                Token number = tokens[i];
                number.kind = Token::Number;
                number.text = macros.count(tokens[j].text) ? "1" : "0";
                resolved.push_back(number);
                i = parenthesis ? j + 1 : j;
                continue;
            }
            resolved.push_back(tokens[i]);
        }
        std::vector<Token> expanded;
        std::set<std::string> painted;
        if (!Expand(resolved, painted, expanded, 0))
            return false;
        int64_t result = 0;
        ExpressionEvaluator evaluator(expanded, name, diagnostics);
        if (!evaluator.Evaluate(result))
            return false;
        value = result != 0;
        return true;
    }

    // Stores a macro from a #define line. The body is kept unexpanded, so macros named in it are
    // looked up at the point of use, not here.
    bool DefineFromDirective(const Token& name, const std::vector<Token>& tokens)
    {
        if (tokens.size() < 2 || tokens[1].kind != Token::Identifier) {
            diagnostics.Error(name, "#define needs a macro name");
            return false;
        }
        const Token& macroName = tokens[1];
        MacroDefinition macro;
        std::size_t bodyStart = 2;
        // A parenthesis right after the name makes a function-like macro.
        if (tokens.size() > 2 && IsPunct(tokens[2], "(")
            && tokens[2].offset == macroName.offset + macroName.text.size()) {
            macro.functionLike = true;
            std::size_t i = 3;
            bool closed = false;
            while (i < tokens.size()) {
                // An empty list "()" is allowed, but after a comma a name must follow, so "(a,)"
                // ends in an error.
                if (IsPunct(tokens[i], ")") && macro.parameters.empty()) {
                    closed = true;
                    ++i;
                    break;
                }
                if (tokens[i].kind != Token::Identifier) {
                    diagnostics.Error(tokens[i], "invalid macro parameter");
                    return false;
                }
                macro.parameters.push_back(tokens[i].text);
                ++i;
                if (i < tokens.size() && IsPunct(tokens[i], ",")) {
                    ++i;
                    continue;
                }
                if (i < tokens.size() && IsPunct(tokens[i], ")")) {
                    closed = true;
                    ++i;
                    break;
                }
                break;
            }
            if (!closed) {
                diagnostics.Error(macroName, "unterminated parameters of macro '" + macroName.text + "'");
                return false;
            }
            bodyStart = i;
        }
        // When nothing follows, the body is empty and uses of the macro vanish from the output.
        macro.body.assign(tokens.begin() + static_cast<std::ptrdiff_t>(bodyStart), tokens.end());
        macros[macroName.text] = std::move(macro);
        return true;
    }

    bool Include(const Token& name, const std::vector<Token>& tokens, const char* text, std::size_t length,
                 const void* parentData, uint32_t depth)
    {
        std::string file;
        uint32_t type = IncludeType::LOCAL;
        if (tokens.size() >= 2 && tokens[1].kind == Token::String) {
            // Takes off the quotes the tokenizer left on.
            file = tokens[1].text.substr(1, tokens[1].text.size() - 2);
        } else if (tokens.size() >= 3 && IsPunct(tokens[1], "<")) {
            std::size_t close = 2;
            while (close < tokens.size() && !IsPunct(tokens[close], ">"))
                ++close;
            if (close < tokens.size()) {
                // The name between the brackets was split into tokens such as "dir", "/" and
                // "file", so it is read back from the source text by offset, which keeps it
                // exactly as written.
                const std::size_t from = tokens[1].offset + 1;
                const std::size_t to = tokens[close].offset;
                if (from <= to && to <= length)
                    file.assign(text + from, to - from);
            }
            type = IncludeType::SYSTEM;
        }
        // Catches an absent name, an empty one and a "<" with no ">" on the same line.
        if (file.empty()) {
            diagnostics.Error(name, "#include expects \"file\" or <file>");
            return false;
        }
        // The main source has depth 0, so files at depth 1 to 16 can be opened and one at depth 16
        // can't include another.
        if (depth + 1 > kMaxIncludeDepth) {
            diagnostics.Error(name, "#include nested too deeply");
            return false;
        }
        // Counts over the whole run and doesn't go down when a file is closed, unlike the depth.
        if (++includes > kMaxIncludes) {
            diagnostics.Error(name, "too many #include files");
            return false;
        }
        const void* data = nullptr;
        uint32_t bytes = 0;
        // parentData is the buffer of the including file, or null for the main source, so the
        // handler can tell who asks. Without a handler every #include fails. A null buffer with
        // zero bytes passes as an empty file; with a size above zero it is refused.
        if (!include || Failed(include->Open(type, file.c_str(), parentData, &data, &bytes)) || (!data && bytes)) {
            diagnostics.Error(name, "cannot open include file '" + file + "'");
            return false;
        }
        const uint32_t index = diagnostics.AddFile(file);
        // The buffer stays open during this call, because it is tokenized there and nested
        // includes hand it to Open as their parent. Close then runs whether or not the file
        // succeeded.
        const bool ok = ProcessFile(static_cast<const char*>(data), bytes, index, data, depth + 1);
        include->Close(data);
        return ok;
    }

    // May be null when the source has no includes.
    Include_ABC* include;
    std::vector<Token>& out;
    Diagnostics& diagnostics;
    // Looked up by name alone, so object-like and function-like macros share one set of names.
    std::map<std::string, MacroDefinition> macros;
    std::vector<Conditional> conditionals;
    uint32_t includes = 0;
};

} // namespace

// Entry to preprocessing. The macro array ends at the first entry with a null Name, and a null
// array means no macros. A null source counts as empty text. Output is appended to out, and the
// result is false if diagnostics holds an error.
bool Preprocess(const char* source, std::size_t length, const Macro* macros, Include_ABC* include,
                std::vector<Token>& out, Diagnostics& diagnostics)
{
    Preprocessor preprocessor(include, out, diagnostics);
    for (const Macro* macro = macros; macro && macro->Name; ++macro)
        preprocessor.Define(macro->Name, macro->Definition);
    return preprocessor.ProcessFile(source ? source : "", source ? length : 0, 0, nullptr, 0);
}

namespace {

const std::set<std::string>& Modifiers()
{
    static const std::set<std::string> modifiers = {"uniform",   "extern", "shared",  "const",
                                                    "static",    "volatile", "row_major", "column_major",
                                                    "inline",    "precise", "nointerpolation", "groupshared"};
    return modifiers;
}

bool IsObjectType(const std::string& name)
{
    static const std::set<std::string> objects = {"texture",   "texture1D", "texture2D", "texture3D",
                                                  "textureCUBE", "Texture1D", "Texture2D", "Texture3D",
                                                  "TextureCube", "SamplerState", "string", "void"};
    return objects.count(name) != 0;
}

// What a type name says about shape. A vector is one row, so "float3" has rows 1 and columns 3,
// and a scalar is 1 by 1. known and constant are separate because a texture or struct is a valid
// type that must parse but yields no Uniform.
struct TypeInfo
{
    bool known = false;
    bool constant = false; // lands in the constant table
    Uniform::Base base = Uniform::Float;
    uint32_t rows = 1;
    uint32_t columns = 1;
    bool matrix = false;
    bool vector = false;
};

bool ReadDimension(const std::string& text, std::size_t& at, uint32_t& value)
{
    // Takes a single digit from 1 to 4 and moves on just when it fits, so "float5" and "float0"
    // are not numeric types.
    if (at >= text.size() || text[at] < '1' || text[at] > '4')
        return false;
    value = static_cast<uint32_t>(text[at] - '0');
    ++at;
    return true;
}

// "float", "half3", "int2x2", "sampler2D" ...
TypeInfo NumericOrSampler(const std::string& name)
{
    TypeInfo info;
    static const std::map<std::string, Uniform::Base> samplers = {
        {"sampler", Uniform::Sampler},     {"sampler1D", Uniform::Sampler1D}, {"sampler2D", Uniform::Sampler2D},
        {"sampler3D", Uniform::Sampler3D}, {"samplerCUBE", Uniform::SamplerCube}};
    // Sampler names must match in full; they have no size suffix.
    const auto sampler = samplers.find(name);
    if (sampler != samplers.end()) {
        info.known = info.constant = true;
        info.base = sampler->second;
        return info;
    }
    static const std::pair<const char*, Uniform::Base> scalars[] = {
        {"bool", Uniform::Bool}, {"int", Uniform::Int},     {"uint", Uniform::Int},     {"dword", Uniform::Int},
        {"half", Uniform::Float}, {"float", Uniform::Float}, {"double", Uniform::Float}};
    for (const auto& scalar : scalars) {
        const std::size_t length = std::strlen(scalar.first);
        // Matches the scalar name as a prefix and then reads the rest. For "float4x3" the rest
        // "4x3" gives rows 4 and columns 3. A rest that doesn't fit moves on to the next scalar,
        // and if none fits known stays false.
        if (name.compare(0, length, scalar.first) != 0)
            continue;
        std::size_t at = length;
        info.base = scalar.second;
        if (at == name.size()) {
            info.known = info.constant = true;
            return info;
        }
        uint32_t first = 0;
        if (!ReadDimension(name, at, first))
            continue;
        if (at == name.size()) {
            info.known = info.constant = true;
            info.vector = true;
            info.columns = first;
            return info;
        }
        uint32_t second = 0;
        // ++at steps over the "x". Requiring the end of the name afterwards refuses "float4x4x" or
        // "float4x44".
        if (name[at] != 'x' || !ReadDimension(name, ++at, second) || at != name.size())
            continue;
        info.known = info.constant = true;
        info.matrix = true;
        info.rows = first;
        info.columns = second;
        return info;
    }
    return info;
}

// Reads the global declarations in a single forward pass with no backing up, skipping over bodies.
// Each parse method starts at position and leaves it after what it read. Struct and typedef names
// are collected on the way, so a type must be declared before its use.
class DeclarationParser
{
public:
    DeclarationParser(const std::vector<Token>& tokens, Program& program, Diagnostics& diagnostics)
        : tokens(tokens), program(program), diagnostics(diagnostics)
    {
    }

    bool Run()
    {
        while (position < tokens.size() && !diagnostics.Failed()) {
            const Token& token = tokens[position];
            if (IsPunct(token, ";")) {
                ++position;
                continue;
            }
            if (token.kind == Token::Identifier && token.text == "struct") {
                Struct();
                continue;
            }
            if (token.kind == Token::Identifier && token.text == "typedef") {
                Typedef();
                continue;
            }
            if (token.kind == Token::Identifier) {
                Declaration();
                continue;
            }
            Fail(token, "unexpected '" + token.text + "'");
        }
        return !diagnostics.Failed();
    }

private:
    // Keeps the first error and moves position to the end, so that every loop here sees AtEnd and
    // stops. Returning false lets callers report and leave in one statement.
    bool Fail(const Token& at, const std::string& text)
    {
        if (!diagnostics.Failed())
            diagnostics.Error(at, text);
        position = tokens.size();
        return false;
    }
    bool AtEnd() const { return position >= tokens.size(); }
    // Gives errors at the end of the file a place; the empty member stands in when there are no
    // tokens, as a reference can't be returned to a temporary.
    const Token& Last() const { return tokens.empty() ? empty : tokens.back(); }
    bool FailAtEnd() { return Fail(Last(), "unexpected end of file"); }
    bool Is(const char* punct) const { return !AtEnd() && IsPunct(tokens[position], punct); }

    // Moves past the group opened at `position` ("(", "{", "[" or "<").
    bool SkipGroup()
    {
        // Only brackets of the opening kind are counted, so the other kinds inside are passed over
        // unchecked. On success position is just after the closing bracket; the caller must have
        // made sure it is on an opening one.
        const std::string open = tokens[position].text;
        const std::string close = open == "(" ? ")" : open == "{" ? "}" : open == "[" ? "]" : ">";
        const Token& start = tokens[position];
        int level = 0;
        while (!AtEnd()) {
            const Token& token = tokens[position++];
            if (token.kind != Token::Punct)
                continue;
            if (token.text == open)
                ++level;
            else if (token.text == close && --level == 0)
                return true;
        }
        return Fail(start, "unmatched '" + open + "'");
    }

    // Records the name as a type and passes over the members. The name is optional.
    void Struct()
    {
        ++position;
        if (!AtEnd() && tokens[position].kind == Token::Identifier)
            objectTypes.insert(tokens[position++].text);
        if (!Is("{")) {
            AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected '{' after struct");
            return;
        }
        if (!SkipGroup())
            return;
        // Variables of a struct type hold no table constant here.
        SkipToSemicolon();
    }

    void Typedef()
    {
        const Token& start = tokens[position];
        std::size_t last = position;
        while (!AtEnd() && !Is(";")) {
            // Groups are skipped so that last ends on the new name: in "typedef float4 Color[2];"
            // the "[2]" is jumped over and "Color" is recorded. It also passes over semicolons
            // inside a struct body.
            if (Is("{") || Is("(") || Is("<") || Is("[")) {
                if (!SkipGroup())
                    return;
                continue;
            }
            last = position++;
        }
        if (AtEnd()) {
            Fail(start, "unterminated typedef");
            return;
        }
        if (tokens[last].kind == Token::Identifier)
            objectTypes.insert(tokens[last].text);
        ++position;
    }

    void SkipToSemicolon()
    {
        // Brackets are skipped whole, so a semicolon inside them doesn't end the search.
        while (!AtEnd() && !Is(";")) {
            if (Is("{") || Is("(") || Is("[")) {
                if (!SkipGroup())
                    return;
                continue;
            }
            ++position;
        }
        if (AtEnd())
            FailAtEnd();
        else
            ++position;
    }

    // Reads a type name with its "<...>" part, if it has one, and fills in info. On success
    // position is after the type; a name that is neither built in nor declared earlier is an
    // error.
    bool ReadType(TypeInfo& info)
    {
        const Token& token = tokens[position];
        if (token.kind != Token::Identifier)
            return Fail(token, "expected a type");
        ++position;
        if (token.text == "vector" || token.text == "matrix") {
            const bool matrix = token.text == "matrix";
            // Without "<...>", "vector" means float4 and "matrix" means float4x4. With it,
            // "matrix<int, 2, 3>" replaces the base with Int, the rows with 2 and the columns with
            // 3.
            info = NumericOrSampler(matrix ? "float4x4" : "float4");
            if (Is("<")) {
                std::vector<std::string> arguments;
                const std::size_t begin = position;
                if (!SkipGroup())
                    return false;
                // position is already past the ">", so the bound i + 1 leaves the bracket out.
                for (std::size_t i = begin + 1; i + 1 < position; ++i)
                    if (!IsPunct(tokens[i], ","))
                        arguments.push_back(tokens[i].text);
                const std::size_t needed = matrix ? 3 : 2;
                const TypeInfo scalar = arguments.size() == needed ? NumericOrSampler(arguments[0]) : TypeInfo();
                const bool dimensions = arguments.size() == needed && arguments[1].size() == 1
                                        && arguments[1][0] >= '1' && arguments[1][0] <= '4'
                                        && (!matrix || (arguments[2].size() == 1 && arguments[2][0] >= '1'
                                                        && arguments[2][0] <= '4'));
                // The comparison with Uniform::Float rests on the order of the enumerators; moving
                // them changes which element types are accepted.
                if (!scalar.known || scalar.vector || scalar.matrix || scalar.base > Uniform::Float || !dimensions)
                    return Fail(token, "invalid " + token.text + " type");
                info.base = scalar.base;
                if (matrix) {
                    info.rows = static_cast<uint32_t>(arguments[1][0] - '0');
                    info.columns = static_cast<uint32_t>(arguments[2][0] - '0');
                } else {
                    info.columns = static_cast<uint32_t>(arguments[1][0] - '0');
                }
            }
            return true;
        }
        info = NumericOrSampler(token.text);
        if (info.known)
            return true;
        if (IsObjectType(token.text) || objectTypes.count(token.text)) {
            info.known = true;
            info.constant = false;
            // Passes over the element type in forms like "Texture2D<float4>".
            if (Is("<") && !SkipGroup())
                return false;
            return true;
        }
        return Fail(token, "unknown type '" + token.text + "'");
    }

    // Reads one global declaration, either a function or a list of variables. Which one it is
    // shows after the first name, where "(" means a function. In "float4 a, b[2];" the type and
    // modifiers are read once and shared by both names.
    void Declaration()
    {
        bool isStatic = false;
        bool rowMajor = false;
        while (!AtEnd() && tokens[position].kind == Token::Identifier && Modifiers().count(tokens[position].text)) {
            isStatic = isStatic || tokens[position].text == "static";
            // When both orders are given, the last one counts.
            rowMajor = tokens[position].text == "row_major" ? true
                       : tokens[position].text == "column_major" ? false
                                                                 : rowMajor;
            ++position;
        }
        if (AtEnd()) {
            FailAtEnd();
            return;
        }
        TypeInfo type;
        if (!ReadType(type))
            return;
        // Modifiers may also follow the type.
        while (!AtEnd() && tokens[position].kind == Token::Identifier
               && (tokens[position].text == "row_major" || tokens[position].text == "column_major"))
            rowMajor = tokens[position++].text == "row_major";
        while (!diagnostics.Failed()) {
            if (AtEnd()) {
                FailAtEnd();
                return;
            }
            const Token& name = tokens[position];
            if (name.kind != Token::Identifier || Modifiers().count(name.text)) {
                Fail(name, "expected a name");
                return;
            }
            ++position;
            if (Is("(")) {
                FunctionRest(name);
                return;
            }
            Uniform uniform;
            uniform.name = name.text;
            uniform.where = name;
            uniform.base = type.base;
            uniform.rows = type.rows;
            uniform.columns = type.columns;
            uniform.matrix = type.matrix;
            uniform.vector = type.vector;
            uniform.rowMajor = rowMajor;
            if (!VariableRest(uniform))
                return;
            // Static globals belong to the shader itself and can't be set from outside, so they
            // are parsed but not recorded. Object and struct types are left out in the same way.
            if (type.constant && !isStatic)
                program.uniforms.push_back(std::move(uniform));
            if (Is(",")) {
                ++position;
                continue;
            }
            if (Is(";")) {
                ++position;
                return;
            }
            AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected ';'");
            return;
        }
    }

    // Handles what follows a function's name: parameters, an optional semantic, then ";" or a
    // body. Parameters are skipped, so they are not taken for global constants. A prototype is
    // accepted but not recorded.
    void FunctionRest(const Token& name)
    {
        if (!SkipGroup())
            return;
        if (Is(":")) {
            ++position;
            if (AtEnd() || tokens[position].kind != Token::Identifier) {
                AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected a semantic");
                return;
            }
            ++position;
        }
        if (Is(";")) {
            ++position;
            return;
        }
        if (!Is("{")) {
            AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected a function body");
            return;
        }
        Function function;
        function.name = name.text;
        // The range leaves out both braces and its end is exclusive: with "{" at token 10 and "}"
        // at 15 it is 11 to 15. An empty body gives two equal numbers.
        function.bodyBegin = position + 1;
        if (!SkipGroup())
            return;
        function.bodyEnd = position - 1;
        program.functions.push_back(std::move(function));
    }

    // Reads what may follow a variable's name, in this order: array size, semantics and registers,
    // annotation, initializer. It leaves position on the "," or ";" for Declaration to check.
    bool VariableRest(Uniform& uniform)
    {
        if (Is("[")) {
            ++position;
            int64_t size = 0;
            // The size must be a plain number by now. A macro works because it was expanded
            // before, but the name of a constant does not.
            if (AtEnd() || tokens[position].kind != Token::Number || !ParseInteger(tokens[position].text, size)
                || size < 1 || size > kMaxArraySize)
                return AtEnd() ? FailAtEnd() : Fail(tokens[position], "invalid array size");
            uniform.arraySize = static_cast<uint32_t>(size);
            ++position;
            if (!Is("]"))
                return AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected ']'");
            ++position;
        }
        while (Is(":")) {
            ++position;
            if (AtEnd() || tokens[position].kind != Token::Identifier)
                return AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected a register or a semantic");
            if (tokens[position].text == "register") {
                ++position;
                if (!Register(uniform))
                    return false;
            } else {
                ++position;
            }
        }
        // An annotation in angle brackets is skipped and not stored.
        if (Is("<") && !SkipGroup())
            return false;
        if (Is("="))
            return Initializer(uniform);
        return true;
    }

    // Reads "(c3)" into letter 'c' and index 3. The letter is matched in either case and stored in
    // lower case. The index must follow it directly and lie between 0 and 65535.
    bool Register(Uniform& uniform)
    {
        if (!Is("("))
            return AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected '(' after register");
        const Token& open = tokens[position];
        ++position;
        // register(ps, c3) names a profile first.
        if (!AtEnd() && tokens[position].kind == Token::Identifier && position + 1 < tokens.size()
            && IsPunct(tokens[position + 1], ","))
            position += 2;
        if (AtEnd() || tokens[position].kind != Token::Identifier)
            return Fail(open, "invalid register");
        const std::string& text = tokens[position].text;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        int64_t index = -1;
        if ((letter != 'c' && letter != 's' && letter != 'b' && letter != 'i') || text.size() < 2
            || !std::isdigit(static_cast<unsigned char>(text[1])) || !ParseInteger(text.substr(1), index)
            || index < 0 || index > 65535)
            return Fail(tokens[position], "invalid register '" + text + "'");
        uniform.registerLetter = letter;
        uniform.registerIndex = static_cast<uint32_t>(index);
        ++position;
        if (!Is(")"))
            return AtEnd() ? FailAtEnd() : Fail(tokens[position], "expected ')'");
        ++position;
        return true;
    }

    // Numbers of "= 1", "= {1, 2}", "= float4(1, 0, 0, 1)"; anything that is
    // not a number leaves the constant without a default.
    bool Initializer(Uniform& uniform)
    {
        ++position;
        // The number of scalars the constant holds: "float4x4 m[2]" gives 4 * 4 * 2 = 32. An
        // arraySize of 0 means no array and counts as one element.
        const std::size_t capacity = std::size_t(uniform.rows) * uniform.columns
                                     * (uniform.arraySize ? uniform.arraySize : 1);
        bool constant = true;
        bool negative = false;
        int level = 0;
        std::vector<double> values;
        while (!AtEnd()) {
            const Token& token = tokens[position];
            // Only a separator outside brackets ends the value, and it is left for Declaration. In
            // "sampler_state { Filter = LINEAR; }" the inner semicolon is passed over.
            if (level == 0 && (IsPunct(token, ",") || IsPunct(token, ";")))
                break;
            ++position;
            if (IsPunct(token, "(") || IsPunct(token, "{")) {
                ++level;
            } else if (IsPunct(token, ")") || IsPunct(token, "}")) {
                if (--level < 0)
                    return Fail(token, "unmatched '" + token.text + "'");
            } else if (IsPunct(token, "-")) {
                negative = !negative;
                // Skips the reset at the end of the loop, so the sign reaches the next token.
                continue;
            } else if (token.kind == Token::Number) {
                char* end = nullptr;
                std::string digits = token.text;
                // Suffix letters go first, because strtod would stop at them and the check for a
                // fully read number would refuse "1.0f".
                while (!digits.empty() && std::strchr("fFhHlLuU", digits.back()))
                    digits.pop_back();
                const double value = std::strtod(digits.c_str(), &end);
                if (digits.empty() || !end || *end != '\0')
                    return Fail(token, "invalid number '" + token.text + "'");
                values.push_back(negative ? -value : value);
                // Checked after each value, so a long list can't grow the vector past the
                // constant's size by more than one.
                if (values.size() > capacity)
                    return Fail(token, "too many initializer values for '" + uniform.name + "'");
            } else if (token.kind == Token::Identifier && (token.text == "true" || token.text == "false")) {
                values.push_back(token.text == "true" ? 1.0 : 0.0);
                if (values.size() > capacity)
                    return Fail(token, "too many initializer values for '" + uniform.name + "'");
            } else if (token.kind == Token::Identifier && !NumericOrSampler(token.text).known) {
                constant = false;
            }
            negative = false;
        }
        if (AtEnd())
            return FailAtEnd();
        if (level != 0)
            return Fail(tokens[position], "unbalanced initializer");
        if (constant && !values.empty()) {
            // Absent values become 0: "float4 v = {1, 2}" is stored as 1, 2, 0, 0. A constant with
            // hasDefault therefore has a value for each scalar.
            values.resize(capacity, 0.0);
            uniform.defaults = std::move(values);
            uniform.hasDefault = true;
        }
        return true;
    }

    const std::vector<Token>& tokens;
    Program& program;
    Diagnostics& diagnostics;
    std::size_t position = 0;
    // Struct and typedef names seen so far; ReadType accepts them as types without a table
    // constant.
    std::set<std::string> objectTypes;
    const Token empty;
};

} // namespace

// Entry to parsing. Adds to program and returns false if diagnostics holds an error; what was read
// before the error stays in program.
bool ParseDeclarations(const std::vector<Token>& tokens, Program& program, Diagnostics& diagnostics)
{
    DeclarationParser parser(tokens, program, diagnostics);
    return parser.Run();
}

// Follows names from the entry function through the bodies it mentions and returns the matching
// constants in order of declaration. The test is by name alone, so a local variable named like a
// constant counts as a use. An entry with no body gives an empty list. The pointers point into
// program.uniforms and hold while that vector is unchanged.
std::vector<const Uniform*> FindUsedUniforms(const Program& program, const std::vector<Token>& tokens,
                                             const std::string& entry)
{
    std::set<std::string> names;
    std::set<std::string> visited;
    std::vector<std::string> queue{entry};
    while (!queue.empty()) {
        const std::string name = queue.back();
        queue.pop_back();
        // Each name is followed once, so functions that call each other, directly or in a ring,
        // don't loop for ever.
        if (!visited.insert(name).second)
            continue;
        // The search goes on after a match, so overloads with the same name are all followed.
        for (const Function& function : program.functions) {
            if (function.name != name)
                continue;
            for (std::size_t i = function.bodyBegin; i < function.bodyEnd && i < tokens.size(); ++i)
                if (tokens[i].kind == Token::Identifier) {
                    names.insert(tokens[i].text);
                    // Every identifier is queued, not just calls; a name that is no function
                    // matches nothing and drops out on its turn.
                    queue.push_back(tokens[i].text);
                }
        }
    }
    std::vector<const Uniform*> used;
    for (const Uniform& uniform : program.uniforms)
        if (names.count(uniform.name))
            used.push_back(&uniform);
    return used;
}

} // namespace Hlsl
} // namespace D3D9
