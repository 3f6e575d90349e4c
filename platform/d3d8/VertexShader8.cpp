/*
 * Turns a Direct3D 8 vertex shader into an ARB vertex program. Create first reads the declaration
 * into a list of registers with stream, type and offset, then has the function translated and
 * builds a program from it. ProgramText wraps the translated body with constants, default outputs
 * and the closing steps for fog, point size and position. Two programs can exist per shader, one
 * for each source of fog, and Program builds each when it is first needed.
 */
#include "VertexShader8.h"

#include "FixedFunction.h"
#include "GLFunctions.h"

#include <sstream>

namespace
{
// A declaration is a handful of tokens; one without its end token stops here.
constexpr size_t kMaxDeclarationTokens = 256;

// Zero means the type is not accepted, and ReadDeclaration refuses the declaration on it.
UINT TypeBytes(DWORD type)
{
    switch (type)
    {
    case D3DVSDT_FLOAT1:
        return 4;
    case D3DVSDT_FLOAT2:
        return 8;
    case D3DVSDT_FLOAT3:
        return 12;
    case D3DVSDT_FLOAT4:
        return 16;
    case D3DVSDT_D3DCOLOR:
        return 4;
    default:
        return 0;
    }
}
} // namespace

CVertexShader8::~CVertexShader8()
{
    FreeDeviceObjects();
}

void CVertexShader8::FreeDeviceObjects()
{
    for (GLuint& program : m_programs)
        if (program)
        {
            g_gl.glDeleteProgramsARB(1, &program);
            // A zeroed slot makes Program build again from the kept translation, so the shader can
            // be used after its device objects were freed.
            program = 0;
        }
}

