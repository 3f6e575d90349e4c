/*
 * Declares a batching renderer: callers work through an abstract interface, while the class behind
 * it keeps dynamic vertex and index buffers and a fixed array of command words that a flush
 * empties. MakeRoom ties the three stores together, since running short in one of them flushes the
 * whole batch. Device state belongs to the block: what it changes is remembered in the saved
 * matrices, viewport, material, stage copies and state savers, and Close puts it back. Calls
 * therefore have to be bracketed by Begin and End.
 */
#pragma once

#include "ManagedResrc.h"
#include "Matrix4x4.h"
#include "RenderStateSaver.h"
#include "d3d8.h"

#include <cstdint>
#include <optional>

class CBaseResrc;
class CGraphics;
class CResrcDynVertexBuffer;
class CResrcDynIndexBuffer;

namespace NGantrova
{
// Screen-space triangles with up to two textures and free control over blending, alpha and depth tests
// and the eight texture stages. Every operation but Begin and End needs an open block.
class IMultiTextureRenderer
{
public:
    // One texture stage state and its value; SetStageStates takes an array of these with its
    // length.
    struct pair
    {
        std::uint32_t type;
        std::uint32_t value;
    };
    struct blend
    {
        std::uint32_t source;
        std::uint32_t destination;
        std::uint32_t on;
    };
    // The switch sits between the function and the reference value, unlike in blend, where it
    // comes last. Brace initialisers have to follow that order.
    struct alphatest
    {
        std::uint32_t function;
        std::uint32_t on;
        std::uint32_t reference;
    };
    // 36 bytes: position, diffuse and specular colour, two texture coordinate pairs.
    struct vertex
    {
        float x, y, z;
        std::uint32_t diffuse;
        std::uint32_t specular;
        float u0, v0, u1, v1;
    };

    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void SetTextures(CBaseResrc* texture0, CBaseResrc* texture1) = 0;
    virtual void ResetStage(unsigned stage) = 0;
    virtual void SetStageStates(unsigned stage, const pair* states, unsigned count) = 0;
    virtual void SetTextureFactor(unsigned long color) = 0;
    virtual void SetMode(unsigned mode, bool linearFilter) = 0;
    virtual void SetBlend(const blend* b) = 0;
    virtual void SetAlphaTest(const alphatest* a) = 0;
    virtual void SetDepthMode(unsigned depth) = 0;
    virtual void SetWorldMatrix(const D3DMATRIX& m) = 0;
    virtual void SetViewMatrix(const D3DMATRIX& m) = 0;
    virtual void SetProjectionMatrix(const D3DMATRIX& m) = 0;
    virtual void SetViewport(const D3DVIEWPORT8& vp) = 0;
    virtual void SetScreenRect(const RECT* r) = 0;
    virtual void DrawIndexed(const vertex* v, const unsigned short* indices, unsigned vertexCount,
                             unsigned triangleCount) = 0;
    virtual void DrawTriangles(const vertex* v, unsigned triangleCount) = 0;
    virtual void Flush() = 0;

protected:
    // Protected and not virtual, so nobody can delete a renderer through the interface; the owner
    // has to hold the concrete class, whose destructor is virtual.
    ~IMultiTextureRenderer() = default;
};
} // namespace NGantrova

class CMTextureRenderer : public NGantrova::IMultiTextureRenderer
{
public:
    // Has to describe the vertex struct field by field: 12 bytes of position, 4 of diffuse, 4 of
    // specular and two pairs of 8 make 36. D3DFVF_XYZ marks untransformed positions, so the world,
    // view and projection matrices apply to them.
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
    static constexpr unsigned kStride = 36;
    static constexpr unsigned kVertices = 1024;
    static constexpr unsigned kIndices = 1024;
    // 1020 bytes are 255 words, of which 254 can hold commands because the last is kept for the
    // end marker.
    static constexpr unsigned kCommandBytes = 1020;

    explicit CMTextureRenderer(CGraphics& graphics);
    virtual ~CMTextureRenderer();
    // A copy would share the buffers and the write positions inside them, and both objects would
    // then restore the same device state.
    CMTextureRenderer(const CMTextureRenderer&) = delete;
    CMTextureRenderer& operator=(const CMTextureRenderer&) = delete;

    void Begin() override;
    void End() override;
    void SetTextures(CBaseResrc* texture0, CBaseResrc* texture1) override;
    void ResetStage(unsigned stage) override;
    void SetStageStates(unsigned stage, const pair* states, unsigned count) override;
    void SetTextureFactor(unsigned long color) override;
    void SetMode(unsigned mode, bool linearFilter) override;
    void SetBlend(const blend* b) override;
    void SetAlphaTest(const alphatest* a) override;
    void SetDepthMode(unsigned depth) override;
    void SetWorldMatrix(const D3DMATRIX& m) override;
    void SetViewMatrix(const D3DMATRIX& m) override;
    void SetProjectionMatrix(const D3DMATRIX& m) override;
    void SetViewport(const D3DVIEWPORT8& vp) override;
    void SetScreenRect(const RECT* r) override;
    void DrawIndexed(const vertex* v, const unsigned short* indices, unsigned vertexCount,
                     unsigned triangleCount) override;
    void DrawTriangles(const vertex* v, unsigned triangleCount) override;
    void Flush() override;

    unsigned CommandRoom() const { return m_commandRoom; }
    bool InBlock() const { return m_inBlock; }

private:
    // Direct3D 8 numbers its texture stage states from 1 to 28, so 29 entries let a state type
    // serve directly as the index, with entry 0 left over.
    struct SStageBlock
    {
        std::uint32_t stage = 0;
        std::uint32_t atBegin[29] = {};
        std::uint32_t written[29] = {};
        std::uint32_t changed = 0;

        void Read(unsigned stageNumber);
        void Set(std::uint32_t type, std::uint32_t value);
        void Restore();
    };

    void CheckInBlock() const;
    // Puts back whatever the open block changed and gives back what it holds, on every way out of a block;
    // the first failed restore is returned, after everything was put back.
    HRESULT Close();
    // Flushes when the command area (and the buffers) cannot take that much more; one word always stays
    // free for the end marker.
    void MakeRoom(unsigned commandBytes, unsigned indexBytes = 0, unsigned vertexBytes = 0);
    void Word(std::uint32_t w);
    void Lock();
    void Unlock();
    void Execute();
    void StageDefaults(unsigned stage);
    void CopyTriangles(const vertex* v, const unsigned short* indices, unsigned triangleCount);

    // Held by reference, so the graphics object has to outlive the renderer.
    CGraphics& m_graphics;
    CResrcDynVertexBuffer* m_vertexBuffer = nullptr;
    CResrcDynIndexBuffer* m_indexBuffer = nullptr;
    std::uint16_t* m_indexWrite = nullptr;
    std::uint8_t* m_vertexWrite = nullptr;
    std::uint32_t* m_commandWrite = nullptr;
    std::uint32_t m_commands[kCommandBytes / 4] = {};
    unsigned m_indexRoom = 0;
    unsigned m_vertexRoom = 0;
    unsigned m_commandRoom = 0;
    unsigned m_baseVertex = 0;
    bool m_inBlock = false;
    bool m_deviceSaved = false;
    CResrcPin m_vertexPin, m_indexPin;
    D3DVIEWPORT8 m_savedViewport{};
    CMatrix4x4 m_savedWorld, m_savedView, m_savedProjection;
    D3DMATERIAL8 m_savedMaterial{};
    SStageBlock m_stages[8];
    // Optional, so that a saver can be created and destroyed while the renderer itself lives on.
    std::optional<CRenderStateSaver> m_savers[12];
};
