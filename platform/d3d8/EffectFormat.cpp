// The reader of the layer's effect format; EffectFormat.md describes it.

#include "EffectData.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// One row of the tables below. Names are compared exactly, so "zbias" does not match "ZBIAS".
struct SName
{
    const char* name;
    DWORD value;
};

// Stringizes the name and pastes it onto the enumerator's prefix, so an effect spells a state as
// the Direct3D header does without D3DRS_: ZBIAS gives {"ZBIAS", D3DRS_ZBIAS}. A new state needs
// just one more row.
#define VENDRAL_RS(n)                                                                                                  \
    {                                                                                                                  \
#n, D3DRS_##n                                                                                                  \
    }
const SName kEffectRenderStates[] = {
    VENDRAL_RS(ZENABLE),
    VENDRAL_RS(FILLMODE),
    VENDRAL_RS(SHADEMODE),
    VENDRAL_RS(LINEPATTERN),
    VENDRAL_RS(ZWRITEENABLE),
    VENDRAL_RS(ALPHATESTENABLE),
    VENDRAL_RS(LASTPIXEL),
    VENDRAL_RS(SRCBLEND),
    VENDRAL_RS(DESTBLEND),
    VENDRAL_RS(CULLMODE),
    VENDRAL_RS(ZFUNC),
    VENDRAL_RS(ALPHAREF),
    VENDRAL_RS(ALPHAFUNC),
    VENDRAL_RS(DITHERENABLE),
    VENDRAL_RS(ALPHABLENDENABLE),
    VENDRAL_RS(FOGENABLE),
    VENDRAL_RS(SPECULARENABLE),
    VENDRAL_RS(FOGCOLOR),
    VENDRAL_RS(FOGTABLEMODE),
    VENDRAL_RS(FOGSTART),
    VENDRAL_RS(FOGEND),
    VENDRAL_RS(FOGDENSITY),
    VENDRAL_RS(EDGEANTIALIAS),
    VENDRAL_RS(ZBIAS),
    VENDRAL_RS(RANGEFOGENABLE),
    VENDRAL_RS(STENCILENABLE),
    VENDRAL_RS(STENCILFAIL),
    VENDRAL_RS(STENCILZFAIL),
    VENDRAL_RS(STENCILPASS),
    VENDRAL_RS(STENCILFUNC),
    VENDRAL_RS(STENCILREF),
    VENDRAL_RS(STENCILMASK),
    VENDRAL_RS(STENCILWRITEMASK),
    VENDRAL_RS(TEXTUREFACTOR),
    VENDRAL_RS(WRAP0),
    VENDRAL_RS(WRAP1),
    VENDRAL_RS(WRAP2),
    VENDRAL_RS(WRAP3),
    VENDRAL_RS(WRAP4),
    VENDRAL_RS(WRAP5),
    VENDRAL_RS(WRAP6),
    VENDRAL_RS(WRAP7),
    VENDRAL_RS(CLIPPING),
    VENDRAL_RS(LIGHTING),
    VENDRAL_RS(AMBIENT),
    VENDRAL_RS(FOGVERTEXMODE),
    VENDRAL_RS(COLORVERTEX),
    VENDRAL_RS(LOCALVIEWER),
    VENDRAL_RS(NORMALIZENORMALS),
    VENDRAL_RS(DIFFUSEMATERIALSOURCE),
    VENDRAL_RS(SPECULARMATERIALSOURCE),
    VENDRAL_RS(AMBIENTMATERIALSOURCE),
    VENDRAL_RS(EMISSIVEMATERIALSOURCE),
    VENDRAL_RS(VERTEXBLEND),
    VENDRAL_RS(CLIPPLANEENABLE),
    VENDRAL_RS(SOFTWAREVERTEXPROCESSING),
    VENDRAL_RS(POINTSIZE),
    VENDRAL_RS(POINTSIZE_MIN),
    VENDRAL_RS(POINTSPRITEENABLE),
    VENDRAL_RS(POINTSCALEENABLE),
    VENDRAL_RS(POINTSCALE_A),
    VENDRAL_RS(POINTSCALE_B),
    VENDRAL_RS(POINTSCALE_C),
    VENDRAL_RS(POINTSIZE_MAX),
    VENDRAL_RS(COLORWRITEENABLE),
    VENDRAL_RS(BLENDOP),
};
#undef VENDRAL_RS

