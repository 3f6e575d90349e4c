#pragma once

#include "Matrix4x4.h"
#include "ZBuffer.h"
#include "d3d8.h"

#include <cstdint>

// Rasterises indexed triangle lists into its own low-resolution depth buffer and counts the pixels that
// pass the depth test: large objects are written as occluders, and the triangles of a bounding box are
// drawn in test mode to learn whether anything behind it could be seen. All working values of a draw
// live in the call, so cullers are independent of each other; only the reciprocal table is shared.
class COcclusionCuller : public CZBuffer
{
public:
    // Render flags.
    enum
    {
        RENDER_INSIDE = 1, // every vertex lies inside the view volume: no clipping
        RENDER_TEST = 2    // test only: nothing written, nothing marked dirty
    };
    enum
    {
        CLIP_NEAR = 0x02,
        CLIP_FAR = 0x04,
        CLIP_LEFT = 0x08,
        CLIP_RIGHT = 0x10,
        CLIP_TOP = 0x20,
        CLIP_BOTTOM = 0x40
    };
    enum
    {
        ENTRIES = 128,
        RECIPROCALS = 2048
    };

    struct SProjected
    {
        std::int32_t x, y, z;
        float invW;
    };
    struct STransformed
    {
        float x, y, z, w;
        std::uint32_t clipFlags;
        const void* source;
        SProjected* projected;
    };

    COcclusionCuller();
    COcclusionCuller(int width, int height, int bytesPerPixel, int hierarchical);

    void Create(int width, int height, int bytesPerPixel, int hierarchical) override;
    void Clear() override;
    ~COcclusionCuller() override;
    virtual COcclusionCuller* SetMatrix(const float* matrix);
    virtual void Render(const void* vertices, int stride, int vertexCount, const std::uint16_t* indices,
                        int triangleCount, const RECT* dirtyRect, unsigned flags);
    virtual const D3DMATRIX* ViewportMatrix() const { return &m_viewportMatrix; }
    virtual void ResetCounters();
    virtual unsigned PassedPixels() const { return m_passedPixels; }
    virtual unsigned RasterizedPixels() const { return m_rasterizedPixels; }
    virtual unsigned CoveredPixels() const { return m_coveredPixels; }
    virtual unsigned PixelCount() const { return m_pixelCount; }

    // The process-wide table of 2^31 / i, made once.
    static const std::int32_t* ReciprocalTable();
    // The clip flags of a clip-space point.
    static std::uint32_t ClipFlags(float x, float y, float z, float w);

    const D3DVIEWPORT8& Viewport() const { return m_viewport; }
    const D3DMATRIX& CombinedMatrix() const { return m_combined; }
    // The rounding mode found by the last Render.
    int SavedRoundingMode() const { return static_cast<int>(m_savedControlWord); }

private:
    SProjected* m_projected = nullptr;
    STransformed* m_transformed = nullptr;
    D3DVIEWPORT8 m_viewport{};
    CMatrix4x4 m_viewportMatrix;
    CMatrix4x4 m_combined;
    CMatrix4x4 m_matrix;
    std::uint32_t m_savedControlWord = 0;
    std::uint32_t m_rasterizedPixels = 0;
    std::uint32_t m_passedPixels = 0;
    std::uint32_t m_coveredPixels = 0;
    std::uint32_t m_pixelCount = 0;
};
