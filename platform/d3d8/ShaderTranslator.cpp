/*
 * Checks a stream of vertex shader tokens and writes it out as the instruction text of an ARB
 * vertex program. Translate gives the stream to a CTranslation, whose Run walks it, looks each
 * instruction up in kOpcodes and passes its parameters to Instruction. That has the operands
 * decoded and range-checked, then prints them through Source, Scalar and Destination. Text gathers
 * in m_body and flags in the result along the way; the result's tokens and body are filled only
 * once the end token is reached and the position has been written.
 */
#include "ShaderTranslator.h"

#include <sstream>

namespace
{
using NShaderTranslator::kMaxTokens;
constexpr int kMaxSlots = 128;
constexpr int kTemporaries = 12;
constexpr int kInputs = 16;

// Selects the text pattern that Instruction prints for an opcode.
enum class EKind
{
    Plain,  // the ARB instruction of the same meaning
    Scalar, // one source, its w selector
    Log,    // log2 of the absolute value
    Matrix, // a row-by-row product with consecutive registers
    Nop,
};

struct SOpcode
{
    DWORD opcode;
    const char* arb;
    // Also fixes how many parameter tokens Run expects: 1 + sources, or none for nop.
    int sources;
    EKind kind;
    int rows;    // Matrix: registers of the second source
    int columns; // Matrix: 3 for DP3, 4 for DP4
};

// In a matrix name the first digit is the width of the dot product and the second the number of
// rows: M4x3 is three DP4, M3x4 four DP3. D3DSIO_EXP becomes EX2 and D3DSIO_EXPP becomes EXP, so
// the ARB instruction of the same name belongs to the other opcode; LOG and LOGP differ in the
// same way.
const SOpcode kOpcodes[] = {
    {D3DSIO_NOP, "", 0, EKind::Nop, 0, 0},        {D3DSIO_MOV, "MOV", 1, EKind::Plain, 0, 0},
    {D3DSIO_ADD, "ADD", 2, EKind::Plain, 0, 0},   {D3DSIO_SUB, "SUB", 2, EKind::Plain, 0, 0},
    {D3DSIO_MAD, "MAD", 3, EKind::Plain, 0, 0},   {D3DSIO_MUL, "MUL", 2, EKind::Plain, 0, 0},
    {D3DSIO_RCP, "RCP", 1, EKind::Scalar, 0, 0},  {D3DSIO_RSQ, "RSQ", 1, EKind::Scalar, 0, 0},
    {D3DSIO_DP3, "DP3", 2, EKind::Plain, 0, 0},   {D3DSIO_DP4, "DP4", 2, EKind::Plain, 0, 0},
    {D3DSIO_MIN, "MIN", 2, EKind::Plain, 0, 0},   {D3DSIO_MAX, "MAX", 2, EKind::Plain, 0, 0},
    {D3DSIO_SLT, "SLT", 2, EKind::Plain, 0, 0},   {D3DSIO_SGE, "SGE", 2, EKind::Plain, 0, 0},
    {D3DSIO_EXP, "EX2", 1, EKind::Scalar, 0, 0},  {D3DSIO_LOG, "LG2", 1, EKind::Log, 0, 0},
    {D3DSIO_LIT, "LIT", 1, EKind::Plain, 0, 0},   {D3DSIO_DST, "DST", 2, EKind::Plain, 0, 0},
    {D3DSIO_FRC, "FRC", 1, EKind::Plain, 0, 0},   {D3DSIO_M4x4, "DP4", 2, EKind::Matrix, 4, 4},
    {D3DSIO_M4x3, "DP4", 2, EKind::Matrix, 3, 4}, {D3DSIO_M3x4, "DP3", 2, EKind::Matrix, 4, 3},
    {D3DSIO_M3x3, "DP3", 2, EKind::Matrix, 3, 3}, {D3DSIO_M3x2, "DP3", 2, EKind::Matrix, 2, 3},
    {D3DSIO_EXPP, "EXP", 1, EKind::Scalar, 0, 0}, {D3DSIO_LOGP, "LOG", 1, EKind::Scalar, 0, 0},
};

const SOpcode* FindOpcode(DWORD opcode)
{
    for (const SOpcode& entry : kOpcodes)
        if (entry.opcode == opcode)
            return &entry;
    return nullptr;
}

struct SSource
{
    DWORD type = 0;
    DWORD reg = 0;
    bool relative = false;
    bool negate = false;
    // select[i] is the component, 0 for x to 3 for w, that is read in place of component i; the
    // default is the identity.
    BYTE select[4] = {0, 1, 2, 3};
};

struct SDestination
{
    DWORD type = 0;
    DWORD reg = 0;
    DWORD mask = 0; // bit 0 x .. bit 3 w
};

DWORD RegisterType(DWORD token)
{
    return (token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
}

// Splits a source token into its fields and refuses what a shader cannot read, such as the address
// register or an output. source is filled step by step, so after a failure it holds partial
// values.
bool DecodeSource(DWORD token, DWORD colourInputs, SSource& source, std::string& why)
{
    // A bit outside these fields fails the token instead of being ignored.
    const DWORD known = 0x80000000u | D3DSP_REGTYPE_MASK | D3DSP_SRCMOD_MASK | D3DVS_SWIZZLE_MASK |
                        D3DVS_ADDRMODE_RELATIVE | D3DSP_REGNUM_MASK;
    if (!(token & 0x80000000u) || (token & ~known))
    {
        why = "malformed source parameter";
        return false;
    }
    source.type = RegisterType(token);
    source.reg = token & D3DSP_REGNUM_MASK;
    source.relative = (token & D3DVS_ADDRMODE_RELATIVE) != 0;
    const DWORD modifier = token & D3DSP_SRCMOD_MASK;
    if (modifier != D3DSPSM_NONE && modifier != D3DSPSM_NEG)
    {
        why = "source modifier other than negation";
        return false;
    }
    source.negate = modifier == D3DSPSM_NEG;
    // Two bits per component, x lowest: a field of 0xE4 decodes to 0, 1, 2, 3.
    for (int i = 0; i < 4; ++i)
        source.select[i] = static_cast<BYTE>((token >> (D3DVS_SWIZZLE_SHIFT + 2 * i)) & 3);
    if (source.relative && source.type != D3DSPR_CONST)
    {
        why = "relative addressing of a register that is not a constant";
        return false;
    }
    // A case whose number is too large breaks out to the common message below the switch.
    switch (source.type)
    {
    case D3DSPR_TEMP:
        if (source.reg < kTemporaries)
            return true;
        break;
    case D3DSPR_INPUT:
        if (source.reg < kInputs)
        {
            // Colours are stored blue first; the shader reads red first.
            if (colourInputs & (1u << source.reg))
            {
                // The swap is folded into the selectors and costs no instruction: .xyzw becomes
                // .zyxw and .xxxx becomes .zzzz, while w stays.
                static const BYTE kColour[4] = {2, 1, 0, 3};
                for (BYTE& s : source.select)
                    s = kColour[s];
            }
            return true;
        }
        break;
    case D3DSPR_CONST:
        if (source.reg < static_cast<DWORD>(NShaderTranslator::kConstants))
            return true;
        break;
    default:
        why = "source register of a type that cannot be read";
        return false;
    }
    why = "source register number out of range";
    return false;
}

bool DecodeDestination(DWORD token, SDestination& destination, std::string& why)
{
    const DWORD known = 0x80000000u | D3DSP_REGTYPE_MASK | D3DSP_WRITEMASK_ALL | D3DSP_REGNUM_MASK;
    if (!(token & 0x80000000u) || (token & ~known))
    {
        why = "malformed destination parameter";
        return false;
    }
    destination.type = RegisterType(token);
    destination.reg = token & D3DSP_REGNUM_MASK;
    // Brings the mask down to bits 0 to 3, so .xz arrives as 5.
    destination.mask = (token & D3DSP_WRITEMASK_ALL) >> 16;
    if (destination.mask == 0)
    {
        why = "destination writes no component";
        return false;
    }
    bool inRange = false;
    switch (destination.type)
    {
    case D3DSPR_TEMP:
        inRange = destination.reg < kTemporaries;
        break;
    case D3DSPR_ADDR:
        // There is one address register and x is its only component, so the mask must be exactly
        // 1.
        inRange = destination.reg == 0 && destination.mask == 1;
        break;
    case D3DSPR_RASTOUT:
        // Position, fog and point size are numbered 0, 1 and 2, so one comparison covers them.
        inRange = destination.reg <= D3DSRO_POINT_SIZE;
        break;
    case D3DSPR_ATTROUT:
        inRange = destination.reg < 2;
        break;
    case D3DSPR_TEXCRDOUT:
        inRange = destination.reg < 8;
        break;
    default:
        why = "destination register of a type that cannot be written";
        return false;
    }
    if (!inRange)
        why = "destination register out of range";
    return inRange;
}

// A full mask prints as nothing, which in ARB text writes all four components; 5 prints as ".xz".
std::string MaskText(DWORD mask)
{
    if (mask == 0xF)
        return "";
    std::string text = ".";
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i))
            text += "xyzw"[i];
    return text;
}

