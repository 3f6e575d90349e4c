/*
 * Makes and draws a moving sea: a window of grid cells whose heights, shades and normals are
 * summed from seven waves of position and time. SetDevice comes first, then Build, which sizes the
 * grid, makes the buffers and resets window, detail and base texture, so SetTextures, SetArea and
 * SetDetail follow it. Each frame SetTime moves the waves, and Render refills a vertex buffer if
 * the time has changed and draws the front part of one index strip. Draw chooses a plain or a DOT3
 * pass, whose fills share GridWave and BaseLayer. HeightAt and FloatMatrix compute from the wave
 * formula and need no buffers.
 */
#include "Water.h"

#include "platform/win32/Messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// One table step: a whole period over the 1,024 entries.
constexpr float kSineStep = 0.0061359233f;
// Masking works as a wrap because the table length is a power of two: phase 1,030 reads entry 6.
constexpr int kTableMask = 1023;
// A quarter of the 1,024 entries; adding it to a phase reads the cosine from the sine table.
constexpr int kQuarterTurn = 256;

constexpr float kWeight2 = 1.2f;
constexpr float kWeight3 = 0.4f;
// The sum of all seven weights, five of 1 plus 1.2 and 0.4, so the divided wave sums stay within
// about -1 to 1. A changed weight needs a changed divisor, or the shades and packed normals leave
// their range.
constexpr float kDivisor = 6.6f;
constexpr float kHeightScale = 2.5f;
constexpr float kCrest = 0.4f;

// The analytic heights repeat after this many time steps, so a long battle keeps the precision of its start.
constexpr int kTimePeriod = 10000000;
constexpr double kPi = 3.14159;

// Beyond this the window stops following: floats no longer hold whole cells there.
constexpr int kMaxWindow = 1 << 24;

// Eight is the smallest power of two that holds a band of 6 cells; with 4 columns nothing would be
// drawn.
constexpr int kMinColumns = 8;
constexpr int kMaxColumns = 256;
constexpr int kMaxVertices = 65536;

struct SVertex
{
    float x, y, z;
    DWORD colour;
    float u, v;
};
// The size is also the stride given to Direct3D; a mismatch would shift every vertex after the
// first.
static_assert(sizeof(SVertex) == CWater::kVertexSize);

// The lit sea's vertex: the wave normal as the diffuse colour with the DOT3 texture's coordinates, the base shade
// as the specular colour with the base texture's.
struct SLitVertex
{
    float x, y, z;
    DWORD normal;
    DWORD shade;
    float u, v;
    float baseU, baseV;
};
static_assert(sizeof(SLitVertex) == CWater::kLitVertexSize);

// Direct3D takes float stage states through a DWORD parameter, so the bits must pass unchanged:
// 1.0f goes in as 0x3F800000, not as 1.
DWORD FloatBits(float value)
{
    return std::bit_cast<DWORD>(value);
}

// Packs without masking, so each part must lie in 0 to 255 or it spills into its neighbour. The
// alpha byte stays 0.
DWORD Colour(int red, int green, int blue)
{
    return (static_cast<DWORD>(red) << 16) | (static_cast<DWORD>(green) << 8) | static_cast<DWORD>(blue);
}

template <class TVertex> void PutVertex(BYTE* data, int index, const TVertex& vertex)
{
    std::memcpy(data + static_cast<std::size_t>(index) * sizeof(TVertex), &vertex, sizeof(TVertex));
}

// Window origin and remainder along one axis. A negative coordinate, or one before any grid exists, puts the
// window at the origin.
void PlaceWindow(float coordinate, int cell, int& window, int& fraction)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also lands
    // at the origin.
    if (cell <= 0 || !(coordinate >= 0.0f))
    {
        window = 0;
        fraction = 0;
        return;
    }
    // With a cell of 10, coordinate 37.5 gives window 3, a rest of 7.5 and fraction 7.
    const float cells = coordinate / static_cast<float>(cell);
    window = cells < static_cast<float>(kMaxWindow) ? static_cast<int>(cells) : kMaxWindow;
    const float rest = coordinate - static_cast<float>(cell) * static_cast<float>(window);
    // The inner clamp absorbs rounding and the distance beyond a window stopped at its limit
    // before the cast to int; the outer one keeps the fraction below a whole cell.
    fraction = std::clamp(static_cast<int>(std::clamp(rest, 0.0f, static_cast<float>(cell))), 0, cell - 1);
}

