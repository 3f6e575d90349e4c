#pragma once

// A hidden window with a device on it, and pixel checks that save the frame when they fail.

#include "D3D8Log.h"
#include "d3d8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

class CDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override;
    void TearDown() override;

    // Device parameters the fixture uses; tests may change them before calling MakeDevice again.
    D3DPRESENT_PARAMETERS Parameters() const;

    // The current render target as BGRA bytes, top row first.
    std::vector<std::uint8_t> Frame(int* width = nullptr, int* height = nullptr);
    D3DCOLOR Pixel(int x, int y);
    // Compares each channel within the tolerance; on a mismatch saves the frame as <test name>.png.
    ::testing::AssertionResult PixelNear(int x, int y, D3DCOLOR expected, int tolerance = 3);

    IDirect3DTexture8* SolidTexture(UINT size, D3DCOLOR colour, D3DFORMAT format = D3DFMT_A8R8G8B8);

    struct STlVertex
    {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u, v;
    };
    static constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // A screen-space rectangle as a strip, covering pixels [x0, x1) x [y0, y1).
    void DrawRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f);

    SDL_Window* m_window = nullptr;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
};

// Collects the layer's log lines while it lives, so that expected refusals stay out of the test output.
class CLogCapture
{
public:
    CLogCapture();
    ~CLogCapture();
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    ND3D8Log::Sink m_previous;
    std::vector<std::string> m_lines;
};

ULONG References(IUnknown* object);

// Stage 0 passes the vertex colour through, whatever texture is set.
void DiffuseOnly(IDirect3DDevice8* device);
// Stage 0 passes its texture through.
void TextureOnly(IDirect3DDevice8* device);
// A 2x2 texture: red, green on top; blue, white below.
IDirect3DTexture8* QuadrantTexture(IDirect3DDevice8* device);

// Row-vector matrices built by hand.
D3DMATRIX IdentityMatrix();
D3DMATRIX TranslationMatrix(float x, float y, float z);
D3DMATRIX PerspectiveMatrix(float fovY, float aspect, float zn, float zf);
DWORD FloatBits(float value);