#define VENDRAL_TSS(n)                                                                                                 \
    {                                                                                                                  \
#n, D3DTSS_##n                                                                                                 \
    }
// Texture-stage states a pass may name after "stage" and the stage number; Entry refuses a name
// that has no row here.
const SName kStageStates[] = {
    VENDRAL_TSS(COLOROP),
    VENDRAL_TSS(COLORARG1),
    VENDRAL_TSS(COLORARG2),
    VENDRAL_TSS(ALPHAOP),
    VENDRAL_TSS(ALPHAARG1),
    VENDRAL_TSS(ALPHAARG2),
    VENDRAL_TSS(BUMPENVMAT00),
    VENDRAL_TSS(BUMPENVMAT01),
    VENDRAL_TSS(BUMPENVMAT10),
    VENDRAL_TSS(BUMPENVMAT11),
    VENDRAL_TSS(TEXCOORDINDEX),
    VENDRAL_TSS(ADDRESSU),
    VENDRAL_TSS(ADDRESSV),
    VENDRAL_TSS(BORDERCOLOR),
    VENDRAL_TSS(MAGFILTER),
    VENDRAL_TSS(MINFILTER),
    VENDRAL_TSS(MIPFILTER),
    VENDRAL_TSS(MIPMAPLODBIAS),
    VENDRAL_TSS(MAXMIPLEVEL),
    VENDRAL_TSS(MAXANISOTROPY),
    VENDRAL_TSS(BUMPENVLSCALE),
    VENDRAL_TSS(BUMPENVLOFFSET),
    VENDRAL_TSS(TEXTURETRANSFORMFLAGS),
    VENDRAL_TSS(ADDRESSW),
    VENDRAL_TSS(COLORARG0),
    VENDRAL_TSS(ALPHAARG0),
    VENDRAL_TSS(RESULTARG),
};
#undef VENDRAL_TSS

// WORLD is the first world matrix. The further matrices of vertex blending have no row, so a pass
// cannot set them.
const SName kTransforms[] = {
    {"WORLD", D3DTS_WORLD},       {"VIEW", D3DTS_VIEW},         {"PROJECTION", D3DTS_PROJECTION},
    {"TEXTURE0", D3DTS_TEXTURE0}, {"TEXTURE1", D3DTS_TEXTURE1}, {"TEXTURE2", D3DTS_TEXTURE2},
    {"TEXTURE3", D3DTS_TEXTURE3}, {"TEXTURE4", D3DTS_TEXTURE4}, {"TEXTURE5", D3DTS_TEXTURE5},
    {"TEXTURE6", D3DTS_TEXTURE6}, {"TEXTURE7", D3DTS_TEXTURE7},
};

// Taking the array by reference lets the compiler deduce its length, so the tables need no end
// marker. On a miss `value` keeps what it had.
template <size_t N> bool Lookup(const SName (&table)[N], const std::string& name, DWORD& value)
{
    for (const SName& entry : table)
        if (name == entry.name)
        {
            value = entry.value;
            return true;
        }
    return false;
}