// Why a grid cannot be built, or null: the band table, the 16-bit indices and the band walk hold only within
// these limits, and HeightAt divides by the cell sizes.
const char* GridRefusal(int nx, int nz, int sizeX, int sizeZ)
{
    // Rows are addressed by a shift of the column count, which needs a power of two. This test and
    // the next also leave both counts above zero for the divisions below.
    if (nx < kMinColumns || nx > kMaxColumns || (nx & (nx - 1)) != 0)
        return "the columns must be a power of two from 8 to 256";
    // The bands grow as a square from the corner, so there must be a row for each column they
    // reach.
    if (nz < nx)
        return "there must be at least as many rows as columns";
    // Multiplied in 64 bits, so a huge row count cannot overflow and pass the test.
    if (static_cast<long long>(nx) * nz > kMaxVertices)
        return "more than 65536 vertices";
    if (sizeX / nx < 1 || sizeZ / nz < 1)
        return "a cell would be smaller than 1";
    return nullptr;
}

// Returns the length from before scaling; a zero vector is left as it is and reported as 0, which
// FloatMatrix uses to spot points in a line.
float Normalize(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            v[k] /= length;
    return length;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

CWater::CWater()
{
    // Only the upper left 2 x 2 part goes to the bump stages, and Render rewrites that part before
    // each draw.
    for (int k = 0; k < 3; ++k)
        m_bumpMatrix[k][k] = 1.0f;
    // The angle is summed step by step in single precision, as the table has always been made.
    float angle = 0.0f;
    for (float& entry : m_sine)
    {
        entry = static_cast<float>(std::sin(static_cast<double>(angle)));
        angle += kSineStep;
    }
}

CWater::~CWater()
{
    ReleaseBuffers();
}

void CWater::SetTime(int time)
{
    m_time = time;
}

// Splits the position by the current cell sizes, so it has to be called again after Build, which
// puts the window back at the origin. The fraction does not move the vertices; it only shifts the
// base texture in BaseLayer.
void CWater::SetArea(float x, float z)
{
    PlaceWindow(x, m_cellX, m_windowColumn, m_fractionX);
    PlaceWindow(z, m_cellZ, m_windowRow, m_fractionZ);
}

// The upper limit matters too: FillBands may write bands that reach past the last column, and a
// detail of at most m_nx keeps them out of the draw.
void CWater::SetDetail(int detail)
{
    // Below 0 the draw would read the band table before its first entry.
    m_detail = std::clamp(detail, 0, m_nx);
}

void CWater::SetAmplitude(float amplitude)
{
    m_amplitude = amplitude;
}

// Counts the triangles of the last Render, including the degenerate ones that join the strip.
int CWater::PrimitiveCount()
{
    return m_primitiveCounter;
}

// A refused grid leaves the buffers released, so nothing is drawn, while the cell sizes of an
// earlier grid stay and HeightAt goes on measuring with them.
void CWater::Build(int nx, int nz, int sizeX, int sizeZ)
{
    ReleaseBuffers();
    m_remakeAfterLoss = false;
    m_bandCount = 0;
    m_detail = 0;
    if (const char* refusal = GridRefusal(nx, nz, sizeX, sizeZ))
    {
        const std::string line = "CWater::Build: refused a grid of " + std::to_string(nx) + " x " + std::to_string(nz) +
                                 " over " + std::to_string(sizeX) + " x " + std::to_string(sizeZ) + ": " + refusal +
                                 "\n";
        OutputDebugStringA(line.c_str());
        return;
    }
    m_nx = nx;
    m_nz = nz;
    // Integer division: a size of 1,000 over 64 columns gives cells of 15, and the grid then spans
    // 960.
    m_cellX = sizeX / nx;
    m_cellZ = sizeZ / nz;
    m_windowColumn = 0;
    m_windowRow = 0;
    m_fractionX = 0;
    m_fractionZ = 0;
    // The shift equals the logarithm of the column count, 6 for 64 columns, so column + (row <<
    // m_shift) is the vertex index everywhere.
    m_shift = std::countr_zero(static_cast<unsigned>(nx));
    // The base texture is dropped here, so SetTextures has to come after Build.
    m_baseTexture = nullptr;
    m_bandWidth = 6;
    // The whole window: the bands reach at least nx columns, and the window never shows more than the grid has.
    m_detail = m_nx;
    // Without a device no buffers are made and no later remake is noted, which is why SetDevice
    // must come before Build.
    if (!m_device)
        return;
    // Buffers made on a lost device would block its reset; they are made at the first draw after it.
    if (m_device->TestCooperativeLevel() != D3D_OK)
    {
        m_remakeAfterLoss = true;
        return;
    }
    MakeBuffers();
}

// Each buffer that fails to be made is left null. Render needs the base vertices and the indices,
// while a missing lit buffer only sends Draw to the plain pass.
void CWater::MakeBuffers()
{
    // Room for 4 indices of 2 bytes per padded cell; FillBands works out its capacity from the
    // same product, so the two must change together.
    const UINT indexBytes = static_cast<UINT>((m_nz + 8) * (m_nx + 8) * 8);
    if (m_device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_indices) !=
        D3D_OK)
        m_indices = nullptr;
    if (m_indices)
        FillBands();
    m_device->SetVertexShader(kVertexFormat);
    const UINT vertexBytes = static_cast<UINT>(m_nx * m_nz) * kVertexSize;
    const DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    if (m_device->CreateVertexBuffer(vertexBytes, usage, kVertexFormat, D3DPOOL_DEFAULT, &m_baseVertices) != D3D_OK)
        m_baseVertices = nullptr;
    const UINT litBytes = static_cast<UINT>(m_nx * m_nz) * kLitVertexSize;
    if (m_device->CreateVertexBuffer(litBytes, usage, kLitVertexFormat, D3DPOOL_DEFAULT, &m_litVertices) != D3D_OK)
        m_litVertices = nullptr;
    if (m_baseVertices)
        FillFlatGrid();
    // The flat grid does not count as filled, so the first draw replaces it with waves.
    m_baseFilled = false;
    m_litFilled = false;
}

