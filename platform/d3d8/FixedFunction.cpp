/*
 * Writes ARB assembly programs that carry out Direct3D 8's fixed-function vertex and texture-stage
 * work on OpenGL, and caches them by key. VertexProgram and FragmentProgram look a key up by its
 * bytes; on a miss VertexText or FragmentText writes the source and Build compiles it. Keys hold
 * choices that change the text, while matrices, materials, lights and fog numbers are read from
 * program environment registers, so changing those values needs no new program. The vertex program
 * hands colours, one texture coordinate per stage and a fog coordinate to the fragment program.
 * FragmentText does not check its key, so Supported has to be asked first.
 */
#include "FixedFunction.h"

#include "D3D8Log.h"
#include "GLFunctions.h"

#include <cstring>
#include <sstream>

namespace
{
// Uses the raw bytes of the key as the map key. Padding takes part in the comparison, so a key
// should be zeroed before it is filled; otherwise equal settings could compile twice.
template <class TKey> std::string KeyBytes(const TKey& key)
{
    return std::string(reinterpret_cast<const char*>(&key), sizeof(TKey));
}

// Indexes the array `c` that VertexText declares, so the result is meaningful only inside that
// program. PositionEnd and PointSizeEnd spell program.env out and do not depend on `c`.
std::string Env(int slot)
{
    return "c[" + std::to_string(slot) + "]";
}

// Temporaries for diffuse, ambient, specular and emissive; the order must match `sources` and
// `slots` in VertexText.
const char* kMaterialColour[4] = {"mD", "mA", "mS", "mE"};

// 1 and 2 select the vertex's diffuse and specular colour, as D3DMCS_COLOR1 and D3DMCS_COLOR2 do;
// anything else reads the material register.
std::string ColourSource(BYTE source, int materialSlot)
{
    if (source == 1)
        return "vd";
    if (source == 2)
        return "vs";
    return Env(materialSlot);
}
} // namespace

CFixedFunction::~CFixedFunction()
{
    FreeDeviceObjects();
}

// Entries of 0 are failed builds and have nothing to delete. Clearing the maps makes later
// requests compile again, and also makes a second call, such as the destructor's, harmless. The GL
// context must be current while programs remain.
void CFixedFunction::FreeDeviceObjects()
{
    for (auto& entry : m_vertex)
        if (entry.second)
            g_gl.glDeleteProgramsARB(1, &entry.second);
    for (auto& entry : m_fragment)
        if (entry.second)
            g_gl.glDeleteProgramsARB(1, &entry.second);
    m_vertex.clear();
    m_fragment.clear();
}

// Returns 0 when the driver refuses the text. A successful build leaves the new program bound to
// `target`, replacing what was bound before.
GLuint CFixedFunction::Build(GLenum target, const std::string& text)
{
    GLuint name = 0;
    g_gl.glGenProgramsARB(1, &name);
    g_gl.glBindProgramARB(target, name);
    g_gl.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.c_str());
    GLint errorPosition = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    // OpenGL reports -1 when the program loaded. Otherwise the position is an offset into the
    // text, which is why the whole text goes into the log.
    if (errorPosition != -1)
    {
        const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        ND3D8Log::Fail(D3DERR_DRIVERINTERNALERROR, "fixed-function program",
                       std::string(message ? message : "?") + " at " + std::to_string(errorPosition) + " in\n" + text);
        g_gl.glDeleteProgramsARB(1, &name);
        return 0;
    }
    return name;
}

// A failed build is cached as 0 too, so a bad key is compiled and logged once instead of at every
// request. A cache hit binds nothing while a miss does, so callers should bind the returned name
// themselves.
GLuint CFixedFunction::VertexProgram(const SVertexKey& key)
{
    const std::string bytes = KeyBytes(key);
    auto found = m_vertex.find(bytes);
    if (found != m_vertex.end())
        return found->second;
    const GLuint name = Build(GL_VERTEX_PROGRAM_ARB, VertexText(key));
    m_vertex.emplace(bytes, name);
    return name;
}

GLuint CFixedFunction::FragmentProgram(const SFragmentKey& key)
{
    const std::string bytes = KeyBytes(key);
    auto found = m_fragment.find(bytes);
    if (found != m_fragment.end())
        return found->second;
    const GLuint name = Build(GL_FRAGMENT_PROGRAM_ARB, FragmentText(key));
    m_fragment.emplace(bytes, name);
    return name;
}

