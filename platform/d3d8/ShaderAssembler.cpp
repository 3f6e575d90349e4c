// D3DXAssembleShader: vs.1.0 and vs.1.1 assembly text to the function tokens CreateVertexShader takes.

#include "d3dx8.h"

#include "D3D8Log.h"
#include "ShaderTranslator.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Pairs an instruction's name with its opcode and the number of source operands Assemble reads
// after the destination.
struct SMnemonic
{
    const char* name;
    DWORD opcode;
    // -1 means no operands at all; 0 would still make Assemble ask for a destination.
    int sources;
};

// Names are in lower case because CLine::Word lowers the text before Assemble compares them. An
// entry added here also needs one in the translator's opcode table, or the final check in Assemble
// rejects the tokens.
const SMnemonic kMnemonics[] = {
    {"nop", D3DSIO_NOP, -1},  {"mov", D3DSIO_MOV, 1},   {"add", D3DSIO_ADD, 2},   {"sub", D3DSIO_SUB, 2},
    {"mad", D3DSIO_MAD, 3},   {"mul", D3DSIO_MUL, 2},   {"rcp", D3DSIO_RCP, 1},   {"rsq", D3DSIO_RSQ, 1},
    {"dp3", D3DSIO_DP3, 2},   {"dp4", D3DSIO_DP4, 2},   {"min", D3DSIO_MIN, 2},   {"max", D3DSIO_MAX, 2},
    {"slt", D3DSIO_SLT, 2},   {"sge", D3DSIO_SGE, 2},   {"exp", D3DSIO_EXP, 1},   {"log", D3DSIO_LOG, 1},
    {"lit", D3DSIO_LIT, 1},   {"dst", D3DSIO_DST, 2},   {"frc", D3DSIO_FRC, 1},   {"m4x4", D3DSIO_M4x4, 2},
    {"m4x3", D3DSIO_M4x3, 2}, {"m3x4", D3DSIO_M3x4, 2}, {"m3x3", D3DSIO_M3x3, 2}, {"m3x2", D3DSIO_M3x2, 2},
    {"expp", D3DSIO_EXPP, 1}, {"logp", D3DSIO_LOGP, 1},
};

// Bit 31 marks a parameter token; the translator tells operands from instructions by it. For c5
// the type 2 and the number 5 give 0x80000000 | 0x20000000 | 5 = 0xA0000005. Mask, swizzle and
// sign bits are added by the callers.
DWORD Parameter(DWORD type, DWORD reg)
{
    return 0x80000000u | (type << D3DSP_REGTYPE_SHIFT) | reg;
}

// One line of text, read left to right.
class CLine
{
public:
    explicit CLine(std::string text) : m_text(std::move(text)) {}

    void SkipBlanks()
    {
        // isspace needs a non-negative value, hence the cast. The carriage return of a CRLF line
        // counts as a blank, so it does not show up as leftover text.
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_at >= m_text.size();
    }
    // Consumes c only on a match, so a caller can probe for an optional '-', '[' or '+' and carry
    // on when it is absent.
    bool Take(char c)
    {
        SkipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c)
        {
            ++m_at;
            return true;
        }
        return false;
    }
    // Letters, digits, '_' and '.', lower-cased.
    std::string Word()
    {
        SkipBlanks();
        std::string word;
        // Since '.' belongs to a word, vs.1.1, r0.xyz and a0.x arrive whole, while '[', ',' and
        // '+' end it. An empty result means no such character came next, and the callers' name
        // lookups then fail.
        while (m_at < m_text.size())
        {
            const unsigned char c = static_cast<unsigned char>(m_text[m_at]);
            if (!std::isalnum(c) && c != '_' && c != '.')
                break;
            word += static_cast<char>(std::tolower(c));
            ++m_at;
        }
        return word;
    }
    // Reads an unsigned decimal; false when no digit comes next or the value passes 0xFFFF.
    // Testing after each digit keeps the multiplication from wrapping: at most 65535 enters it,
    // which gives 655359 at the most.
    bool Number(DWORD& value)
    {
        SkipBlanks();
        if (m_at >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[m_at])))
            return false;
        value = 0;
        while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
        {
            value = value * 10 + static_cast<DWORD>(m_text[m_at] - '0');
            if (value > 0xFFFF)
                return false;
            ++m_at;
        }
        return true;
    }