// One triangle strip of L-shaped bands grown from the corner (0, 0), so that the first k bands cover the
// square of 6k cells there and the detail is a prefix of the strip.
void CWater::FillBands()
{
    m_bandCount = 0;
    m_indexCount = 0;
    // Entry k holds the triangle count of the first k bands, so entry 0 stays 0 and m_bandCount
    // can index the table directly.
    m_bandPrimitives[0] = 0;
    BYTE* data = nullptr;
    if (m_indices->Lock(0, 0, &data, 0) != D3D_OK)
        return;
    const int capacity = (m_nz + 8) * (m_nx + 8) * 4;
    const int width = m_bandWidth;
    int written = 0;
    auto put = [&](int column, int row)
    {
        // Bands past the grid's edge may give indices that do not fit 16 bits; they lie beyond the
        // part DrawBands uses.
        const auto index = static_cast<std::uint16_t>(column + (row << m_shift));
        std::memcpy(data + 2 * written, &index, 2);
        ++written;
    };
    constexpr int kBandTableSize = static_cast<int>(sizeof m_bandPrimitives / sizeof m_bandPrimitives[0]);
    for (int q = 0; q < m_nx && m_bandCount + 1 < kBandTableSize; q += width)
    {
        // Exact index count of the band, with its opening repeat and the closing one: 86 for q = 0
        // and 254 for q = 6. It is checked before writing, so a band is stored whole or not at
        // all. The count is even, so each band starts at an even index and keeps the same winding.
        const int bandIndices = 2 + 2 * (width + 1) * (2 * q + width);
        if (written + bandIndices > capacity)
            break;
        // Repeats the band's first index, since the loop begins with the same vertex; together
        // with the closing repeat of the band before, this makes the jump between bands
        // degenerate.
        put(q, 1);
        int r = 0;
        // The upright arm of the L: columns q to q + 6 from row 0 down to row q + 6. Each pass
        // lays one row of cells going right and the next coming back, so it takes rows in pairs
        // and the width must be even.
        for (; r < q + width; r += 2)
        {
            for (int k = 0; k <= width; ++k)
            {
                put(q + k, r + 1);
                put(q + k, r);
            }
            for (int k = width; k >= 0; --k)
            {
                put(q + k, r + 1);
                put(q + k, r + 2);
            }
        }
        const int end = r;
        // The other arm: rows q to q + 6, from column q back to column 0, one column of cells at a
        // time. The first band has q = 0 and skips it.
        for (int c = end - width - 1; c >= 0; --c)
            for (int m = 0; m <= width; ++m)
            {
                put(c + 1, end - m);
                put(c, end - m);
            }
        ++m_bandCount;
        // A strip has two triangles fewer than indices, and the closing repeat written next is
        // counted in: the first band writes 85 indices, then the repeat makes 86, which gives 84
        // triangles.
        m_bandPrimitives[m_bandCount] = written - 1;
        // The last index once more joins the next band through degenerate triangles.
        std::uint16_t last = 0;
        std::memcpy(&last, data + 2 * (written - 1), 2);
        std::memcpy(data + 2 * written, &last, 2);
        ++written;
    }
    m_indexCount = written;
    m_indices->Unlock();
}