// Emits position, lighting, texture coordinates, fog and point size in that order. `t` and `u` are
// scratch throughout, while `pv`, `n` and `V` live on into the later sections. They are not
// written for pre-transformed vertices, which is why those sections test key.rhw.
std::string CFixedFunction::VertexText(const SVertexKey& key)
{
    std::ostringstream p;
    p << "!!ARBvp1.0\n";
    p << "PARAM c[128] = { program.env[0..127] };\n";
    // Constants picked by component: k.x is 0, k.y is 1, k.z is 0.5 and k.w is 2. The fragment
    // program's `k` has 4 in w, so snippets cannot be moved between the two unchanged.
    p << "PARAM k = {0, 1, 0.5, 2};\n";
    p << "ATTRIB iPos = vertex.attrib[0];\n";
    p << "ATTRIB iNrm = vertex.attrib[2];\n";
    p << "ATTRIB iDif = vertex.attrib[3];\n";
    p << "ATTRIB iSpe = vertex.attrib[4];\n";
    for (int i = 0; i < key.texCount; ++i)
        p << "ATTRIB iT" << i << " = vertex.attrib[" << 8 + i << "];\n";
    if (key.hasPointSize)
        p << "ATTRIB iPsz = vertex.attrib[5];\n";
    if (key.flat)
        p << "ATTRIB fPos = vertex.attrib[6];\nATTRIB fNrm = vertex.attrib[7];\n";
    p << "TEMP clip, pv, n, vd, vs, t, u, accD, accS, accA, L, H, V, A, mD, mA, mS, mE, lp, ln, lV;\n";

    // Colours arrive as BGRA bytes.
    if (key.hasDiffuse)
        p << "MOV vd, iDif.zyxw;\n";
    else
        p << "MOV vd, k.y;\n";
    // A vertex without this colour gets zero, whereas a missing diffuse colour becomes opaque
    // white.
    if (key.hasSpecular)
        p << "MOV vs, iSpe.zyxw;\n";
    else
        p << "MOV vs, k.x;\n";

    if (key.rhw)
    {
        // Screen position to clip space: x, y against the viewport, w = 1 / rhw.
        p << "MUL t, iPos, " << Env(NVertexEnv::RhwScale) << ";\n";
        p << "ADD t, t, " << Env(NVertexEnv::RhwOffset) << ";\n";
        // A reciprocal w of 0 is taken as 1: each vertex of such a draw has it, so the draw is flat either way,
        // where the reciprocal itself would put every vertex at infinity.
        p << "ABS u.x, iPos.w;\nSGE u.y, k.x, u.x;\nADD u.y, iPos.w, u.y;\n";
        p << "RCP t.w, u.y;\n";
        // Multiplies by w in advance because the hardware divides by it again. With a reciprocal w
        // of 0.5, w is 2: the position is doubled here and halved by the divide, while
        // interpolation still gets the right w for perspective.
        p << "MUL clip.xyz, t, t.w;\n";
        p << "MOV clip.w, t.w;\n";
    }
    else
    {
        // One dot product per component, so each register holds the coefficients of one output: a
        // column of Direct3D's row-vector matrix.
        for (int i = 0; i < 4; ++i)
            p << "DP4 clip."
              << "xyzw"[i] << ", " << Env(NVertexEnv::WorldViewProjection + i) << ", iPos;\n";
        for (int i = 0; i < 4; ++i)
            p << "DP4 pv."
              << "xyzw"[i] << ", " << Env(NVertexEnv::WorldView + i) << ", iPos;\n";
        if (key.hasNormal)
        {
            for (int i = 0; i < 3; ++i)
                p << "DP3 n."
                  << "xyz"[i] << ", " << Env(NVertexEnv::NormalMatrix + i) << ", iNrm;\n";
            if (key.normalize)
                p << "DP3 n.w, n, n;\nRSQ n.w, n.w;\nMUL n.xyz, n, n.w;\n";
        }
        else
        {
            p << "MOV n, k.x;\n";
        }
        // V points from the vertex to the eye, which is the origin of view space, hence the
        // normalized -pv. Without a local viewer it is the constant (0, 0, -1), towards the viewer
        // along the view axis.
        if (key.localViewer)
            p << "DP3 t.w, pv, pv;\nRSQ t.w, t.w;\nMUL V.xyz, -pv, t.w;\n";
        else
            p << "MOV V, -k.xxyx;\n";
        // Flat shading lights the first vertex: its position, normal and eye vector; texture coordinates and
        // fog keep the vertex's own.
        if (key.flat && key.lighting)
        {
            // Each vertex of the primitive computes its light from the same first-vertex inputs,
            // so the colours come out equal and interpolation leaves them constant.
            for (int i = 0; i < 4; ++i)
                p << "DP4 lp."
                  << "xyzw"[i] << ", " << Env(NVertexEnv::WorldView + i) << ", fPos;\n";
            if (key.hasNormal)
            {
                for (int i = 0; i < 3; ++i)
                    p << "DP3 ln."
                      << "xyz"[i] << ", " << Env(NVertexEnv::NormalMatrix + i) << ", fNrm;\n";
                if (key.normalize)
                    p << "DP3 ln.w, ln, ln;\nRSQ ln.w, ln.w;\nMUL ln.xyz, ln, ln.w;\n";
            }
            else
                p << "MOV ln, k.x;\n";
            if (key.localViewer)
                p << "DP3 t.w, lp, lp;\nRSQ t.w, t.w;\nMUL lV.xyz, -lp, t.w;\n";
            else
                p << "MOV lV, -k.xxyx;\n";
        }
        else if (key.lighting)
            p << "MOV lp, pv;\nMOV ln, n;\nMOV lV, V;\n";
    }
    // `t` is overwritten, but `clip` must survive because fog for pre-transformed vertices reads
    // clip.w later.
    PositionEnd(p, "clip", "t");

    if (key.lighting && !key.rhw)
    {
        const BYTE sources[4] = {key.diffuseSource, key.ambientSource, key.specularSource, key.emissiveSource};
        const int slots[4] = {NVertexEnv::MaterialDiffuse, NVertexEnv::MaterialAmbient, NVertexEnv::MaterialSpecular,
                              NVertexEnv::MaterialEmissive};
        for (int i = 0; i < 4; ++i)
            p << "MOV " << kMaterialColour[i] << ", " << ColourSource(sources[i], slots[i]) << ";\n";
        // Starts from the global ambient light; the lights add theirs, and the sum meets the
        // ambient material colour once, after the loop.
        p << "MOV accA, " << Env(NVertexEnv::Ambient) << ";\n";
        p << "MOV accD, k.x;\nMOV accS, k.x;\n";
        for (int i = 0; i < key.lightCount; ++i)
        {
            // A light's registers from b on: position, direction, diffuse, specular, ambient, then
            // a0, a1, a2 and range in b + 5, and the spot terms in b + 6. The stride must leave
            // room for all seven.
            const int b = NVertexEnv::Lights + i * NVertexEnv::LightStride;
            const BYTE type = key.lightType[i];
            if (type == D3DLIGHT_DIRECTIONAL)
            {
                // L points towards the light, so the direction is negated. It is not normalized or
                // transformed here and must arrive as a unit vector in view space, where `ln` is.
                p << "MOV L, -" << Env(b + 1) << ";\n";
                p << "MOV A.x, k.y;\n";
            }
            else
            {
                // Distance attenuation 1 / (a0 + a1 d + a2 d^2), nothing beyond the range.
                p << "SUB L, " << Env(b) << ", lp;\n";
                // Leaves d^2 in u.w, 1/d in u.y, the unit vector in L and d in u.x. For an offset
                // of (3, 4, 0) these are 25, 0.2, (0.6, 0.8, 0) and 5.
                p << "DP3 u.w, L, L;\nRSQ u.y, u.w;\nMUL L.xyz, L, u.y;\nMUL u.x, u.w, u.y;\n";
                p << "MUL t.x, " << Env(b + 5) << ".z, u.w;\n";
                p << "ADD t.x, t.x, " << Env(b + 5) << ".x;\n";
                p << "MAD t.x, " << Env(b + 5) << ".y, u.x, t.x;\n";
                p << "RCP A.x, t.x;\n";
                // SGE gives 1 while range >= d and 0 beyond, so with a range of 10 a light at
                // distance 12 is multiplied away.
                p << "SGE t.y, " << Env(b + 5) << ".w, u.x;\n";
                p << "MUL A.x, A.x, t.y;\n";
                if (type == D3DLIGHT_SPOT)
                {
                    // t.z becomes the cosine between the spot direction and the ray to the vertex,
                    // then its position between the cone edge (.y) and full intensity, scaled by
                    // .w. An edge of 0.5, a scale of 2.5 and a cosine of 0.7 give 0.5 before the
                    // falloff power.
                    p << "DP3 t.z, -L, " << Env(b + 1) << ";\n";
                    p << "SLT t.y, " << Env(b + 6) << ".y, t.z;\n";
                    p << "SUB t.z, t.z, " << Env(b + 6) << ".y;\n";
                    p << "MUL t.z, t.z, " << Env(b + 6) << ".w;\n";
                    // Clamped first because a power of a negative base is undefined. The separate
                    // t.y factor is still needed: with a falloff of 0 the power is 1 even outside
                    // the cone.
                    p << "MIN t.z, t.z, k.y;\nMAX t.z, t.z, k.x;\n";
                    p << "POW t.w, t.z, " << Env(b + 6) << ".z;\n";
                    p << "MUL A.x, A.x, t.w;\nMUL A.x, A.x, t.y;\n";
                }
            }
            // The light's ambient part is attenuated like the rest but does not depend on the
            // normal, so vertices without one still receive it.
            p << "MAD accA, " << Env(b + 4) << ", A.x, accA;\n";
            if (key.hasNormal)
            {
                p << "DP3 t.x, ln, L;\n";
                // Remembers in t.z whether the surface faces the light. The specular term is
                // multiplied by it, which keeps highlights off faces turned away even where the
                // half vector would give one.
                p << "SLT t.z, k.x, t.x;\n";
                p << "MAX t.x, t.x, k.x;\n";
                p << "MUL t.x, t.x, A.x;\n";
                p << "MAD accD, " << Env(b + 2) << ", t.x, accD;\n";
                if (key.specular)
                {
                    p << "ADD H, L, lV;\nDP3 H.w, H, H;\nRSQ H.w, H.w;\nMUL H.xyz, H, H.w;\n";
                    p << "DP3 t.y, ln, H;\nMAX t.y, t.y, k.x;\n";
                    p << "POW t.y, t.y, " << Env(NVertexEnv::MaterialPower) << ".x;\n";
                    p << "MUL t.y, t.y, t.z;\nMUL t.y, t.y, A.x;\n";
                    p << "MAD accS, " << Env(b + 3) << ", t.y, accS;\n";
                }
            }
        }
        p << "MUL t, mA, accA;\nMAD t, mD, accD, t;\nADD t, t, mE;\n";
        p << "MAX t, t, k.x;\nMIN t, t, k.y;\n";
        // Alpha comes from the diffuse material colour alone; the lights do not touch it. The
        // secondary alpha below is likewise the vertex's own.
        p << "MOV result.color.primary.xyz, t;\nMOV result.color.primary.w, mD.w;\n";
        p << "MUL t, mS, accS;\nMAX t, t, k.x;\nMIN t, t, k.y;\n";
        p << "MOV result.color.secondary.xyz, t;\nMOV result.color.secondary.w, vs.w;\n";
    }
    else
    {
        p << "MOV result.color.primary, vd;\nMOV result.color.secondary, vs;\n";
    }

    for (int s = 0; s < key.stageCount; ++s)
    {
        const int gen = key.texGen[s];
        const int index = key.coordIndex[s];
        const int count = key.transformCount[s];
        // A missing coordinate set reads as (0, 0, 0, 1); the 1 in w keeps a projective fetch from
        // dividing by zero. The index is compared with texCount before texSize is read.
        if (gen == 0 && (index >= key.texCount || key.texSize[index] == 0))
        {
            p << "MOV result.texcoord[" << s << "], k.xxxy;\n";
            continue;
        }
        // Generated coordinates need the view-space normal or position, which pre-transformed
        // vertices do not have.
        if (key.rhw && gen != 0)
        {
            p << "MOV result.texcoord[" << s << "], k.xxxy;\n";
            continue;
        }
        if (gen == 0)
        {
            if (count)
            {
                // The transform sees the first missing coordinate as 1 and the others as 0.
                const int size = key.texSize[index];
                // A 2D set (0.25, 0.5) becomes (0.25, 0.5, 1, 0), so the translation of a 2D
                // texture matrix is taken from its third row, as in Direct3D.
                p << "MOV t, k.xxxx;\n";
                p << "MOV t." << std::string("xyzw").substr(0, size) << ", iT" << index << ";\n";
                if (size < 4)
                    p << "MOV t."
                      << "xyzw"[size] << ", k.y;\n";
            }
            else
            {
                // OpenGL fills components the vertex array lacks with 0, and w with 1, so no
                // padding is needed without a transform.
                p << "MOV t, iT" << index << ";\n";
            }
        }
        else if (gen == 1)
        {
            p << "MOV t, n;\nMOV t.w, k.y;\n";
        }
        else if (gen == 2)
        {
            p << "MOV t, pv;\nMOV t.w, k.y;\n";
        }
        else
        {
            // Reflection of the eye vector about the normal.
            p << "DP3 u.x, n, V;\nMUL u.x, u.x, k.w;\nMUL t, n, u.x;\nSUB t, t, V;\nMOV t.w, k.y;\n";
        }
        if (count)
        {
            for (int i = 0; i < 4; ++i)
                p << "DP4 u."
                  << "xyzw"[i] << ", " << Env(NVertexEnv::TextureMatrices + s * 4 + i) << ", t;\n";
            if (key.projected[s])
            {
                // The last counted coordinate divides.
                p << "MOV t, u;\n";
                // The projective fetch divides by w, so the last counted coordinate is copied
                // there. With a count of 3, (0.6, 0.4, 2) gets w = 2 and samples at (0.3, 0.2).
                if (count < 4)
                    p << "MOV t.w, u."
                      << "xyzw"[count - 1] << ";\n";
                if (count < 3)
                    p << "MOV t.z, k.x;\n";
            }
            else
            {
                p << "MOV t, u;\n";
                for (int i = count; i < 4; ++i)
                    p << "MOV t."
                      << "xyzw"[i] << ", " << (i == 3 ? "k.y" : "k.x") << ";\n";
            }
        }
        p << "MOV result.texcoord[" << s << "], t;\n";
    }

    // These codes choose where the coordinate comes from, unlike the fragment key's fog, which
    // chooses the formula. 1 passes depth, taken from clip.w for pre-transformed vertices because
    // `pv` is not set; 3 passes one minus the specular alpha.
    if (key.fog == 1)
        p << "MOV result.fogcoord.x, " << (key.rhw ? "clip.w" : "pv.z") << ";\n";
    else if (key.fog == 3)
        p << "SUB result.fogcoord.x, k.y, vs.w;\n";
    if (key.vertexFog && !key.rhw)
    {
        // The factor from the distance after the view transform; e^x is 2^(x log2 e).
        if (key.rangeFog)
            p << "DP3 t.x, pv, pv;\nRSQ t.y, t.x;\nMUL t.x, t.x, t.y;\n";
        else
            p << "MOV t.x, pv.z;\n";
        // Linear fog is (end - d) times a scale, from the register's z and w. With an end of 100,
        // a scale of 0.0125 and d = 60 the factor is 0.5.
        if (key.vertexFog == 1)
            p << "SUB t.y, " << Env(NVertexEnv::Fog) << ".z, t.x;\nMUL t.y, t.y, " << Env(NVertexEnv::Fog) << ".w;\n";
        else
        {
            // Density times distance, squared for mode 3. A density of 0.01 at distance 100 gives
            // 1, so the factor is 2^-1.4427, about 0.37.
            p << "MUL t.y, t.x, " << Env(NVertexEnv::Fog) << ".x;\n";
            if (key.vertexFog == 3)
                p << "MUL t.y, t.y, t.y;\n";
            p << "MUL t.y, t.y, -1.4426950408889634;\nEX2 t.y, t.y;\n";
        }
        // The factor is 1 without fog, while the coordinate has to grow with it, hence the
        // inversion: 0.37 is passed on as 0.63.
        p << "MAX t.y, t.y, k.x;\nMIN t.y, t.y, k.y;\nSUB result.fogcoord.x, k.y, t.y;\n";
    }

    const std::string pointSize = "program.env[" + std::to_string(NVertexEnv::PointSize) + "]";
    const std::string pointScale = "program.env[" + std::to_string(NVertexEnv::PointScale) + "]";
    p << "MOV u.x, " << (key.hasPointSize ? "iPsz.x" : pointSize + ".x") << ";\n";
    if (key.pointScale && !key.rhw)
    {
        // Direct3D's size in pixels: viewport height x size x sqrt(1 / (A + B d + C d^2)), d the camera
        // distance (taken as 1 / (1 / sqrt(d^2)), which is 0 at the eye).
        p << "DP3 u.y, pv, pv;\nRSQ u.z, u.y;\nRCP u.z, u.z;\n";
        // Evaluates (C d + B) d + A in two steps. With A = B = 0, C = 1 and d = 4 it gives 16, and
        // the reciprocal root below is 0.25: a size of 1 in a viewport 480 high becomes 120
        // pixels.
        p << "MAD u.w, " << pointScale << ".z, u.z, " << pointScale << ".y;\n";
        p << "MAD u.w, u.w, u.z, " << pointScale << ".x;\n";
        p << "RSQ u.w, u.w;\nMUL u.x, u.x, u.w;\nMUL u.x, u.x, " << pointSize << ".w;\n";
    }
    PointSizeEnd(p, "u.x", "t");
    p << "END\n";
    return p.str();
}