// Holds the state of one run. m_body and m_slots are not reset, so each stream needs its own
// object, and the result passed in must outlive it.
class CTranslation
{
public:
    CTranslation(DWORD colourInputs, SShaderTranslation& out) : m_colourInputs(colourInputs), m_out(out) {}

    bool Run(const DWORD* tokens, std::string& why);

private:
    bool Instruction(const SOpcode& op, const DWORD* params, std::string& why);
    // The register, `row` registers further on, without sign or swizzle.
    std::string Register(const SSource& source, DWORD row);
    std::string Source(const SSource& source, DWORD row = 0);
    std::string Scalar(const SSource& source, bool withSign);
    std::string Destination(const SDestination& destination, DWORD mask);

    DWORD m_colourInputs;
    SShaderTranslation& m_out;
    std::ostringstream m_body;
    int m_slots = 0;
};

// Besides naming the register, a relative read records in m_out which declarations the surrounding
// program needs.
std::string CTranslation::Register(const SSource& source, DWORD row)
{
    const DWORD reg = source.reg + row;
    switch (source.type)
    {
    case D3DSPR_TEMP:
        return "r" + std::to_string(reg);
    case D3DSPR_INPUT:
        return "vertex.attrib[" + std::to_string(reg) + "]";
    default:
        break;
    }
    if (!source.relative)
        return "c[" + std::to_string(reg) + "]";
    m_out.usesAddress = true;
    // Relative offsets reach 63 at most; farther registers are read through the array that starts later.
    if (reg > 63)
    {
        // c32 starts at register 32, so offset 70 is printed as 38 and the last one, 95, as 63.
        // The test includes row: a four-row matrix at a0.x + 62 reads two rows from c and two from
        // c32.
        m_out.usesHighConstants = true;
        return "c32[A0.x + " + std::to_string(reg - NShaderTranslator::kHighBase) + "]";
    }
    return reg ? "c[A0.x + " + std::to_string(reg) + "]" : "c[A0.x]";
}