// Gives the new buffer defined contents, with positions in whole cells. They are seen only if the
// buffer cannot be locked for its first wave fill.
void CWater::FillFlatGrid()
{
    BYTE* data = nullptr;
    if (m_baseVertices->Lock(0, 0, &data, 0) != D3D_OK)
        return;
    for (int row = 0; row < m_nz; ++row)
        for (int column = 0; column < m_nx; ++column)
        {
            const SVertex vertex{static_cast<float>(column),
                                 0.0f,
                                 static_cast<float>(row),
                                 Colour(0, 0, 128),
                                 static_cast<float>(column) / static_cast<float>(m_nx),
                                 1.0f - static_cast<float>(row) / static_cast<float>(m_nz)};
            PutVertex(data, column + (row << m_shift), vertex);
        }
    m_baseVertices->Unlock();
}

float CWater::CrestHeight(float rawSum, float amplitude)
{
    const float folded = rawSum > kCrest ? 2.0f * kCrest - rawSum : rawSum;
    return folded * amplitude * kHeightScale;
}

// Takes absolute grid coordinates, not window ones, so a wave keeps its place in the world when
// the window moves. The sine sum becomes the height, and the cosine sum of the same phases the
// shade and part of the normal.
CWater::SWave CWater::GridWave(int column, int row) const
{
    // Phases in table steps; unsigned arithmetic wraps by multiples of the table, which the mask ignores.
    const auto a = static_cast<std::uint32_t>(column);
    const auto b = static_cast<std::uint32_t>(row);
    const auto t = static_cast<std::uint32_t>(m_time);
    const auto h = static_cast<std::uint32_t>(m_time >> 1);
    // At column 64, row 0 and time 0 the first phase is 256, a sine of 1, and the others fall
    // where the sine is 0, so the height sum is 1 / 6.6, about 0.15. Waves that use h move on one
    // entry in two time steps.
    const std::uint32_t phases[7] = {4 * a + 64 * b - h, 8 * a + 32 * b + t, 2 * t + 128 * a, 64 * a - 32 * b - h,
                                     64 * (a + b) - t,   128 * (a - b) + t,  128 * b - t};
    auto sine = [this](std::uint32_t phase) { return m_sine[phase & kTableMask]; };
    auto cosine = [this](std::uint32_t phase) { return m_sine[(phase + kQuarterTurn) & kTableMask]; };
    const float s = sine(phases[0]) + kWeight2 * sine(phases[1]) + kWeight3 * sine(phases[2]) + sine(phases[3]) +
                    sine(phases[4]) + sine(phases[5]) + sine(phases[6]);
    const float c = cosine(phases[0]) + kWeight2 * cosine(phases[1]) + kWeight3 * cosine(phases[2]) +
                    cosine(phases[3]) + cosine(phases[4]) + cosine(phases[5]) + cosine(phases[6]);
    return {s / kDivisor, c / kDivisor};
}

void CWater::BaseLayer(int column, int row, const SWave& wave, DWORD& colour, float& u, float& v) const
{
    // The cosine sum lies within -1 to 1, so the shade stays between 160 and 224 and needs no
    // clamp.
    const int shade = static_cast<int>(std::lround(32.0f * wave.cosine + 192.0f));
    if (m_bumpTexture)
    {
        // Red and green get five eighths of the level: shade 192 with a shift of 1 gives level 96
        // and the colour (60, 60, 96). The brightness shift acts only in this branch.
        const int level = shade >> m_colourShift;
        const int warm = (level >> 1) + (level >> 3);
        colour = Colour(warm, warm, level);
        // The texture spans the grid once and is tied to the exact position given to SetArea.
        // Taking off the fraction lets it slide smoothly instead of jumping a cell: column 16 of
        // 64 with fraction 5 of 10 gives 15.5 / 64.
        u = (static_cast<float>(column) - static_cast<float>(m_fractionX) / static_cast<float>(m_cellX)) /
            static_cast<float>(m_nx);
        v = 1.0f - (static_cast<float>(row) - static_cast<float>(m_fractionZ) / static_cast<float>(m_cellZ)) /
                       static_cast<float>(m_nz);
    }
    else
    {
        const int warm = (shade >> 2) + (shade >> 4);
        colour = Colour(warm, warm, shade >> 1);
        // Here the texture repeats ten times over the grid and is tied to the world through the
        // window offset, which relies on wrap addressing.
        u = 10.0f * static_cast<float>(m_windowColumn + column) / static_cast<float>(m_nx);
        v = 1.0f - 10.0f * static_cast<float>(m_windowRow + row) / static_cast<float>(m_nz);
    }
}