// Scales by w because the later divide removes it again, leaving a constant shift on the screen.
// With -1 in the register's z, 2z - w takes z = 0 to -w and z = w to w. `scratch` is written
// before `clip` is last read, so they must be different temporaries.
void CFixedFunction::PositionEnd(std::ostream& p, const char* clip, const char* scratch)
{
    // Direct3D's clip space (z from 0 to w, y up, pixel centres on integers) to OpenGL's rendering flipped rows.
    p << "MUL " << scratch << ", " << clip << ".w, program.env[" << NVertexEnv::ClipFix << "];\n";
    p << "MAD result.position, " << clip << ", {1, -1, 2, 1}, " << scratch << ";\n";
}

// The maximum is applied before the minimum, so the minimum wins if the two cross.
void CFixedFunction::PointSizeEnd(std::ostream& p, const char* size, const char* scratch)
{
    p << "MIN " << scratch << ".x, " << size << ", program.env[" << NVertexEnv::PointSize << "].z;\n";
    p << "MAX result.pointsize.x, " << scratch << ".x, program.env[" << NVertexEnv::PointSize << "].y;\n";
}

// Tells whether FragmentText can express the key. `why` is set only when the answer is false and
// points to a string literal, so nobody frees it.
bool CFixedFunction::Supported(const SFragmentKey& key, const char** why)
{
    for (int s = 0; s < key.stageCount; ++s)
    {
        for (BYTE op : {key.stage[s].colorOp, key.stage[s].alphaOp})
        {
            if (op == D3DTOP_PREMODULATE || op == D3DTOP_BUMPENVMAPLUMINANCE || op > D3DTOP_LERP || op == 0)
            {
                *why = "texture operation not carried out by this layer (premodulate and luminance bump mapping are "
                       "not offered)";
                return false;
            }
        }
        if (key.stage[s].alphaOp == D3DTOP_BUMPENVMAP)
        {
            *why = "bump mapping is a colour operation";
            return false;
        }
        // FragmentText samples the stage after a bump stage with a plain 2D fetch, so cube maps
        // (texture 2) and projection cannot be honoured there. A bump on the last stage is
        // accepted, as it has nothing to move.
        if (key.stage[s].colorOp == D3DTOP_BUMPENVMAP && s + 1 < key.stageCount &&
            (key.stage[s + 1].texture == 2 || key.stage[s + 1].projected))
        {
            *why = "a bump stage offsets only a 2D texture without projection on the next stage";
            return false;
        }
        // All three arguments are checked, even those the operation ignores, because FragmentText
        // loads them all. The mask strips the complement and replicate modifiers first.
        for (const BYTE* args : {key.stage[s].colorArg, key.stage[s].alphaArg})
            for (int a = 0; a < 3; ++a)
                if ((args[a] & D3DTA_SELECTMASK) > D3DTA_TEMP)
                {
                    *why = "texture argument not known";
                    return false;
                }
    }
    return true;
}