// Sign and swizzle apply to each matrix row alike. A negated r1 with selectors 0, 1, 1, 1 prints
// as -r1.xyyy.
std::string CTranslation::Source(const SSource& source, DWORD row)
{
    std::string text = (source.negate ? "-" : "") + Register(source, row);
    const bool identity =
        source.select[0] == 0 && source.select[1] == 1 && source.select[2] == 2 && source.select[3] == 3;
    if (!identity)
    {
        text += '.';
        for (BYTE s : source.select)
            text += "xyzw"[s];
    }
    return text;
}

// In "rcp r0, r1.x" the assembler has repeated x into the place of w, so this prints r1.x; a
// source without swizzle prints its w.
std::string CTranslation::Scalar(const SSource& source, bool withSign)
{
    // Scalar instructions of vs.1.x read the w selector of their source.
    return (withSign && source.negate ? "-" : "") + Register(source, 0) + "." + "xyzw"[source.select[3]];
}

// The mask comes separately because a matrix macro narrows it. The address register does not get
// here, as Instruction prints its ARL itself.
std::string CTranslation::Destination(const SDestination& destination, DWORD mask)
{
    std::string name;
    switch (destination.type)
    {
    case D3DSPR_TEMP:
        name = "r" + std::to_string(destination.reg);
        break;
    case D3DSPR_RASTOUT:
        name = destination.reg == D3DSRO_POSITION ? "oPos" : destination.reg == D3DSRO_FOG ? "oFog" : "oPts";
        break;
    case D3DSPR_ATTROUT:
        name = "oD" + std::to_string(destination.reg);
        break;
    default:
        name = "result.texcoord[" + std::to_string(destination.reg) + "]";
        break;
    }
    return name + MaskText(mask);
}