// Walks the tokens up to the end token, keeping a copy of each. It appends to the members, and a
// failure leaves what was read so far, so it is meant to run once per object.
bool CVertexShader8::ReadDeclaration(const DWORD* tokens, std::string& why)
{
    if (!tokens)
    {
        why = "no declaration";
        return false;
    }
    // Below zero until a stream token is met; data before that has no stream to belong to.
    int stream = -1;
    DWORD declared = 0;
    for (size_t i = 0;; ++i)
    {
        if (i >= kMaxDeclarationTokens)
        {
            why = "declaration without D3DVSD_END";
            return false;
        }
        const DWORD token = tokens[i];
        m_declaration.push_back(token);
        if (token == D3DVSD_END())
            return true;
        const DWORD type = (token & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
        if (type == D3DVSD_TOKEN_NOP && token == 0)
            continue;
        if (type == D3DVSD_TOKEN_STREAM)
        {
            const DWORD number = token & D3DVSD_STREAMNUMBERMASK;
            // Any bit beside the type and stream number, such as the tessellator flag, is refused.
            if (token & ~(D3DVSD_TOKENTYPEMASK | D3DVSD_STREAMNUMBERMASK))
            {
                why = "tessellator streams are not offered";
                return false;
            }
            if (number >= kMaxStreams)
            {
                why = "stream " + std::to_string(number) + " beyond the streams offered";
                return false;
            }
            stream = static_cast<int>(number);
            continue;
        }
        if (type == D3DVSD_TOKEN_STREAMDATA)
        {
            // This bit turns a data token into a skip, so it is tested before the rest is read as
            // a register and type.
            if (token & (1u << D3DVSD_DATALOADTYPESHIFT))
            {
                why = "skipped data in a declaration is not offered";
                return false;
            }
            const DWORD reg = token & D3DVSD_VERTEXREGMASK;
            const DWORD dataType = (token & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
            if (token & ~(D3DVSD_TOKENTYPEMASK | D3DVSD_DATATYPEMASK | D3DVSD_VERTEXREGMASK))
            {
                why = "malformed register token";
                return false;
            }
            if (stream < 0)
            {
                why = "register before any stream";
                return false;
            }
            // One bit of declared stands for each register, which is how a second use is noticed.
            if (reg >= 16 || (declared & (1u << reg)))
            {
                why = "register out of range or declared twice";
                return false;
            }
            const UINT bytes = TypeBytes(dataType);
            if (!bytes)
            {
                why = "data type other than FLOAT1 to FLOAT4 and D3DCOLOR";
                return false;
            }
            declared |= 1u << reg;
            // The offset is the sum of what the stream held before: FLOAT3, D3DCOLOR and FLOAT2 in
            // one stream land at 0, 12 and 16, leaving its total at 24. Totals are per stream, so
            // a declaration may return to an earlier one.
            m_registers.push_back({static_cast<BYTE>(reg), static_cast<BYTE>(stream), static_cast<BYTE>(dataType),
                                   m_streamBytes[stream]});
            m_streamBytes[stream] += bytes;
            continue;
        }
        why = "declaration token of a kind not offered (constants, tessellation, extensions)";
        return false;
    }
}

bool CVertexShader8::Create(const DWORD* declaration, const DWORD* function, std::string& why)
{
    if (!ReadDeclaration(declaration, why))
        return false;
    // A declaration without a function is valid and succeeds with no program built.
    if (!function)
        return true;
    // Gathers the D3DCOLOR registers as bits for the translator: register 5 sets the value 32.
    DWORD colourInputs = 0;
    for (const SDeclaredRegister& r : m_registers)
        if (r.type == D3DVSDT_D3DCOLOR)
            colourInputs |= 1u << r.reg;
    if (!NShaderTranslator::Translate(function, colourInputs, m_translation, why))
        return false;
    // Building one variant now lets a refusal by OpenGL fail the creation rather than a later
    // draw.
    if (!Program(false))
    {
        why = "OpenGL refused the translated program";
        m_translation = SShaderTranslation{};
        return false;
    }
    return true;
}

std::string CVertexShader8::ProgramText(bool fogFromDepth) const
{
    using namespace NShaderTranslator;
    std::ostringstream p;
    p << "!!ARBvp1.0\n";
    p << "PARAM c[" << kConstants << "] = { program.env[" << kEnvBase << ".." << kEnvBase + kConstants - 1 << "] };\n";
    // A second view of the same constants, so c32[0] is the constant c[kHighBase].
    if (m_translation.usesHighConstants)
        p << "PARAM c32[" << kConstants - kHighBase << "] = { program.env[" << kEnvBase + kHighBase << ".."
          << kEnvBase + kConstants - 1 << "] };\n";
    p << "PARAM k = {0, 1, 0.5, 2};\n";
    if (m_translation.usesAddress)
        p << "ADDRESS A0;\n";
    p << "TEMP r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, oPos, oD0, oD1, oFog, oPts, s0, s1;\n";
    // What the shader leaves unwritten: white diffuse, no specular, no fog, the render state's point size.
    p << "MOV oPos, k.xxxy;\nMOV oD0, k.y;\nMOV oD1, k.x;\nMOV oFog, k.y;\n";
    p << "MOV oPts, program.env[" << NVertexEnv::PointSize << "].x;\n";
    for (int t = 0; t < 8; ++t)
        p << "MOV result.texcoord[" << t << "], k.xxxy;\n";
    // Placed after the defaults, so whatever the shader writes replaces them.
    p << m_translation.body;
    // Colours are clamped to 0 to 1: 1.4 becomes 1 and -0.2 becomes 0.
    p << "MAX oD0, oD0, k.x;\nMIN result.color.primary, oD0, k.y;\n";
    p << "MAX oD1, oD1, k.x;\nMIN result.color.secondary, oD1, k.y;\n";
    if (fogFromDepth)
        p << "MOV result.fogcoord.x, oPos.w;\n";
    else
        p << "MAX s0.x, oFog.x, k.x;\nMIN s0.x, s0.x, k.y;\nSUB result.fogcoord.x, k.y, s0.x;\n";
    CFixedFunction::PointSizeEnd(p, "oPts.x", "s0");
    CFixedFunction::PositionEnd(p, "oPos", "s0");
    p << "END\n";
    return p.str();
}

GLuint CVertexShader8::Program(bool fogFromDepth)
{
    GLuint& program = m_programs[fogFromDepth ? 1 : 0];
    // A slot still at 0 after a build is tried again on the next call.
    if (!program && HasFunction())
        program = CFixedFunction::Build(GL_VERTEX_PROGRAM_ARB, ProgramText(fogFromDepth));
    return program;
}