namespace
{
// Fetches an argument into `reg`, applying the replicate and complement modifiers.
void Argument(std::ostringstream& p, const char* reg, BYTE arg, int stage, bool alpha)
{
    const char* source = "cur";
    // Declared outside the switch because `source` may point into it until the text is written.
    std::string texture = "x" + std::to_string(stage);
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        source = "fragment.color.primary";
        break;
    case D3DTA_CURRENT:
        source = "cur";
        break;
    case D3DTA_TEXTURE:
        source = texture.c_str();
        break;
    case D3DTA_TFACTOR:
        source = "tf";
        break;
    case D3DTA_SPECULAR:
        source = "fragment.color.secondary";
        break;
    case D3DTA_TEMP:
        source = "tmp";
        break;
    }
    // Replication matters for colour only: an alpha operation writes just w, and w already holds
    // alpha. The complement follows, so both together give one minus alpha.
    p << "MOV " << reg << ", " << source << ((arg & D3DTA_ALPHAREPLICATE) && !alpha ? ".wwww" : "") << ";\n";
    if (arg & D3DTA_COMPLEMENT)
        p << "SUB " << reg << ", k.y, " << reg << ";\n";
}

// One colour or alpha operation into r with the mask; false when it is the dot product, which fills all four.
void Operation(std::ostringstream& p, BYTE op, const char* m, int stage)
{
    const std::string tex = "x" + std::to_string(stage);
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        p << "MOV_SAT r" << m << ", a1;\n";
        break;
    case D3DTOP_SELECTARG2:
        p << "MOV_SAT r" << m << ", a2;\n";
        break;
    case D3DTOP_MODULATE:
        p << "MUL_SAT r" << m << ", a1, a2;\n";
        break;
    case D3DTOP_MODULATE2X:
        p << "MUL r" << m << ", a1, a2;\nADD_SAT r" << m << ", r, r;\n";
        break;
    case D3DTOP_MODULATE4X:
        // k.w is 4 in the fragment program.
        p << "MUL r" << m << ", a1, a2;\nMUL_SAT r" << m << ", r, k.w;\n";
        break;
    case D3DTOP_ADD:
        p << "ADD_SAT r" << m << ", a1, a2;\n";
        break;
    case D3DTOP_ADDSIGNED:
        // Only the last step saturates. For 0.8 and 0.6 the sum 1.4 less 0.5 is 0.9; clamping the
        // sum to 1 first would give 0.5.
        p << "ADD r" << m << ", a1, a2;\nSUB_SAT r" << m << ", r, k.z;\n";
        break;
    case D3DTOP_ADDSIGNED2X:
        p << "ADD r" << m << ", a1, a2;\nSUB r" << m << ", r, k.z;\nADD_SAT r" << m << ", r, r;\n";
        break;
    case D3DTOP_SUBTRACT:
        p << "SUB_SAT r" << m << ", a1, a2;\n";
        break;
    case D3DTOP_ADDSMOOTH:
        // a1 + a2 (1 - a1), so 0.5 and 0.5 give 0.75 and the sum never passes 1 for inputs from 0
        // to 1.
        p << "SUB q, k.y, a1;\nMAD_SAT r" << m << ", a2, q, a1;\n";
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
        // LRP weights its second operand by the factor and its third by the rest, so an alpha of 1
        // selects a1 and 0 selects a2.
        p << "LRP_SAT r" << m << ", fragment.color.primary.w, a1, a2;\n";
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        p << "LRP_SAT r" << m << ", " << tex << ".w, a1, a2;\n";
        break;
    case D3DTOP_BLENDFACTORALPHA:
        p << "LRP_SAT r" << m << ", tf.w, a1, a2;\n";
        break;
    case D3DTOP_BLENDCURRENTALPHA:
        p << "LRP_SAT r" << m << ", cur.w, a1, a2;\n";
        break;
    case D3DTOP_BLENDTEXTUREALPHAPM:
        // The first argument is added unscaled because its colour is already multiplied by the
        // texture's alpha.
        p << "SUB q, k.y, " << tex << ".w;\nMAD_SAT r" << m << ", a2, q, a1;\n";
        break;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        p << "MAD_SAT r" << m << ", a1.w, a2, a1;\n";
        break;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        p << "MAD_SAT r" << m << ", a1, a2, a1.w;\n";
        break;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        p << "SUB q, k.y, a1.w;\nMAD_SAT r" << m << ", q, a2, a1;\n";
        break;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        p << "SUB q, k.y, a1;\nMAD_SAT r" << m << ", q, a2, a1.w;\n";
        break;
    case D3DTOP_DOTPRODUCT3:
        // Shifts both arguments by 0.5 and scales the dot product by 4, which equals expanding
        // them to -1..1. Two arguments of (0.5, 0.5, 1) give 0.25 times 4, or 1. The mask is not
        // used: alpha is filled as well. a0 serves as scratch.
        p << "SUB q, a1, k.z;\nSUB a0, a2, k.z;\nDP3 q, q, a0;\nMUL_SAT r, q, k.w;\n";
        break;
    case D3DTOP_MULTIPLYADD:
        p << "MAD_SAT r" << m << ", a1, a2, a0;\n";
        break;
    case D3DTOP_LERP:
        p << "LRP_SAT r" << m << ", a0, a1, a2;\n";
        break;
    case D3DTOP_BUMPENVMAP:
        // The stage moves the next stage's coordinates (FragmentText); its colour is the current one.
        p << "MOV r" << m << ", cur;\n";
        break;
    default:
        // D3DTOP_DISABLE ends here and passes the current colour through.
        p << "MOV r" << m << ", cur;\n";
        break;
    }
}
} // namespace