// params points just behind the instruction token, and Run has checked that 1 + sources parameters
// are there. Operands are all decoded before any text is printed, and a false return ends the
// whole translation.
bool CTranslation::Instruction(const SOpcode& op, const DWORD* params, std::string& why)
{
    if (op.kind == EKind::Nop)
        return true;
    SDestination d;
    if (!DecodeDestination(params[0], d, why))
        return false;
    // Three is the largest source count in kOpcodes, that of MAD.
    SSource s[3];
    for (int i = 0; i < op.sources; ++i)
        if (!DecodeSource(params[1 + i], m_colourInputs, s[i], why))
            return false;
    if (d.type == D3DSPR_ADDR && op.opcode != D3DSIO_MOV)
    {
        why = "only mov writes the address register";
        return false;
    }
    if (d.type == D3DSPR_RASTOUT)
        (d.reg == D3DSRO_POSITION ? m_out.writesPosition
         : d.reg == D3DSRO_FOG    ? m_out.writesFog
                                  : m_out.writesPointSize) = true;
    // Slots follow the shader's instructions, not the printed lines: a four-row matrix costs 4
    // although it prints five instructions, and a nop, which returned above, costs none. Exactly
    // 128 still passes.
    m_slots += op.kind == EKind::Matrix ? op.rows : 1;
    if (m_slots > kMaxSlots)
    {
        why = "more than 128 instruction slots";
        return false;
    }
    std::ostringstream& p = m_body;
    // Handled ahead of the switch because this one mov becomes two instructions, with s0 as
    // scratch between them.
    if (d.type == D3DSPR_ADDR)
    {
        // The address register takes the nearest integer; ARL takes the floor.
        m_out.usesAddress = true;
        p << "ADD s0.x, " << Source(s[0]) << ", k.z;\nARL A0.x, s0.x;\n";
        return true;
    }
    switch (op.kind)
    {
    case EKind::Plain:
        p << op.arb << ' ' << Destination(d, d.mask);
        for (int i = 0; i < op.sources; ++i)
            p << ", " << Source(s[i]);
        p << ";\n";
        break;
    case EKind::Scalar:
        p << op.arb << ' ' << Destination(d, d.mask) << ", " << Scalar(s[0], true) << ";\n";
        break;
    case EKind::Log:
        // Forms the absolute value as the larger of v and -v. The source's own sign is left out:
        // it cannot change the result, and it would print a double minus in the second operand.
        p << "MAX s0.x, " << Scalar(s[0], false) << ", -" << Scalar(s[0], false) << ";\n";
        p << op.arb << ' ' << Destination(d, d.mask) << ", s0.x;\n";
        break;
    case EKind::Matrix:
    {
        const DWORD limit = s[1].type == D3DSPR_TEMP    ? kTemporaries
                            : s[1].type == D3DSPR_INPUT ? kInputs
                                                        : NShaderTranslator::kConstants;
        // DecodeSource checked only the first row's register. m4x4 with c92 reads c92 to c95 and
        // passes, as 92 + 4 = 96; c93 fails.
        if (s[1].reg + op.rows > limit)
        {
            why = "matrix rows past the last register";
            return false;
        }
        // One bit per row: three rows give binary 111, so m4x3 into an unmasked r0 writes .xyz and
        // leaves w alone.
        const DWORD produced = (1u << op.rows) - 1;
        if (!(d.mask & produced))
        {
            why = "matrix macro writes none of the components it produces";
            return false;
        }
        // Rows gather in s1 and the destination is written once at the end. Written directly, m4x4
        // r0, r0, c0 would overwrite r0.x before the second row reads it.
        for (int row = 0; row < op.rows; ++row)
            p << op.arb << " s1."
              << "xyzw"[row] << ", " << Source(s[0]) << ", " << Source(s[1], row) << ";\n";
        p << "MOV " << Destination(d, d.mask & produced) << ", s1;\n";
        break;
    }
    // Nop returned at the top; the case only completes the enumeration.
    case EKind::Nop:
        break;
    }
    return true;
}