private:
    std::string m_text;
    size_t m_at = 0;
};

// A register name with its number: "r3" gives type r and 3; false when the digits are missing.
bool SplitRegister(const std::string& word, std::string& kind, DWORD& number)
{
    // Walks back over the trailing digits: "od1" splits at 2 into "od" and 1. Requiring one to
    // three digits keeps stoul from throwing on empty or overflowing text.
    size_t digits = word.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(word[digits - 1])))
        --digits;
    if (digits == word.size() || word.size() - digits > 3)
        return false;
    kind = word.substr(0, digits);
    number = static_cast<DWORD>(std::stoul(word.substr(digits)));
    return true;
}

// ".xyzw" selectors; fewer than four repeat the last one.
bool Swizzle(const std::string& text, DWORD& bits)
{
    if (text.empty() || text.size() > 4)
        return false;
    BYTE select[4];
    for (size_t i = 0; i < 4; ++i)
    {
        // Past the end the index stays on the last selector, so "xy" reads x, y, y, y.
        const char c = text[std::min(i, text.size() - 1)];
        const char* at = std::strchr("xyzw", c);
        // strchr also finds the terminating zero, so without the !c test a null character would
        // pass as selector 4.
        if (!at || !c)
            return false;
        select[i] = static_cast<BYTE>(at - "xyzw");
    }
    bits = 0;
    // Two bits per component, x lowest: selectors 0, 1, 1, 1 give 0x54 before the shift.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<DWORD>(select[i]) << (D3DVS_SWIZZLE_SHIFT + 2 * i);
    return true;
}

// ".x", ".xz", ... in xyzw order.
bool WriteMask(const std::string& text, DWORD& bits)
{
    bits = 0;
    // Position of the previous component. Each one must lie beyond it, so a repeat such as "xx"
    // and a reversed pair such as "zx" both fail, while "xz" sets bits 0 and 2 of the mask field.
    int last = -1;
    for (char c : text)
    {
        const char* at = std::strchr("xyzw", c);
        if (!at || !c || at - "xyzw" <= last)
            return false;
        last = static_cast<int>(at - "xyzw");
        bits |= D3DSP_WRITEMASK_0 << last;
    }
    // A dot with nothing behind it, as in "r0.", leaves no bits and is refused.
    return bits != 0;
}

// Splits one word such as "r0.xyz" at the dot and builds the token from register and write mask;
// without a dot all four components are written. Register ranges are left to the translator's
// check at the end of Assemble, which also refuses a0 with any mask but x. On failure why is
// filled and token stays as it was.
bool Destination(CLine& line, DWORD& token, std::string& why)
{
    const std::string word = line.Word();
    const size_t dot = word.find('.');
    const std::string name = word.substr(0, dot);
    DWORD mask = D3DSP_WRITEMASK_ALL;
    if (dot != std::string::npos && !WriteMask(word.substr(dot + 1), mask))
    {
        why = "bad write mask in \"" + word + "\"";
        return false;
    }
    if (name == "opos" || name == "ofog" || name == "opts")
    {
        token = Parameter(D3DSPR_RASTOUT, name == "opos"   ? D3DSRO_POSITION
                                          : name == "ofog" ? D3DSRO_FOG
                                                           : D3DSRO_POINT_SIZE);
    }
    else
    {
        std::string kind;
        DWORD number = 0;
        if (!SplitRegister(name, kind, number))
        {
            why = "no destination register in \"" + word + "\"";
            return false;
        }
        if (kind == "r")
            token = Parameter(D3DSPR_TEMP, number);
        else if (kind == "od")
            token = Parameter(D3DSPR_ATTROUT, number);
        else if (kind == "ot")
            token = Parameter(D3DSPR_TEXCRDOUT, number);
        else if (kind == "a" && number == 0)
            token = Parameter(D3DSPR_ADDR, 0);
        else
        {
            why = "\"" + word + "\" is not a destination register";
            return false;
        }
    }
    token |= mask;
    return true;
}

