#pragma once

#include "ManagedResrc.h"
#include "Matrix4x4.h"
#include "RenderStateSaver.h"
#include "TextureStageStateSaver.h"
#include "d3d8.h"

#include <cstdint>
#include <optional>

class CBaseResrc;
class CResrcDynVertexBuffer;
class CResrcDynIndexBuffer;

// What a render-state command carries: how stage 0 gets its texture (1 none, 2 an image's tile, 3 a
// texture), the resource (one reference while the command waits), and the blend set-up.
struct SRenderStateRecord
{
    std::uint32_t kind;
    CBaseResrc* resource;
    std::uint32_t tile;
    std::uint32_t renderMode;
    std::uint32_t alphaFunction;
    std::uint32_t alphaReference;
};

// The batching back end of the 2D renderer: between Begin and End it owns the device state that 2D drawing
// touches, and the caller's vertices, indices and byte-coded commands reach the device only when the
// command area is executed.
class CDynamicRenderer
{
public:
    enum EOpcode : std::uint8_t
    {
        OP_TEXTURED_QUADS = 1,
        OP_QUADS = 2,
        OP_LINES = 3,
        OP_LINE_STRIP = 4,
        OP_TRIANGLES = 6,
        OP_INDEXED_TRIANGLES = 7,
        OP_VIEWPORT = 8,
        OP_RENDER_STATE = 9,
        OP_FILTER = 10,
        OP_DEPTH = 11,
    };
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr unsigned kStride = 24;

    CDynamicRenderer(unsigned vertexCapacity, unsigned indexCapacity, unsigned commandCapacity);
    virtual ~CDynamicRenderer();
    CDynamicRenderer(const CDynamicRenderer&) = delete;
    CDynamicRenderer& operator=(const CDynamicRenderer&) = delete;

    void Begin();
    void End();
    void ExecuteIfNotEmpty();

    // The area the caller writes into; it advances the write positions and the room counters itself.
    std::uint16_t* m_indexWrite = nullptr;
    std::uint8_t* m_vertexWrite = nullptr;
    std::uint8_t* m_commandWrite = nullptr;
    std::uint16_t* m_indexBase = nullptr;
    std::uint8_t* m_vertexBase = nullptr;
    std::uint8_t* m_commandBase = nullptr;
    unsigned m_vertexCapacity;
    unsigned m_indexCapacity;
    unsigned m_commandCapacity;
    unsigned m_vertexRoom = 0;
    unsigned m_indexRoom = 0;
    unsigned m_commandRoom = 0;
    unsigned m_baseVertex = 0;
    int m_lastQuadCommand = -1;
    int m_recordsInFlight = 0;

private:
    struct SStateBlock;

    void Open();
    void Lock();
    void Unlock();
    void Execute();
    void ExecuteCommands(const std::uint8_t*& at);
    // Gives back the references of the render-state records from `from` to the write position, which will
    // not be executed.
    void Discard(const std::uint8_t* from);
    // Puts back whatever the open block changed and gives back what it holds, on every way out of a block;
    // the result of restoring the viewport is returned after everything else was done.
    HRESULT Close();
    void Viewport(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SwitchRenderState(const SRenderStateRecord& record);
    void ApplyMode(std::uint32_t mode, const SRenderStateRecord& record);
    void BindTexture();
    void UnbindTexture();

    CResrcDynVertexBuffer* m_vertexBuffer = nullptr;
    CResrcDynIndexBuffer* m_indexBuffer = nullptr;
    SRenderStateRecord m_record{};
    bool m_textureBound = false;
    CMatrix4x4 m_savedWorld, m_savedView, m_savedProjection, m_savedTexture0;
    D3DVIEWPORT8 m_savedViewport{};
    IDirect3DBaseTexture8* m_savedTexture = nullptr;
    bool m_transformsSaved = false;
    bool m_textureSaved = false;
    bool m_viewportSaved = false;
    SStateBlock* m_stateBlock = nullptr;
    CResrcPin m_vertexPin, m_indexPin;
};
