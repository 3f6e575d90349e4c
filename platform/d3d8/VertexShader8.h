#pragma once

// A vertex shader made by CreateVertexShader: its declaration and, when it has a function, the ARB vertex
// programs translated from its vs.1.1 tokens. Internal to the layer.

#include "ShaderTranslator.h"

#include <SDL_opengl.h>

#include <string>
#include <vector>

constexpr int kMaxStreams = 2;

// One input register the declaration loads: where it lies in which stream, and its D3DVSDT type.
struct SDeclaredRegister
{
    BYTE reg = 0;
    BYTE stream = 0;
    BYTE type = 0;
    UINT offset = 0;
};

class CVertexShader8
{
public:
    CVertexShader8() = default;
    ~CVertexShader8();
    CVertexShader8(const CVertexShader8&) = delete;
    CVertexShader8& operator=(const CVertexShader8&) = delete;

    // Reads the declaration and translates the function (null for none); false with the reason.
    bool Create(const DWORD* declaration, const DWORD* function, std::string& why);
    void FreeDeviceObjects();

    const std::vector<DWORD>& Declaration() const { return m_declaration; }
    const std::vector<DWORD>& Function() const { return m_translation.tokens; }
    const std::vector<SDeclaredRegister>& Registers() const { return m_registers; }
    // Bytes of one vertex in the stream, 0 for a stream the declaration does not read.
    UINT StreamBytes(int stream) const { return m_streamBytes[stream]; }
    bool HasFunction() const { return !m_translation.tokens.empty(); }

    // The program with the fog coordinate taken from oFog (vertex fog) or from the position's w (table
    // fog); built on first use, 0 with a logged reason when OpenGL refuses it.
    GLuint Program(bool fogFromDepth);
    std::string ProgramText(bool fogFromDepth) const;

private:
    bool ReadDeclaration(const DWORD* tokens, std::string& why);

    std::vector<DWORD> m_declaration;
    std::vector<SDeclaredRegister> m_registers;
    UINT m_streamBytes[kMaxStreams] = {};
    SShaderTranslation m_translation;
    GLuint m_programs[2] = {};
};