// "c[a0.x]", "c[a0.x + n]", "c[n + a0.x]" or "c[n]"; the opening bracket is read already.
bool ConstantIndex(CLine& line, DWORD& token, std::string& why)
{
    // Both orders end in the same token: offset holds the number, or 0 when a0.x stands alone, and
    // relative says whether the address register is added. "c[a0.x + 5]" and "c[5 + a0.x]" each
    // give constant 5 with the relative flag.
    DWORD offset = 0;
    bool relative = false;
    if (line.Number(offset))
    {
        if (line.Take('+'))
        {
            if (line.Word() != "a0.x")
            {
                why = "relative addressing goes through a0.x";
                return false;
            }
            relative = true;
        }
    }
    else
    {
        if (line.Word() != "a0.x")
        {
            why = "constant index is a number or a0.x";
            return false;
        }
        relative = true;
        if (line.Take('+') && !line.Number(offset))
        {
            why = "no offset after '+'";
            return false;
        }
    }
    if (!line.Take(']'))
    {
        why = "missing ']'";
        return false;
    }
    token = Parameter(D3DSPR_CONST, offset) | (relative ? D3DVS_ADDRMODE_RELATIVE : 0);
    return true;
}

// Reads an optional minus, a register and an optional swizzle into one source token. Output
// registers and a0 are refused as operands; a0.x is accepted only inside the brackets of a
// constant.
bool Source(CLine& line, DWORD& token, std::string& why)
{
    const bool negate = line.Take('-');
    std::string word = line.Word();
    // Word stops at '[', so "c[a0.x].x" first yields "c" alone, whereas "c5.x" comes whole. After
    // the bracket the word is rebuilt as "c.x", which lets both forms share the swizzle code
    // below.
    if (word == "c" && line.Take('['))
    {
        if (!ConstantIndex(line, token, why))
            return false;
        // A swizzle may follow the bracket.
        if (line.Take('.'))
            word = "c." + line.Word();
    }
    else
    {
        std::string kind;
        DWORD number = 0;
        const std::string name = word.substr(0, word.find('.'));
        if (!SplitRegister(name, kind, number) || (kind != "r" && kind != "v" && kind != "c"))
        {
            why = "\"" + word + "\" is not a source register";
            return false;
        }
        token = Parameter(kind == "r" ? D3DSPR_TEMP : kind == "v" ? D3DSPR_INPUT : D3DSPR_CONST, number);
    }
    // The identity has to be set explicitly: zero bits in the swizzle field would select x four
    // times.
    DWORD swizzle = D3DVS_NOSWIZZLE;
    const size_t dot = word.find('.');
    if (dot != std::string::npos && !Swizzle(word.substr(dot + 1), swizzle))
    {
        why = "bad swizzle in \"" + word + "\"";
        return false;
    }
    token |= swizzle | (negate ? D3DSPSM_NEG : 0);
    return true;
}