// Fetches the textures of all stages first and combines them afterwards. The early fetches let a
// bump stage's texel move the next stage's coordinates, and the stages must be fetched in
// ascending order for that.
std::string CFixedFunction::FragmentText(const SFragmentKey& key)
{
    std::ostringstream p;
    p << "!!ARBfp1.0\n";
    // The option makes OpenGL blend the fog into the colour after the program ends, using its own
    // fog state. With 0 no option is written and no fog is applied.
    if (key.fog == 1)
        p << "OPTION ARB_fog_linear;\n";
    else if (key.fog == 2)
        p << "OPTION ARB_fog_exp;\n";
    else if (key.fog == 3)
        p << "OPTION ARB_fog_exp2;\n";
    p << "PARAM tf = program.env[" << NFragmentEnv::TextureFactor << "];\n";
    p << "PARAM k = {0, 1, 0.5, 4};\n";
    p << "TEMP cur, tmp, r, q, a0, a1, a2;\n";
    for (int s = 0; s < key.stageCount; ++s)
        p << "TEMP x" << s << ";\n";
    for (int s = 0; s < key.stageCount; ++s)
    {
        const SFragmentStage& stage = key.stage[s];
        if (stage.texture == 0)
        {
            // A stage without a texture reads opaque white, so modulating by it leaves the other
            // argument unchanged.
            p << "MOV x" << s << ", k.y;\n";
        }
        else if (s > 0 && key.stage[s - 1].colorOp == D3DTOP_BUMPENVMAP)
        {
            // (du, dv) of the bump stage through its matrix: u += M00 du + M10 dv, v += M01 du + M11 dv.
            p << "MUL q, x" << s - 1 << ".xxyy, program.env[" << NFragmentEnv::BumpMatrix + s - 1 << "];\n";
            p << "ADD q.xy, q, q.zwzw;\n";
            p << "MOV r, fragment.texcoord[" << s << "];\nADD r.xy, r, q;\n";
            p << "TEX x" << s << ", r, texture[" << s << "], 2D;\n";
        }
        else
        {
            // TXP divides by the w that VertexText fills from the last counted coordinate.
            p << (stage.projected ? "TXP x" : "TEX x") << s << ", fragment.texcoord[" << s << "], texture[" << s
              << "], " << (stage.texture == 2 ? "CUBE" : "2D") << ";\n";
        }
    }
    // The first stage sees the diffuse colour as its current one, and with no stages at all it is
    // the result.
    p << "MOV cur, fragment.color.primary;\n";
    p << "MOV tmp, k.x;\n";
    for (int s = 0; s < key.stageCount; ++s)
    {
        const SFragmentStage& stage = key.stage[s];
        Argument(p, "a0", stage.colorArg[0], s, false);
        Argument(p, "a1", stage.colorArg[1], s, false);
        Argument(p, "a2", stage.colorArg[2], s, false);
        Operation(p, stage.colorOp, ".xyz", s);
        // The dot product has already written r.w. Otherwise the alpha arguments reuse a0 to a2,
        // which is fine once the colour operation is done, and the .w mask preserves the colour in
        // r.
        if (stage.colorOp != D3DTOP_DOTPRODUCT3)
        {
            if (stage.alphaOp == D3DTOP_DISABLE)
            {
                p << "MOV r.w, cur.w;\n";
            }
            else
            {
                Argument(p, "a0", stage.alphaArg[0], s, true);
                Argument(p, "a1", stage.alphaArg[1], s, true);
                Argument(p, "a2", stage.alphaArg[2], s, true);
                Operation(p, stage.alphaOp, ".w", s);
            }
        }
        // Written after both operations, so colour and alpha of a stage read the same previous
        // value. A stage that writes `tmp` leaves `cur` untouched for the next one.
        p << "MOV " << (stage.resultTemp ? "tmp" : "cur") << ", r;\n";
    }
    // Added after the last stage and limited to xyz, so the alpha used for testing and blending
    // does not change.
    if (key.specularAdd)
        p << "ADD_SAT cur.xyz, cur, fragment.color.secondary;\n";
    p << "MOV result.color, cur;\n";
    p << "END\n";
    return p.str();
}