// Copies the bit pattern instead of converting the number, because float states travel through
// DWORD parameters in Direct3D 8: 1.0f becomes 0x3F800000, not 1.
DWORD EffectBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Names are one to four characters that begin with a letter or '_'; the first goes to the lowest byte.
bool FourCC(const std::string& token, DWORD& code)
{
    // The first character keeps names and numbers apart: no number starts with a letter or '_', so
    // StateValue can try a token as a parameter first. The cast matters because isalpha is
    // undefined for negative char values.
    if (token.empty() || token.size() > 4 || !(std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_'))
        return false;
    code = 0;
    // Shorter names leave the upper bytes zero: "A" is 0x41, and "Tex0" is 0x30786554, with 'T'
    // (0x54) lowest.
    for (size_t i = 0; i < token.size(); ++i)
        code |= static_cast<DWORD>(static_cast<unsigned char>(token[i])) << (8 * i);
    return true;
}

// Accepts a token only if strtof consumes all of it and the result is finite, so "1.5x", "inf" and
// the overflowing "1e99" are refused. `value` may have been overwritten even when this returns
// false.
bool Float(const std::string& token, float& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return end == token.c_str() + token.size() && std::isfinite(value);
}

// A state value: a float when it has a '.' or an exponent (stored as its bits), else a decimal or 0x
// hexadecimal 32-bit integer.
bool Constant(const std::string& token, DWORD& value)
{
    // The 0x test comes with the search for 'e' because E is also a hexadecimal digit: 0x1E must
    // stay the integer 30, while 1E1 is the float 10, stored as 0x41200000.
    if (token.find_first_of(".eE") != std::string::npos && token.rfind("0x", 0) != 0)
    {
        float f = 0.0f;
        if (!Float(token, f))
            return false;
        value = EffectBits(f);
        return true;
    }
    const bool hex = token.rfind("0x", 0) == 0 || token.rfind("0X", 0) == 0;
    const std::string digits = hex ? token.substr(2) : token;
    // Eight hexadecimal digits fill 32 bits, and ten decimal digits stay far below the 64-bit
    // limit, so the sum below cannot wrap. Leading zeros count towards the length.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return false;
    unsigned long long parsed = 0;
    for (char c : digits)
    {
        // A sign is not a digit, so "-1" is refused here, while "-1.0" has already gone the float
        // way.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0)
            return false;
        parsed = parsed * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    }
    // Ten decimal digits can still exceed 32 bits: 4294967295 passes and 4294967296 does not.
    if (parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(parsed);
    return true;
}

// Builds the effect line by line. The current position is the last technique and its last pass, so
// the order of lines carries the nesting. Parameter names are turned into indices at once, which
// means a parameter must be declared above the lines that use it.
class CReader
{
public:
    explicit CReader(SEffectData& effect) : m_effect(effect) {}
    // One line split into tokens; false with the reason.
    bool Line(const std::vector<std::string>& tokens, std::string& why);
    bool Finish(std::string& why);

private:
    bool Parameter(const std::vector<std::string>& tokens, std::string& why);
    bool Entry(const std::vector<std::string>& tokens, std::string& why);
    int FindParameter(const std::string& token) const;
    // A state value from a constant or a float or vector parameter.
    bool StateValue(const std::string& token, SEffectEntry& entry, std::string& why) const;

    // Not owned; it refers to the caller's effect, which has to outlive the reader.
    SEffectData& m_effect;
    // False until the header line has been accepted; no other line is read before that.
    bool m_header = false;
};

// Returns an index into the effect's parameters. An illegal name and an undeclared one both give
// -1, so callers cannot tell them apart and report their own reason. Indices stay valid because
// parameters are only ever appended.
int CReader::FindParameter(const std::string& token) const
{
    DWORD name = 0;
    if (!FourCC(token, name))
        return -1;
    for (size_t i = 0; i < m_effect.parameters.size(); ++i)
        if (m_effect.parameters[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Works on a local parameter and appends it after the last check, so a refused line adds nothing
// to the effect.
bool CReader::Parameter(const std::vector<std::string>& tokens, std::string& why)
{
    SEffectParameter parameter;
    if (tokens.size() < 3 || !FourCC(tokens[1], parameter.name))
    {
        why = "a parameter needs a name of one to four characters and a type";
        return false;
    }
    if (FindParameter(tokens[1]) >= 0)
    {
        why = "parameter " + tokens[1] + " is declared twice";
        return false;
    }
    // Stays 0 for a texture, which therefore accepts no initial value at all.
    size_t values = 0;
    const std::string& type = tokens[2];
    if (type == "float")
        parameter.type = EEffectParameterType::Float, values = 1;
    else if (type == "vector")
        parameter.type = EEffectParameterType::Vector, values = 4;
    else if (type == "matrix")
    {
        parameter.type = EEffectParameterType::Matrix, values = 16;
        // Steps of five hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix stored row by
        // row. Initial values, when given, overwrite all sixteen.
        for (int i = 0; i < 4; ++i)
            parameter.value[i * 5] = 1.0f;
    }
    else if (type == "texture")
        parameter.type = EEffectParameterType::Texture;
    else
    {
        why = "parameter type is float, vector, matrix or texture";
        return false;
    }
    // The initial value is optional: zero, or the identity for a matrix.
    if (tokens.size() != 3 && tokens.size() != 3 + values)
    {
        why = "parameter " + tokens[1] + " needs " + std::to_string(values) + " initial values or none";
        return false;
    }
    // The size check above bounds the index: a matrix has at most 19 tokens, so i - 3 ends at 15,
    // the last element of `value`.
    for (size_t i = 3; i < tokens.size(); ++i)
        if (!Float(tokens[i], parameter.value[i - 3]))
        {
            why = "\"" + tokens[i] + "\" is not a number";
            return false;
        }
    m_effect.parameters.push_back(parameter);
    return true;
}

// Sets either entry.parameter or entry.value. For a plain number the parameter stays -1, which is
// how an entry marks a fixed value.
bool CReader::StateValue(const std::string& token, SEffectEntry& entry, std::string& why) const
{
    const int parameter = FindParameter(token);
    if (parameter >= 0)
    {
        const EEffectParameterType type = m_effect.parameters[parameter].type;
        if (type != EEffectParameterType::Float && type != EEffectParameterType::Vector)
        {
            why = "a state takes a float or vector parameter";
            return false;
        }
        entry.parameter = parameter;
        return true;
    }
    if (!Constant(token, entry.value))
    {
        why = "\"" + token + "\" is neither a parameter nor a number";
        return false;
    }
    return true;
}

// Fills a local entry and appends it to the current pass once everything has been checked. The
// token count is part of each condition, so a known keyword with too few or too many values ends
// in the last branch. `tokens` must not be empty.
bool CReader::Entry(const std::vector<std::string>& tokens, std::string& why)
{
    if (m_effect.techniques.empty() || m_effect.techniques.back().passes.empty())
    {
        why = "\"" + tokens[0] + "\" before any pass";
        return false;
    }
    SEffectEntry entry;
    const std::string& kind = tokens[0];
    // Shared by "stage" and "texture": 31 is accepted and 32 is not. A number written as 1.0 turns
    // into 0x3F800000 and fails the same range check.
    auto stage = [&](const std::string& token)
    {
        DWORD number = 0;
        if (!Constant(token, number) || number > NEffectFormat::kMaxStageNumber)
        {
            why = "stage number out of range";
            return false;
        }
        entry.stage = number;
        return true;
    };
    if (kind == "render" && tokens.size() == 3)
    {
        entry.kind = EEffectEntryKind::RenderState;
        if (!Lookup(kEffectRenderStates, tokens[1], entry.state))
        {
            why = "no render state " + tokens[1];
            return false;
        }
        if (!StateValue(tokens[2], entry, why))
            return false;
    }
    else if (kind == "stage" && tokens.size() == 4)
    {
        entry.kind = EEffectEntryKind::StageState;
        if (!stage(tokens[1]))
            return false;
        if (!Lookup(kStageStates, tokens[2], entry.state))
        {
            why = "no texture-stage state " + tokens[2];
            return false;
        }
        if (!StateValue(tokens[3], entry, why))
            return false;
    }
    else if (kind == "texture" && tokens.size() == 3)
    {
        entry.kind = EEffectEntryKind::Texture;
        if (!stage(tokens[1]))
            return false;
        // "none" leaves the parameter at -1. The word is tested before the lookup, so a texture
        // parameter of that name cannot be reached from here.
        if (tokens[2] != "none")
        {
            entry.parameter = FindParameter(tokens[2]);
            if (entry.parameter < 0 || m_effect.parameters[entry.parameter].type != EEffectParameterType::Texture)
            {
                why = "a stage texture is a texture parameter or none";
                return false;
            }
        }
    }
    else if (kind == "transform" && tokens.size() == 3)
    {
        entry.kind = EEffectEntryKind::Transform;
        // May be -1 at this point; the check below tests that before it indexes, and an unknown
        // transform name is reported first.
        entry.parameter = FindParameter(tokens[2]);
        if (!Lookup(kTransforms, tokens[1], entry.state))
        {
            why = "no transform " + tokens[1];
            return false;
        }
        if (entry.parameter < 0 || m_effect.parameters[entry.parameter].type != EEffectParameterType::Matrix)
        {
            why = "a transform takes a matrix parameter";
            return false;
        }
    }
    else if (kind == "constant" && (tokens.size() == 3 || tokens.size() == 6))
    {
        entry.kind = EEffectEntryKind::Constant;
        // How many registers the entry fills: four for a matrix parameter, one for a vector or
        // four literal numbers.
        DWORD registers = 1;
        if (!Constant(tokens[1], entry.state))
        {
            why = "constant register is a number";
            return false;
        }
        if (tokens.size() == 3)
        {
            entry.parameter = FindParameter(tokens[2]);
            // A missing parameter is given the Texture type, so the one test below refuses it
            // together with the wrong types.
            const EEffectParameterType type =
                entry.parameter >= 0 ? m_effect.parameters[entry.parameter].type : EEffectParameterType::Texture;
            if (type != EEffectParameterType::Vector && type != EEffectParameterType::Matrix)
            {
                why = "constants come from a vector or matrix parameter or four numbers";
                return false;
            }
            registers = type == EEffectParameterType::Matrix ? 4 : 1;
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                if (!Float(tokens[2 + i], entry.constant[i]))
                {
                    why = "\"" + tokens[2 + i] + "\" is not a number";
                    return false;
                }
        }
        // Subtracting on the constant side avoids the wrap that entry.state + registers would have
        // near 0xFFFFFFFF. A matrix may start at c92 at the latest, filling c92 to c95; a single
        // vector may go to c95.
        if (entry.state > 96 - registers)
        {
            why = "constant registers past c95";
            return false;
        }
    }
    else
    {
        why = "\"" + kind + "\" with the wrong number of values, or not known";
        return false;
    }
    m_effect.techniques.back().passes.back().entries.push_back(entry);
    return true;
}

// Takes the header first and then dispatches on the first word. Parse never passes an empty line,
// which is what makes tokens[0] valid here and in Entry.
bool CReader::Line(const std::vector<std::string>& tokens, std::string& why)
{
    if (!m_header)
    {
        if (tokens.size() != 2 || tokens[0] != "vendral-effect" || tokens[1] != "1")
        {
            why = "the body does not start with \"vendral-effect 1\"";
            return false;
        }
        m_header = true;
        return true;
    }
    const std::string& kind = tokens[0];
    if (kind == "parameter")
        return Parameter(tokens, why);
    if (kind == "technique" || kind == "pass")
    {
        DWORD name = 0;
        if (tokens.size() != 2 || !FourCC(tokens[1], name))
        {
            why = kind + " needs a name of one to four characters";
            return false;
        }
        if (kind == "technique")
        {
            // A new technique has no passes, so Entry refuses state lines until a "pass" line
            // follows. Unlike parameters, techniques and passes are not checked for repeated
            // names.
            m_effect.techniques.push_back({name, {}});
            return true;
        }
        if (m_effect.techniques.empty())
        {
            why = "a pass before any technique";
            return false;
        }
        m_effect.techniques.back().passes.push_back({name, {}});
        return true;
    }
    return Entry(tokens, why);
}

// Catches a body of nothing but blank lines and comments. A header with nothing after it passes
// and gives an empty effect.
bool CReader::Finish(std::string& why)
{
    if (!m_header)
    {
        why = "the body is empty";
        return false;
    }
    return true;
}
} // namespace

// Reads into a local effect and moves it out at the very end, so a failure leaves the caller's
// `effect` as it was. `why` is written only on failure.
bool NEffectFormat::Parse(const char* data, size_t length, SEffectData& effect, std::string& why)
{
    // A null pointer with length 0 gets past this; the loop then does not run and Finish reports
    // an empty body.
    if (!data && length)
    {
        why = "no data";
        return false;
    }
    SEffectData read;
    CReader reader(read);
    size_t at = 0;
    int line = 0;
    while (at < length)
    {
        ++line;
        std::vector<std::string> tokens;
        std::string token;
        bool comment = false;
        // Every byte is looked at once, and never one at or past `length`.
        for (; at < length && data[at] != '\n'; ++at)
        {
            const unsigned char c = static_cast<unsigned char>(data[at]);
            // A comment may start inside a token: "ZBIAS#x" still yields ZBIAS. Bytes after the
            // '#' skip the printable check, so comments can hold any text.
            if (c == '#')
                comment = true;
            if (comment)
                continue;
            if (c == ' ' || c == '\t' || c == '\r')
            {
                if (!token.empty())
                    tokens.push_back(std::move(token));
                // A moved-from string has an unspecified value, so it must be cleared before the
                // next token is collected.
                token.clear();
                continue;
            }
            if (c < 0x21 || c > 0x7E)
            {
                why = "line " + std::to_string(line) + ": a byte that is not printable text";
                return false;
            }
            token += static_cast<char>(c);
        }
        // Steps over the line break. Without one at the end of the data this lands on length + 1,
        // which the loop condition also stops at; the last token is pushed just below.
        ++at;
        if (!token.empty())
            tokens.push_back(std::move(token));
        // Blank and comment lines are counted for the messages but not handed to the reader.
        if (!tokens.empty() && !reader.Line(tokens, why))
        {
            why = "line " + std::to_string(line) + ": " + why;
            return false;
        }
    }
    if (!reader.Finish(why))
        return false;
    effect = std::move(read);
    return true;
}