// Goes through the text line by line, one instruction to a line, and collects at most one message
// per line, so a single call reports faults across the whole text. The first line that is not
// blank must be the version. On failure tokens may hold part of a program and must not be used.
bool Assemble(const char* text, UINT length, std::vector<DWORD>& tokens, std::string& errors)
{
    bool versioned = false;
    UINT lineStart = 0;
    int lineNumber = 0;
    while (lineStart < length)
    {
        UINT lineEnd = lineStart;
        // The scan also stops at length, so the last line needs no newline and the text no
        // terminating zero.
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        ++lineNumber;
        std::string content(text + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // Comments run from ';' or "//" to the end of the line.
        const size_t comment = std::min(content.find(';'), content.find("//"));
        // npos is the largest size_t, so the minimum is the earlier of the two markers and npos
        // only when neither occurs.
        if (comment != std::string::npos)
            content.resize(comment);
        CLine line(content);
        if (line.AtEnd())
            continue;
        std::string why;
        const std::string word = line.Word();
        if (!versioned)
        {
            // Until a version is found, each line that holds text is reported.
            if (word == "vs.1.0" || word == "vs.1.1")
            {
                tokens.push_back(D3DVS_VERSION(1, word == "vs.1.1" ? 1 : 0));
                versioned = true;
                if (line.AtEnd())
                    continue;
                why = "text after the version";
            }
            else
            {
                why = "the text does not start with vs.1.0 or vs.1.1";
            }
        }
        else
        {
            const SMnemonic* found = nullptr;
            for (const SMnemonic& m : kMnemonics)
                if (word == m.name)
                    found = &m;
            if (!found)
            {
                why = word == "def" ? "def is not offered: constants are set with SetVertexShaderConstant"
                                    : "\"" + word + "\" is not a vs.1.1 instruction";
            }
            else
            {
                // Built apart from tokens and appended only when the entire line is good, so a
                // faulty line leaves no partial instruction behind.
                std::vector<DWORD> instruction = {found->opcode};
                bool good = true;
                if (found->sources >= 0)
                {
                    DWORD token = 0;
                    good = Destination(line, token, why);
                    instruction.push_back(token);
                    // Stops at the first failure, which keeps the first reason in why. For "mad
                    // r0, r1, r2, c3" it runs three times and leaves four parameters behind the
                    // opcode.
                    for (int i = 0; good && i < found->sources; ++i)
                    {
                        good = line.Take(',');
                        if (!good)
                            why = "missing ','";
                        else
                            good = Source(line, token, why);
                        instruction.push_back(token);
                    }
                }
                // Catches an operand too many, including one after nop, which reads none.
                if (good && !line.AtEnd())
                {
                    good = false;
                    why = "text after the last operand";
                }
                if (good)
                    tokens.insert(tokens.end(), instruction.begin(), instruction.end());
            }
        }
        // Each failing path above sets why, so it alone decides whether the line adds a message.
        if (!why.empty())
            errors += "line " + std::to_string(lineNumber) + ": " + why + "\n";
    }
    // Applies to text of nothing but blanks and comments; other text without a version has already
    // left a message.
    if (!versioned && errors.empty())
        errors = "no vs.1.0 or vs.1.1 version\n";
    // The translator reads until this token, so it has to be in place before the check below.
    tokens.push_back(D3DVS_END());
    // What the text cannot show by itself (register ranges, a position written) CreateVertexShader checks.
    SShaderTranslation checked;
    std::string why;
    // Runs only when no line failed, and the translation is thrown away. Colour inputs are passed
    // as 0 because they only reorder selectors and cannot change the verdict. A message from here
    // carries no line number.
    if (errors.empty() && !NShaderTranslator::Translate(tokens.data(), 0, checked, why))
        errors = why + "\n";
    return errors.empty();
}

// The copy is skipped when the creation fails or there are no bytes, and the result of the
// creation is passed on.
HRESULT BufferOf(const void* data, size_t bytes, ID3DXBuffer** buffer)
{
    const HRESULT made = D3DXCreateBuffer(static_cast<DWORD>(bytes), buffer);
    if (SUCCEEDED(made) && bytes)
        std::memcpy((*buffer)->GetBufferPointer(), data, bytes);
    return made;
}
} // namespace

// Hands the text to Assemble and returns either the tokens in shader or the messages in errors,
// never both. constants and errors may be null; source and shader may not.
HRESULT D3DXAssembleShader(const void* source, UINT length, DWORD flags, ID3DXBuffer** constants, ID3DXBuffer** shader,
                           ID3DXBuffer** errors)
{
    const char* call = "D3DXAssembleShader";
    // The optional outputs are cleared before the first check, so they hold no stale pointer after
    // an early return.
    if (constants)
        *constants = nullptr;
    if (errors)
        *errors = nullptr;
    if (!shader || !source)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no text or no output");
    *shader = nullptr;
    if (flags != 0)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "assembler flags are not offered");
    std::vector<DWORD> tokens;
    std::string messages;
    if (!Assemble(static_cast<const char*>(source), length, tokens, messages))
    {
        // The extra byte takes in the terminating zero, so the buffer reads as a C string. Whether
        // this copy succeeds does not alter the returned code.
        if (errors)
            BufferOf(messages.c_str(), messages.size() + 1, errors);
        return ND3D8Log::Fail(D3DXERR_INVALIDDATA, call, messages);
    }
    // Constants come only from def, which is not offered: *constants stays null.
    return BufferOf(tokens.data(), tokens.size() * sizeof(DWORD), shader);
}