void CWater::FillBase()
{
    BYTE* data = nullptr;
    // Discarding hands back memory with undefined contents, so the loops must write every vertex
    // of the grid.
    if (m_baseVertices->Lock(0, 0, &data, D3DLOCK_DISCARD) != D3D_OK)
        return;
    int written = 0;
    for (int row = 0; row < m_nz; ++row)
    {
        const int j = m_windowRow + row;
        for (int column = 0; column < m_nx; ++column)
        {
            // The wave and the position use absolute cells, while the slot in the buffer depends
            // on the window column and row alone, so the index strip never changes.
            const int i = m_windowColumn + column;
            const SWave wave = GridWave(i, j);
            SVertex vertex{static_cast<float>(i) * static_cast<float>(m_cellX),
                           CrestHeight(wave.sine, m_amplitude),
                           static_cast<float>(j) * static_cast<float>(m_cellZ),
                           0,
                           0.0f,
                           0.0f};
            BaseLayer(column, row, wave, vertex.colour, vertex.u, vertex.v);
            PutVertex(data, column + (row << m_shift), vertex);
            ++written;
        }
    }
    m_baseVertices->Unlock();
    m_filledTime = m_time;
    m_filledVertices = written;
    m_baseFilled = true;
}

// The scroll is written into the DOT3 coordinates of the vertices, so it moves only when the
// buffer is refilled. The base layer's coordinates do not scroll.
void CWater::FillLit(float scrollU, float scrollV)
{
    BYTE* data = nullptr;
    if (m_litVertices->Lock(0, 0, &data, D3DLOCK_DISCARD) != D3D_OK)
        return;
    const float nx = static_cast<float>(m_nx);
    const float nz = static_cast<float>(m_nz);
    for (int row = 0; row < m_nz; ++row)
    {
        const int j = m_windowRow + row;
        for (int column = 0; column < m_nx; ++column)
        {
            const int i = m_windowColumn + column;
            const SWave wave = GridWave(i, j);
            // The wave normal (s, 6.5, c) scaled to 126 around 127.
            const float length = std::sqrt(wave.sine * wave.sine + wave.cosine * wave.cosine + 42.25f);
            const int red = static_cast<int>(127.0f + 126.0f * wave.sine / length);
            // 819 is 126 times 6.5, the fixed upright part of the normal. With both sums at 0 the
            // length is 6.5 and green is 253; a cosine sum of 1 gives about (127, 251, 146).
            const int green = static_cast<int>(127.0f + 819.0f / length);
            const int blue = static_cast<int>(127.0f + 126.0f * wave.cosine / length);
            SLitVertex vertex{static_cast<float>(i) * static_cast<float>(m_cellX),
                              CrestHeight(wave.sine, m_amplitude),
                              static_cast<float>(j) * static_cast<float>(m_cellZ),
                              Colour(red, green, blue),
                              0,
                              10.0f * static_cast<float>(i) / nx - scrollU,
                              10.0f * (1.0f - static_cast<float>(j) / nz) - scrollV,
                              0.0f,
                              0.0f};
            BaseLayer(column, row, wave, vertex.shade, vertex.baseU, vertex.baseV);
            PutVertex(data, column + (row << m_shift), vertex);
        }
    }
    m_litVertices->Unlock();
    m_litFilledTime = m_time;
    m_litFilled = true;
}

