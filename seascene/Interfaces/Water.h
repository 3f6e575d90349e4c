#pragma once

// The open sea of the battle and chart views: a grid of nx by nz cells that follows the view over an endless
// sea, lifted every frame by seven travelling sine waves, and the height and tilt of the same waves under a
// ship. It draws with the device it is handed, not through the engine's renderer.

#include "d3d8.h"

class CWater
{
public:
    CWater();
    CWater(const CWater&) = delete;
    CWater& operator=(const CWater&) = delete;

    virtual void SetTime(int time);
    virtual void SetArea(float x, float z);
    virtual void SetDetail(int detail);
    virtual void SetAmplitude(float amplitude);
    virtual int PrimitiveCount();
    virtual void Build(int nx, int nz, int sizeX, int sizeZ);
    virtual void Render();
    virtual void SetDevice(IDirect3DDevice8* device);
    virtual void SetTextures(IDirect3DTexture8* base, IDirect3DTexture8* dot3, IDirect3DTexture8* bump);
    virtual void SetBumpMapping(BYTE on);
    virtual void SetDot3Pass(BYTE on);
    virtual void SetScrollAngle(float radians);
    // Seats an object on three surface points given as (x, z): rows side, up, forward and the translation.
    virtual void FloatMatrix(float out[16], const float p0[2], const float p1[2], const float p2[2], float heightScale);
    virtual void ReleaseDeviceObjects();
    virtual float HeightAt(float x, float z);
    virtual void SetFullBrightness(BYTE on);
    virtual ~CWater();

    // The grid's height for a raw wave sum: the crest above 0.4 folds back down.
    static float CrestHeight(float rawSum, float amplitude);

    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr UINT kVertexSize = 24;
    // With the DOT3 light the sea is drawn once from vertices that carry both layers.
    static constexpr DWORD kLitVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
    static constexpr UINT kLitVertexSize = 36;

private:
    struct SWave
    {
        float sine;   // the raw sum
        float cosine; // the shade sum
    };

    SWave GridWave(int column, int row) const;
    // The base layer's colour and texture coordinates at a window vertex.
    void BaseLayer(int column, int row, const SWave& wave, DWORD& colour, float& u, float& v) const;
    void MakeBuffers();
    void FillBands();
    void FillFlatGrid();
    void FillBase();
    void FillLit(float scrollU, float scrollV);
    void Draw();
    void DrawLit();
    void DrawBands(IDirect3DVertexBuffer8* vertices, DWORD format, UINT stride);
    void StageDefaults();
    void ReleaseBuffers();
    void SetStage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void SetSampling(DWORD stage, DWORD coordinates);
    void SetBumpStage(DWORD stage, DWORD coordinates);

    int m_nx = 0;
    int m_nz = 0;
    int m_shift = 0;
    int m_windowColumn = 0;
    int m_windowRow = 0;
    int m_cellX = 0;
    int m_cellZ = 0;
    int m_fractionX = 0;
    int m_fractionZ = 0;
    int m_detail = 0;
    IDirect3DTexture8* m_baseTexture = nullptr;
    IDirect3DTexture8* m_dot3Texture = nullptr;
    IDirect3DTexture8* m_bumpTexture = nullptr;
    float m_bumpMatrix[4][4] = {};
    IDirect3DVertexBuffer8* m_baseVertices = nullptr;
    IDirect3DVertexBuffer8* m_litVertices = nullptr;
    IDirect3DIndexBuffer8* m_indices = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    int m_filledTime = 0;
    int m_time = 0;
    int m_filledVertices = 0;
    int m_bandWidth = 6;
    int m_bandPrimitives[64] = {};
    int m_bandCount = 0;
    float m_amplitude = 0.0f;
    int m_primitiveCounter = 0;
    int m_indexCount = 0;
    BYTE m_bumpMapping = 0;
    BYTE m_dot3Pass = 0;
    float m_sine[1024];
    float m_scrollAngle = 0.0f;
    int m_colourShift = 1;

    // A new buffer holds no wave yet, whatever the time: each buffer is filled at its first draw.
    bool m_baseFilled = false;
    bool m_litFilled = false;
    int m_litFilledTime = 0;
    // The buffers were given up for a lost device and are made again once it is usable.
    bool m_remakeAfterLoss = false;
};
