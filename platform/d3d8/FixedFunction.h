#pragma once

// The fixed-function pipeline as ARB vertex and fragment programs, generated from a key of the state that
// shapes them and kept per key, so a draw with unchanged state never builds or looks up a program.
// Internal to the layer.

#include "D3D8Types.h"

#include <SDL_opengl.h>

#include <iosfwd>
#include <map>
#include <string>

constexpr int kMaxStages = 8;
constexpr int kMaxActiveLights = 8;
// Point sizes in pixels are clamped to this, what the capabilities report.
constexpr float kMaxPointSize = 64.0f;

// Program environment slots of the vertex program.
namespace NVertexEnv
{
constexpr int WorldViewProjection = 0; // 4 columns
constexpr int WorldView = 4;           // 4 columns
constexpr int NormalMatrix = 8;        // 3 columns
constexpr int ClipFix = 11;            // (1/W, 1/H, -1, 0): half-pixel shift, y flip, z range
constexpr int RhwScale = 12;
constexpr int RhwOffset = 13;
constexpr int Ambient = 14;
constexpr int MaterialDiffuse = 15;
constexpr int MaterialAmbient = 16;
constexpr int MaterialSpecular = 17;
constexpr int MaterialEmissive = 18;
constexpr int MaterialPower = 19;
constexpr int Fog = 20;    // (density, start, end, 1 / (end - start)) of vertex fog
constexpr int Lights = 24; // 8 slots per light: position, direction, diffuse, specular, ambient, attenuation, spot
constexpr int LightStride = 8;
constexpr int TextureMatrices = 90; // 4 columns per stage
constexpr int PointSize = 122;      // (size, minimum, maximum, viewport height)
constexpr int PointScale = 123;     // (A, B, C, 0)
// Slots 128 to 223 hold the 96 vertex shader constants (NShaderTranslator).
} // namespace NVertexEnv

namespace NFragmentEnv
{
constexpr int TextureFactor = 0;
constexpr int BumpMatrix = 1; // one slot per stage: (M00, M01, M10, M11)
} // namespace NFragmentEnv

struct SVertexKey
{
    BYTE rhw = 0;
    BYTE hasNormal = 0;
    BYTE hasDiffuse = 0;
    BYTE hasSpecular = 0;
    BYTE texCount = 0;
    BYTE texSize[8] = {};
    BYTE lighting = 0;
    BYTE normalize = 0;
    BYTE localViewer = 0;
    BYTE specular = 0;
    BYTE lightCount = 0;
    BYTE lightType[kMaxActiveLights] = {};
    BYTE diffuseSource = 0; // 0 material, 1 vertex diffuse, 2 vertex specular
    BYTE ambientSource = 0;
    BYTE specularSource = 0;
    BYTE emissiveSource = 0;
    BYTE fog = 0; // fog coordinate: 0 none, 1 view depth (table fog), 3 one minus the specular alpha
    BYTE stageCount = 0;
    BYTE texGen[kMaxStages] = {}; // 0 pass through, 1 camera normal, 2 camera position, 3 reflection
    BYTE coordIndex[kMaxStages] = {};
    BYTE transformCount[kMaxStages] = {};
    BYTE projected[kMaxStages] = {};
    BYTE hasPointSize = 0; // the vertex carries its point size
    BYTE pointScale = 0;   // point sizes shrink with the camera-space distance
    // Flat shading: the lighting of the primitive's first vertex, read from the copy of its position and
    // normal that follows each vertex (attributes 6 and 7); its colours are copied in before the draw.
    BYTE flat = 0;
    // Vertex fog: the factor worked out per vertex (1 linear, 2 exp, 3 exp2) from the view depth, or from
    // the distance to the eye when rangeFog is set, clamped and interpolated; handed on as 1 - factor, the
    // linear ramp from 0 to 1 that specular-alpha fog takes too.
    BYTE vertexFog = 0;
    BYTE rangeFog = 0;
};

struct SFragmentStage
{
    BYTE colorOp = 0;
    BYTE colorArg[3] = {}; // arg0, arg1, arg2
    BYTE alphaOp = 0;
    BYTE alphaArg[3] = {};
    BYTE resultTemp = 0;
    BYTE texture = 0; // 0 none (reads white, where an operation still reads it), 1 2D, 2 cube
    BYTE projected = 0;
};

struct SFragmentKey
{
    BYTE stageCount = 0;
    SFragmentStage stage[kMaxStages];
    BYTE specularAdd = 0;
    BYTE fog = 0; // 0 none, 1 linear, 2 exp, 3 exp2
};

class CFixedFunction
{
public:
    CFixedFunction() = default;
    ~CFixedFunction();
    CFixedFunction(const CFixedFunction&) = delete;
    CFixedFunction& operator=(const CFixedFunction&) = delete;

    // 0 with a logged reason when OpenGL refuses the generated text.
    GLuint VertexProgram(const SVertexKey& key);
    static GLuint Build(GLenum target, const std::string& text);
    GLuint FragmentProgram(const SFragmentKey& key);
    void FreeDeviceObjects();

    static std::string VertexText(const SVertexKey& key);
    static std::string FragmentText(const SFragmentKey& key);
    // Whether the fragment stages use only operations the layer carries out.
    static bool Supported(const SFragmentKey& key, const char** why);

    size_t ProgramCount() const { return m_vertex.size() + m_fragment.size(); }

    // The end of every vertex program, generated or translated: Direct3D's clip space to OpenGL's (y flip,
    // half-pixel shift, depth range) from the temporary `clip`, and the point size clamped to the render
    // states' minimum and maximum. `scratch` is a temporary they may overwrite.
    static void PositionEnd(std::ostream& p, const char* clip, const char* scratch);
    static void PointSizeEnd(std::ostream& p, const char* size, const char* scratch);

private:
    std::map<std::string, GLuint> m_vertex;
    std::map<std::string, GLuint> m_fragment;
};