void CWater::Render()
{
    // Cleared before the early returns, so a frame that draws nothing reports 0 triangles.
    m_primitiveCounter = 0;
    if (!m_device)
        return;
    // A lost device keeps nothing of ours that would block its reset; the buffers come back with it.
    if (m_device->TestCooperativeLevel() != D3D_OK)
    {
        if (m_baseVertices || m_litVertices || m_indices)
        {
            ReleaseBuffers();
            m_remakeAfterLoss = true;
        }
        return;
    }
    // Grid size, detail, window and textures outlive the loss, so only the buffers have to be made
    // again.
    if (m_remakeAfterLoss)
    {
        m_remakeAfterLoss = false;
        MakeBuffers();
    }
    if (!m_baseVertices || !m_indices)
        return;
    // The matrix turns the bump offsets by 0.01 radian per time step and scales them by 0.015, so
    // a full turn takes about 628 steps.
    const double angle = static_cast<double>(m_time) * 0.01;
    const auto cosine = static_cast<float>(0.015 * std::cos(angle));
    const auto sine = static_cast<float>(0.015 * std::sin(angle));
    m_bumpMatrix[0][0] = cosine;
    m_bumpMatrix[0][1] = -sine;
    m_bumpMatrix[1][0] = sine;
    m_bumpMatrix[1][1] = cosine;
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Draw();
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void CWater::SetStage(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    m_device->SetTextureStageState(stage, type, value);
}

void CWater::SetSampling(DWORD stage, DWORD coordinates)
{
    SetStage(stage, D3DTSS_TEXCOORDINDEX, coordinates);
    SetStage(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetStage(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    SetStage(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    SetStage(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    SetStage(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}

// The offsets read here distort the coordinates of the next stage, so the texture to be rippled
// must be bound right after this one. The colour of the stage before passes through.
void CWater::SetBumpStage(DWORD stage, DWORD coordinates)
{
    m_device->SetTexture(stage, m_bumpTexture);
    SetStage(stage, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    SetStage(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStage(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    SetStage(stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    SetStage(stage, D3DTSS_BUMPENVMAT00, FloatBits(m_bumpMatrix[0][0]));
    SetStage(stage, D3DTSS_BUMPENVMAT01, FloatBits(m_bumpMatrix[0][1]));
    SetStage(stage, D3DTSS_BUMPENVMAT10, FloatBits(m_bumpMatrix[1][0]));
    SetStage(stage, D3DTSS_BUMPENVMAT11, FloatBits(m_bumpMatrix[1][1]));
    SetSampling(stage, coordinates);
}

void CWater::Draw()
{
    // Without a lit buffer the plain pass stands in, as its buffer is the one Render has made sure
    // of.
    if (m_dot3Pass && m_litVertices)
    {
        DrawLit();
        return;
    }
    DWORD stage = 0;
    // The base texture takes stage 0, or stage 1 behind the bump stage; the stage counter keeps
    // the closing disabled stage right behind it.
    if (m_bumpMapping)
        SetBumpStage(stage++, 0);
    m_device->SetTexture(stage, m_baseTexture);
    SetStage(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStage(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStage(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    SetStage(stage, D3DTSS_ALPHAARG1, m_bumpMapping ? D3DTA_DIFFUSE : D3DTA_TEXTURE);
    SetSampling(stage++, 0);
    SetStage(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Once a buffer is filled only a new time refills it, so a changed area, amplitude or
    // brightness shows when SetTime next gives another value.
    if (!m_baseFilled || m_time != m_filledTime)
        FillBase();
    DrawBands(m_baseVertices, kVertexFormat, kVertexSize);
    StageDefaults();
}

// The DOT3 light and the base layer added in one draw: the sum a light pass and a base pass blended ONE/ONE
// would leave, at half the shaded fragments.
void CWater::DrawLit()
{
    // The tint of the light: the dot product is a grey that the second colour stage multiplies by
    // this factor, so half light becomes about (87, 87, 72).
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(173, 173, 144));
    DWORD stage = 0;
    if (m_bumpMapping)
        SetBumpStage(stage++, 0);
    // Without a bump stage the current colour is the vertex colour, the encoded wave normal.
    m_device->SetTexture(stage, m_dot3Texture);
    SetStage(stage, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    SetStage(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStage(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    SetSampling(stage++, 0);
    m_device->SetTexture(stage, nullptr);
    SetStage(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStage(stage, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    SetStage(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ++stage;
    if (m_bumpMapping)
    {
        // The base layer is bumped at its own coordinates; the light's alpha goes on through the stage.
        SetBumpStage(stage, 1);
        SetStage(stage++, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    m_device->SetTexture(stage, m_baseTexture);
    // Without a base texture its layer is the shade alone, as a lone base pass shows it.
    SetStage(stage, D3DTSS_COLOROP, m_baseTexture ? D3DTOP_MULTIPLYADD : D3DTOP_ADD);
    // MULTIPLYADD computes argument 0 plus argument 1 times argument 2: the light so far plus the
    // base texture times the shade in the specular colour. ADD uses arguments 1 and 2 alone, so
    // the light moves to argument 1 when there is no texture.
    SetStage(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
    SetStage(stage, D3DTSS_COLORARG1, m_baseTexture ? D3DTA_TEXTURE : D3DTA_CURRENT);
    SetStage(stage, D3DTSS_COLORARG2, D3DTA_SPECULAR);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_ADD);
    SetStage(stage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    SetStage(stage, D3DTSS_ALPHAARG2, m_bumpMapping || !m_baseTexture ? D3DTA_SPECULAR : D3DTA_TEXTURE);
    SetSampling(stage++, 1);
    SetStage(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetStage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // The scroll runs along m_scrollAngle at 0.00015 of a texture repeat per time step, so time
    // 10,000 has moved it by 1.5 repeats.
    const double travel = static_cast<double>(m_time) * 0.00015;
    const auto scrollU = static_cast<float>(std::cos(static_cast<double>(m_scrollAngle)) * travel);
    const auto scrollV = static_cast<float>(std::sin(static_cast<double>(m_scrollAngle)) * travel);
    // The lit buffer keeps a fill time of its own, so switching between the two passes cannot take
    // one buffer's fill for the other's.
    if (!m_litFilled || m_time != m_litFilledTime)
        FillLit(scrollU, scrollV);
    DrawBands(m_litVertices, kLitVertexFormat, kLitVertexSize);
    StageDefaults();
}

void CWater::DrawBands(IDirect3DVertexBuffer8* vertices, DWORD format, UINT stride)
{
    m_device->SetVertexShader(format);
    m_device->SetStreamSource(0, vertices, stride);
    m_device->SetIndices(m_indices, 0);
    // Detail counts cells and is rounded down to whole bands: 20 gives 3 bands, a square of 18
    // cells and 760 triangles, and less than 6 draws nothing.
    const int bands = std::min(m_detail / m_bandWidth, m_bandCount);
    if (bands <= 0)
        return;
    const int primitives = m_bandPrimitives[bands];
    m_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(m_nx * m_nz), 0,
                                   static_cast<UINT>(primitives));
    m_primitiveCounter += primitives;
}

void CWater::StageDefaults()
{
    // DrawLit with bump mapping uses stages 0 to 4; the one after them was only disabled, which is
    // already its default.
    for (DWORD stage = 0; stage < 5; ++stage)
    {
        m_device->SetTexture(stage, nullptr);
        SetStage(stage, D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        SetStage(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStage(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
        SetStage(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
        SetStage(stage, D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        SetStage(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetStage(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        SetStage(stage, D3DTSS_TEXCOORDINDEX, stage);
        SetStage(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        SetStage(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        SetStage(stage, D3DTSS_BUMPENVMAT00, FloatBits(0.0f));
        SetStage(stage, D3DTSS_BUMPENVMAT01, FloatBits(0.0f));
        SetStage(stage, D3DTSS_BUMPENVMAT10, FloatBits(0.0f));
        SetStage(stage, D3DTSS_BUMPENVMAT11, FloatBits(0.0f));
    }
}

// Only stores the device.
void CWater::SetDevice(IDirect3DDevice8* device)
{
    m_device = device;
}

// No AddRef is made here, so the caller has to keep the textures alive while they are set. Whether
// a bump texture is present also chooses the base layer's colours and coordinates, apart from the
// bump mapping switch.
void CWater::SetTextures(IDirect3DTexture8* base, IDirect3DTexture8* dot3, IDirect3DTexture8* bump)
{
    m_baseTexture = base;
    m_dot3Texture = dot3;
    m_bumpTexture = bump;
}

void CWater::SetBumpMapping(BYTE on)
{
    m_bumpMapping = on;
}

void CWater::SetDot3Pass(BYTE on)
{
    m_dot3Pass = on;
}

void CWater::SetScrollAngle(float radians)
{
    m_scrollAngle = radians;
}

// Each point is an (x, z) pair, and their order decides which way is up: with p1 ahead along +z
// and p2 along +x from p0, flat water gives the identity rotation, while swapping p1 and p2 turns
// the normal down. heightScale changes the tilt only; the position uses the plain heights.
void CWater::FloatMatrix(float out[16], const float p0[2], const float p1[2], const float p2[2], float heightScale)
{
    const float h0 = HeightAt(p0[0], p0[1]);
    const float h1 = HeightAt(p1[0], p1[1]);
    const float h2 = HeightAt(p2[0], p2[1]);
    float e1[3] = {p1[0] - p0[0], heightScale * (h1 - h0), p1[1] - p0[1]};
    const float e2[3] = {p2[0] - p0[0], heightScale * (h2 - h0), p2[1] - p0[1]};
    float normal[3];
    // Both cross products are taken before any scaling. The side is at right angles to the normal
    // and to e1, so the three rows form a rotation once normalized.
    Cross(e1, e2, normal);
    float side[3];
    Cross(normal, e1, side);
    const bool seated = Normalize(side) > 0.0f && Normalize(normal) > 0.0f && Normalize(e1) > 0.0f;
    // Points in a line give no surface to sit on: the object stays upright.
    const float rows[3][3] = {{seated ? side[0] : 1.0f, seated ? side[1] : 0.0f, seated ? side[2] : 0.0f},
                              {seated ? normal[0] : 0.0f, seated ? normal[1] : 1.0f, seated ? normal[2] : 0.0f},
                              {seated ? e1[0] : 0.0f, seated ? e1[1] : 0.0f, seated ? e1[2] : 1.0f}};
    for (int row = 0; row < 3; ++row)
    {
        for (int k = 0; k < 3; ++k)
            out[4 * row + k] = rows[row][k];
        out[4 * row + 3] = 0.0f;
    }
    // The fourth row is the translation, about the mean of the three points and their heights, as
    // row vectors expect.
    out[12] = (p0[0] + p1[0] + p2[0]) * 0.33333f;
    out[13] = (h0 + h1 + h2) * 0.33333f;
    out[14] = (p0[1] + p1[1] + p2[1]) * 0.33333f;
    out[15] = 1.0f;
}

void CWater::ReleaseBuffers()
{
    // Only our own references: the device or a caller may hold the buffers too.
    if (m_baseVertices)
        m_baseVertices->Release();
    if (m_litVertices)
        m_litVertices->Release();
    if (m_indices)
        m_indices->Release();
    m_baseVertices = nullptr;
    m_litVertices = nullptr;
    m_indices = nullptr;
    m_baseFilled = false;
    m_litFilled = false;
}

// Also cancels a pending remake, so Render stays idle until the next Build. Bump mapping and its
// texture have to be set again, while the cell sizes stay for HeightAt.
void CWater::ReleaseDeviceObjects()
{
    ReleaseBuffers();
    m_remakeAfterLoss = false;
    m_detail = 0;
    m_bandCount = 0;
    m_bumpMapping = 0;
    m_bumpTexture = nullptr;
    m_primitiveCounter = 0;
}

// Takes world coordinates and turns them into fractional cells, so points between vertices get a
// height too. It uses the sine function instead of the table and does not apply the fold of
// CrestHeight.
float CWater::HeightAt(float x, float z)
{
    // Without a grid there are no cells to measure the waves in.
    if (m_cellX <= 0 || m_cellZ <= 0)
        return 0.0f;
    const int t = m_time % kTimePeriod;
    const int h = t >> 1;
    const double a = x / static_cast<float>(m_cellX);
    const double b = z / static_cast<float>(m_cellZ);
    // Phases are in table steps here as well: 512 steps are half a turn.
    auto sine = [](double phase) { return static_cast<float>(std::sin(phase * kPi / 512.0)); };
    const float s = sine(4 * a + 64 * b - h) + kWeight2 * sine(8 * a + 32 * b + t) +
                    kWeight3 * sine(2.0 * t + 128 * a) + sine(64 * a - 32 * b - h) + sine(64 * (a + b) - h) +
                    sine(128 * (a - b) + t) + sine(128 * b - t);
    return s / kDivisor * m_amplitude * kHeightScale;
}

// The shift halves the base layer's level unless full brightness is on: shade 192 becomes 96 or
// stays 192. It takes effect at the next fill.
void CWater::SetFullBrightness(BYTE on)
{
    m_colourShift = on ? 0 : 1;
}