// Walks from the version token to the end token; at the top of each turn i stands on an
// instruction, a comment or the end.
bool CTranslation::Run(const DWORD* tokens, std::string& why)
{
    if (!tokens)
    {
        why = "no function tokens";
        return false;
    }
    const DWORD version = tokens[0];
    if (version != D3DVS_VERSION(1, 0) && version != D3DVS_VERSION(1, 1))
    {
        why = "version token is not vs.1.0 or vs.1.1";
        return false;
    }
    size_t i = 1;
    while (true)
    {
        // Tested before tokens[i] is read, which also stops a comment whose length carries i past
        // the limit.
        if (i >= kMaxTokens)
        {
            why = "no end token";
            return false;
        }
        const DWORD token = tokens[i];
        if (token == D3DVS_END())
            break;
        if (token & 0x80000000u)
        {
            why = "parameter token where an instruction belongs";
            return false;
        }
        const DWORD opcode = token & D3DSI_OPCODE_MASK;
        if (opcode == D3DSIO_COMMENT)
        {
            // The size counts the tokens behind the comment token, hence the extra 1.
            i += 1 + ((token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
            continue;
        }
        const SOpcode* op = FindOpcode(opcode);
        if (!op)
        {
            why = "instruction " + std::to_string(opcode) + " is not part of vs.1.1";
            return false;
        }
        // Bits 24 to 27 may hold the instruction's length in parameters; nothing else is allowed.
        const DWORD length = (token >> 24) & 0xF;
        const int params = op->kind == EKind::Nop ? 0 : 1 + op->sources;
        // A length of 0 is accepted because the assembler writes bare opcodes. Any other must
        // match: add needs 3, one destination and two sources. The mask covers bits 16 to 23 and
        // 28 to 30; bit 31 was refused above.
        if ((token & 0x70FF0000u) || (length && length != static_cast<DWORD>(params)))
        {
            why = "malformed instruction token";
            return false;
        }
        // Leaves room for one more token after the parameters, since the stream still needs its
        // end.
        if (i + params >= kMaxTokens)
        {
            why = "no end token";
            return false;
        }
        // Goes in order and stops at the first token with bit 31 clear. The end token has it
        // clear, so a cut-off instruction is caught there and nothing behind the end is read.
        for (int k = 1; k <= params; ++k)
            if (!(tokens[i + k] & 0x80000000u))
            {
                why = "instruction with too few parameters";
                return false;
            }
        if (!Instruction(*op, tokens + i + 1, why))
            return false;
        i += 1 + params;
    }
    if (!m_out.writesPosition)
    {
        why = "the shader never writes oPos";
        return false;
    }
    // i stands on the end token, so + 1 includes it. The result keeps its own copy of the stream.
    m_out.tokens.assign(tokens, tokens + i + 1);
    m_out.body = m_body.str();
    return true;
}
} // namespace

bool NShaderTranslator::Translate(const DWORD* tokens, DWORD colourInputs, SShaderTranslation& out, std::string& why)
{
    // Collects into a local and moves it to out only on success, so a failed call leaves out as it
    // was, flags included.
    SShaderTranslation translation;
    CTranslation run(colourInputs, translation);
    if (!run.Run(tokens, why))
        return false;
    out = std::move(translation);
    return true;
}
