/*
 * Records 2D textured triangles and state changes as 32-bit command words, then replays them on
 * the Direct3D device in the order they were given. Begin saves the device state, locks a shared
 * vertex and index buffer and opens a block. The Set and Draw methods append commands, while
 * vertices and indices go straight into the locked buffers. When room runs out, or a transform or
 * viewport must change, Flush unlocks, executes and locks again. End runs what is left, and Close
 * puts the device back as Begin found it, also after a failure.
 */
#include "MTextureRenderer.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "Graphics.h"
#include "HRException.h"
#include "RenderDevice.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kMTextureRendererSource = "Render\\MTextureRenderer";

// First word of each command. Execute must step over exactly as many words as the recording method
// wrote, so a change to one side needs the same change to the other.
enum : std::uint32_t
{
    OP_TEXTURES = 1,
    OP_STAGE_STATES = 2,
    OP_BLEND = 3,
    OP_ALPHA_TEST = 4,
    OP_DEPTH = 5,
    OP_STAGE_DEFAULTS = 6,
    OP_INDEXED = 7,
    OP_TRIANGLES = 8,
    OP_TEXTURE_FACTOR = 9,
    OP_END = 255,
};

constexpr unsigned kTriangleBytes = 3 * CMTextureRenderer::kStride;

// The material set while the block draws: white under any light, so vertex colours show as they are.
const D3DMATERIAL8 kDefaultMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

// The order here, in kSavedValues and in ESaver must be the same, since Begin pairs the arrays by
// index and Execute picks a saver by its ESaver value.
constexpr D3DRENDERSTATETYPE kSaved[12] = {
    D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,  D3DRS_ALPHAFUNC,      D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,        D3DRS_DESTBLEND, D3DRS_ZENABLE,        D3DRS_ZWRITEENABLE,
    D3DRS_ZFUNC,           D3DRS_LIGHTING,  D3DRS_SPECULARENABLE, D3DRS_TEXTUREFACTOR,
};
// What a block starts with: no alpha test, no blending, no lighting, and a depth test that passes
// everything and writes nothing.
constexpr DWORD kSavedValues[12] = {0, 0, D3DCMP_EQUAL, 0, D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0, D3DCMP_ALWAYS,
                                    0, 0, 0xFFFFFFFF};

enum ESaver
{
    SAVER_ALPHATEST,
    SAVER_ALPHAREF,
    SAVER_ALPHAFUNC,
    SAVER_BLEND,
    SAVER_SRCBLEND,
    SAVER_DESTBLEND,
    SAVER_ZENABLE,
    SAVER_ZWRITE,
    SAVER_ZFUNC,
    SAVER_LIGHTING,
    SAVER_SPECULAR,
    SAVER_TEXTUREFACTOR,
};

// Direct3D 8 numbers its texture stage states from 1 to 28 and has no state 12, so that slot is
// neither read nor written.
bool Stored(std::uint32_t type)
{
    return type >= 1 && type <= 28 && type != 12;
}

// Throws a pointer to a heap object, so a handler has to catch a pointer type; catching by
// reference would miss it.
[[noreturn]] void FailMTextureRenderer(unsigned id, unsigned line)
{
    throw new CGenericException(id, kMTextureRendererSource, line);
}

} // namespace

void CMTextureRenderer::SStageBlock::Read(unsigned stageNumber)
{
    stage = stageNumber;
    changed = 0;
    for (std::uint32_t type = 1; type <= 28; ++type)
        if (Stored(type))
        {
            DWORD value = 0;
            RenderDevice()->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value);
            // Both copies start equal: atBegin stays fixed as the value to return to, written
            // follows what the device holds now.
            atBegin[type] = written[type] = value;
        }
}

// Skips values the device already has, and keeps changed equal to the number of types that differ
// from atBegin. If a state began as 1, setting 4 raises the count to one, setting 2 leaves it, and
// setting 1 again brings it back to zero.
void CMTextureRenderer::SStageBlock::Set(std::uint32_t type, std::uint32_t value)
{
    if (!Stored(type) || written[type] == value)
        return;
    // This test must come before written is updated, since it asks whether the state was still
    // untouched.
    if (written[type] == atBegin[type])
        ++changed;
    else if (value == atBegin[type])
        --changed;
    written[type] = value;
    RenderDevice()->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value);
}

void CMTextureRenderer::SStageBlock::Restore()
{
    // A block that ended up with its starting values costs no device calls here.
    if (changed == 0)
        return;
    for (std::uint32_t type = 1; type <= 28; ++type)
        if (Stored(type) && written[type] != atBegin[type])
        {
            RenderDevice()->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), atBegin[type]);
            written[type] = atBegin[type];
        }
    changed = 0;
}

CMTextureRenderer::CMTextureRenderer(CGraphics& graphics) : m_graphics(graphics) {}

CMTextureRenderer::~CMTextureRenderer()
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
    {
        manager->Release(m_vertexBuffer);
        manager->Release(m_indexBuffer);
    }
}

void CMTextureRenderer::CheckInBlock() const
{
    if (!m_inBlock)
        FailMTextureRenderer(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, __LINE__);
}

void CMTextureRenderer::Begin()
{
    // Stays outside the try: if it throws, no block was opened and Close must not run.
    m_graphics._Begin2D();
    // Set before the rest, because SetScreenRect below goes through Flush, which refuses to work
    // outside a block.
    m_inBlock = true;
    try
    {
        if (!m_vertexBuffer)
        {
            m_vertexBuffer = CResrcDynVertexBuffer::Shared(
                {kVertices, kStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_DEFAULT});
            m_indexBuffer = CResrcDynIndexBuffer::Shared(
                {kIndices, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT});
        }
        // The block writes into both buffers until its end: no budget may take them away meanwhile.
        m_vertexPin.Hold(m_vertexBuffer);
        m_indexPin.Hold(m_indexBuffer);
        m_commandWrite = m_commands;
        for (unsigned stage = 0; stage < 8; ++stage)
            m_stages[stage].Read(stage);
        for (unsigned i = 0; i < 12; ++i)
        {
            m_savers[i].emplace(kSaved[i]);
            m_savers[i]->Set(kSavedValues[i]);
        }
        IDirect3DDevice8* device = RenderDevice();
        device->GetTransform(D3DTS_WORLD, &m_savedWorld);
        device->GetTransform(D3DTS_VIEW, &m_savedView);
        device->GetTransform(D3DTS_PROJECTION, &m_savedProjection);
        device->GetViewport(&m_savedViewport);
        device->GetMaterial(&m_savedMaterial);
        // Set only once all five values have been read, so Close cannot write back values that
        // were never fetched. The material is changed after this point, so Close will undo that.
        m_deviceSaved = true;
        device->SetMaterial(&kDefaultMaterial);
        Lock();
        // The default coordinates are pixels of the whole render target. No command is recorded
        // yet, so the Flush inside returns at once.
        SetScreenRect(nullptr);
    }
    catch (...)
    {
        Close();
        throw;
    }
}

// Draws what is still recorded, then restores the device. If drawing throws, the result of Close
// is ignored so that the first error reaches the caller; otherwise a failed restore is reported.
void CMTextureRenderer::End()
{
    CheckInBlock();
    // Needs no MakeRoom, since the recording methods always leave these four bytes free.
    Word(OP_END);
    Unlock();
    try
    {
        Execute();
    }
    catch (...)
    {
        Close();
        throw;
    }
    CheckHResult(Close(), kMTextureRendererSource, __LINE__);
}

// Undoes Begin and returns the first error instead of throwing, because it also runs inside catch
// blocks where another exception is on its way.
HRESULT CMTextureRenderer::Close()
{
    for (SStageBlock& stage : m_stages)
        stage.Restore();
    // Counts from 11 down to 0, so the savers go in the reverse order of their creation. The test
    // comes before the decrement, which keeps the unsigned index from wrapping.
    for (unsigned i = 12; i-- > 0;)
        m_savers[i].reset();
    HRESULT result = D3D_OK;
    if (m_deviceSaved)
    {
        IDirect3DDevice8* device = RenderDevice();
        device->SetMaterial(&m_savedMaterial);
        // The braces evaluate all four calls from left to right before the loop starts, so one
        // failure does not stop the later restores. Only the first error is kept.
        for (HRESULT step :
             {device->SetTransform(D3DTS_WORLD, &m_savedWorld), device->SetTransform(D3DTS_VIEW, &m_savedView),
              device->SetTransform(D3DTS_PROJECTION, &m_savedProjection), device->SetViewport(&m_savedViewport)})
            if (result == D3D_OK)
                result = step;
        // Keeps a later Close from writing these values again unless a new Begin has read them.
        m_deviceSaved = false;
    }
    m_commandWrite = m_commands;
    m_vertexPin.Drop();
    m_indexPin.Drop();
    m_inBlock = false;
    m_graphics._End2D();
    return result;
}

// Maps both buffers for writing and starts an empty batch. The write pointers stay null until
// their locks have succeeded.
void CMTextureRenderer::Lock()
{
    m_indexWrite = nullptr;
    m_vertexWrite = nullptr;
    // Discarding lets the driver hand out fresh memory while the card may still be reading the
    // previous batch.
    auto* indices = reinterpret_cast<std::uint16_t*>(m_indexBuffer->Lock(0, 0, 0, D3DLOCK_DISCARD));
    try
    {
        m_vertexWrite = m_vertexBuffer->Lock(0);
    }
    catch (CBaseException* e)
    {
        // Without this the index buffer would stay locked after the vertex lock failed.
        m_indexBuffer->Unlock();
        e->AddCaller(kMTextureRendererSource, __LINE__);
        throw;
    }
    m_indexWrite = indices;
    m_commandWrite = m_commands;
    // The three rooms count bytes, two for each index, while m_baseVertex counts vertices.
    m_indexRoom = kIndices * 2;
    m_vertexRoom = kVertices * kStride;
    m_commandRoom = kCommandBytes;
    m_baseVertex = 0;
}

// Has to come before Execute, as Direct3D cannot draw from a buffer that is still locked.
void CMTextureRenderer::Unlock()
{
    m_indexBuffer->Unlock();
    m_vertexBuffer->Unlock();
}

// Does not check for space: a caller must have made room for its whole command first.
void CMTextureRenderer::Word(std::uint32_t w)
{
    *m_commandWrite++ = w;
    m_commandRoom -= 4;
}

// The extra 4 bytes are kept for the closing OP_END. With 24 bytes left a 20-byte command still
// fits, with 20 left it causes a flush. The sizes are not tested again after the flush, so a
// caller must not ask for more than an empty batch holds.
void CMTextureRenderer::MakeRoom(unsigned commandBytes, unsigned indexBytes, unsigned vertexBytes)
{
    if (commandBytes + 4 > m_commandRoom || indexBytes > m_indexRoom || vertexBytes > m_vertexRoom)
        Flush();
}

void CMTextureRenderer::Flush()
{
    CheckInBlock();
    // An empty batch stays locked as it is. Vertices never wait without a command, because each
    // draw method records one along with its data.
    if (m_commandWrite == m_commands)
        return;
    Word(OP_END);
    Unlock();
    Execute();
    Lock();
}

// Replays the batch against buffers that are already unlocked. The running positions v and i
// advance just as the recording side did: after an indexed draw of 4 vertices and 2 triangles,
// then one plain triangle, v is 7 and i is 6.
void CMTextureRenderer::Execute()
{
    IDirect3DDevice8* device = RenderDevice();
    m_indexBuffer->Select(0);
    m_vertexBuffer->Select();
    UINT v = 0;
    UINT i = 0;
    const std::uint32_t* at = m_commands;
    const std::uint32_t* end = m_commandWrite;
    while (at < end)
    {
        switch (at[0])
        {
        case OP_TEXTURES:
            for (unsigned stage = 0; stage < 2; ++stage)
            {
                CBaseResrc* resource = nullptr;
                // Copied bytewise because a pointer in the word stream may lie on a 4-byte
                // boundary.
                std::memcpy(&resource, at + 1 + 2 * stage, sizeof resource);
                // A null pointer or a resource of another kind fails the cast, and the stage is
                // then left without a texture.
                if (auto* texture = dynamic_cast<CResrcStaticTexture*>(resource))
                    texture->Apply(stage);
                else
                    device->SetTexture(stage, nullptr);
                // Gives back the reference SetTextures took, now that the command has been carried
                // out.
                if (CResrcManager* manager = CResrcManager::EngineManager())
                    manager->Release(resource);
            }
            at += 5;
            break;
        case OP_STAGE_STATES:
        {
            const std::uint32_t stage = at[1];
            // The third word is a size in bytes and each state takes 8. Two states record 16,
            // which gives a count of 2 and a step of 7 words.
            const std::uint32_t count = at[2] / 8;
            for (std::uint32_t n = 0; n < count; ++n)
                m_stages[stage].Set(at[3 + 2 * n], at[4 + 2 * n]);
            at += 3 + 2 * count;
            break;
        }
        case OP_BLEND:
            // Word 1 holds the payload size and is not needed here; the same goes for the alpha
            // test below.
            m_savers[SAVER_SRCBLEND]->Set(at[2]);
            m_savers[SAVER_DESTBLEND]->Set(at[3]);
            m_savers[SAVER_BLEND]->Set(at[4]);
            at += 5;
            break;
        case OP_ALPHA_TEST:
            m_savers[SAVER_ALPHATEST]->Set(at[3]);
            m_savers[SAVER_ALPHAFUNC]->Set(at[2]);
            m_savers[SAVER_ALPHAREF]->Set(at[4]);
            at += 5;
            break;
        case OP_DEPTH:
            // Values below 8 also write depth, and the low three bits plus one give the
            // comparison. Depth 3 becomes D3DCMP_LESSEQUAL with writing, depth 11 the same
            // comparison without writing.
            m_savers[SAVER_ZWRITE]->Set(at[1] < 8 ? 1 : 0);
            m_savers[SAVER_ZFUNC]->Set((at[1] & 7u) + 1);
            at += 2;
            break;
        case OP_STAGE_DEFAULTS:
            StageDefaults(at[1]);
            at += 2;
            break;
        case OP_INDEXED:
            // The recorded indices already include the batch offset, so v only tells Direct3D the
            // lowest vertex used, and Select(0) adds no base.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, v, at[1], i, at[2]);
            v += at[1];
            i += 3 * at[2];
            at += 3;
            break;
        case OP_TRIANGLES:
            device->DrawPrimitive(D3DPT_TRIANGLELIST, v, at[1]);
            v += 3 * at[1];
            at += 2;
            break;
        case OP_TEXTURE_FACTOR:
            m_savers[SAVER_TEXTUREFACTOR]->Set(at[1]);
            at += 2;
            break;
        default:
            // OP_END lands here, and an unknown code also stops the replay, as its length could
            // not be known.
            at = end;
            break;
        }
    }
    m_commandWrite = m_commands;
}

// Goes through SStageBlock::Set, so unchanged values cost nothing and Restore can undo the rest.
// Stage 0 multiplies the texture by the vertex colour, since D3DTA_CURRENT means the diffuse
// colour there; the other stages are switched off.
void CMTextureRenderer::StageDefaults(unsigned stage)
{
    SStageBlock& block = m_stages[stage];
    block.Set(D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    block.Set(D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    block.Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    block.Set(D3DTSS_COLORARG2, D3DTA_CURRENT);
    block.Set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    block.Set(D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    for (std::uint32_t type = D3DTSS_BUMPENVMAT00; type < D3DTSS_BUMPENVMAT00 + 4; ++type)
        block.Set(type, 0);
    block.Set(D3DTSS_TEXCOORDINDEX, stage);
    block.Set(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    block.Set(D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    block.Set(D3DTSS_ADDRESSW, D3DTADDRESS_WRAP);
    block.Set(D3DTSS_BORDERCOLOR, 0);
    block.Set(D3DTSS_MAGFILTER, D3DTEXF_POINT);
    block.Set(D3DTSS_MINFILTER, D3DTEXF_POINT);
    block.Set(D3DTSS_MIPFILTER, D3DTEXF_NONE);
    for (D3DTEXTURESTAGESTATETYPE type : {D3DTSS_MIPMAPLODBIAS, D3DTSS_MAXMIPLEVEL, D3DTSS_MAXANISOTROPY,
                                          D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS})
        block.Set(type, 0);
    block.Set(D3DTSS_COLORARG0, D3DTA_CURRENT);
    block.Set(D3DTSS_ALPHAARG0, D3DTA_CURRENT);
    block.Set(D3DTSS_RESULTARG, D3DTA_CURRENT);
}

// Records both textures for stages 0 and 1; a null clears its stage on replay. The references let
// the caller release its own before the batch runs.
void CMTextureRenderer::SetTextures(CBaseResrc* texture0, CBaseResrc* texture1)
{
    CheckInBlock();
    // One word for the code and two for each pointer make 5 words, or 20 bytes.
    MakeRoom(20);
    Word(OP_TEXTURES);
    // Resource pointers take two words each in this 64-bit build; the command holds a reference to each.
    CResrcManager* manager = CResrcManager::EngineManager();
    for (CBaseResrc* resource : {texture0, texture1})
    {
        if (resource && manager)
            manager->AddRef(resource);
        std::uint32_t words[2] = {0, 0};
        std::memcpy(words, &resource, sizeof resource);
        Word(words[0]);
        Word(words[1]);
    }
}

void CMTextureRenderer::ResetStage(unsigned stage)
{
    CheckInBlock();
    if (stage > 7)
        FailMTextureRenderer(NGantrova::INDEX_OUT_OF_RANGE, __LINE__);
    MakeRoom(8);
    Word(OP_STAGE_DEFAULTS);
    Word(stage);
}

void CMTextureRenderer::SetStageStates(unsigned stage, const pair* states, unsigned count)
{
    CheckInBlock();
    if (stage > 7)
        FailMTextureRenderer(NGantrova::INDEX_OUT_OF_RANGE, __LINE__);
    // Tested before the pointer, so a null array is accepted when the count is zero.
    if (count == 0)
        return;
    if (!states)
        FailMTextureRenderer(NGantrova::NULL_POINTER_USAGE, __LINE__);
    // A run longer than the whole area goes in several commands.
    const unsigned most = (kCommandBytes - 4 - 12) / 8;
    while (count > 0)
    {
        // The limit leaves out 4 bytes for OP_END and 12 for this command's header, then divides
        // by 8 for each pair. An area of 1040 bytes, for example, would take 128 pairs at a time.
        const unsigned n = std::min(count, most);
        MakeRoom(12 + 8 * n);
        Word(OP_STAGE_STATES);
        Word(stage);
        Word(8 * n);
        for (unsigned k = 0; k < n; ++k)
        {
            Word(states[k].type);
            Word(states[k].value);
        }
        states += n;
        count -= n;
    }
}

void CMTextureRenderer::SetTextureFactor(unsigned long color)
{
    CheckInBlock();
    MakeRoom(8);
    Word(OP_TEXTURE_FACTOR);
    Word(static_cast<std::uint32_t>(color));
}

// The low five bits choose blending and alpha test, and the range of the whole value decides what
// stage 1 does. Mode 35 gives kind 3, ordinary alpha blending that drops pixels with zero alpha,
// and doubles the product in stage 1 because it lies between 32 and 63.
void CMTextureRenderer::SetMode(unsigned mode, bool linearFilter)
{
    CheckInBlock();
    const blend blends[5] = {{D3DBLEND_ONE, D3DBLEND_ZERO, 0},
                             {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 1},
                             {D3DBLEND_ONE, D3DBLEND_ONE, 1},
                             {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1},
                             {D3DBLEND_ONE, D3DBLEND_ZERO, 0}};
    const alphatest tests[5] = {{D3DCMP_EQUAL, 0, 255},
                                {D3DCMP_EQUAL, 0, 255},
                                {D3DCMP_EQUAL, 0, 255},
                                {D3DCMP_NOTEQUAL, 1, 0},
                                {D3DCMP_EQUAL, 1, 255}};
    const unsigned kind = mode & 31;
    // Kinds from 5 to 31 leave the current blend and alpha test as they are.
    if (kind < 5)
    {
        SetBlend(&blends[kind]);
        SetAlphaTest(&tests[kind]);
    }
    // The resets must be recorded first: each one sets point filtering and the default operations,
    // which would wipe out the choices made below.
    ResetStage(0);
    ResetStage(1);
    ResetStage(2);
    // From 64 upwards stage 1 keeps the disabled state of the reset, so only the first texture is
    // used.
    if (mode < 64)
    {
        const pair stage0 = {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1};
        const pair stage1 = {D3DTSS_COLOROP, mode < 32 ? D3DTOP_MODULATE : D3DTOP_MODULATE2X};
        SetStageStates(0, &stage0, 1);
        SetStageStates(1, &stage1, 1);
    }
    if (linearFilter)
    {
        const pair filters[2] = {{D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR}};
        for (unsigned stage = 0; stage < 3; ++stage)
            SetStageStates(stage, filters, 2);
    }
}

void CMTextureRenderer::SetBlend(const blend* b)
{
    CheckInBlock();
    if (!b)
        FailMTextureRenderer(NGantrova::NULL_POINTER_USAGE, __LINE__);
    MakeRoom(20);
    Word(OP_BLEND);
    // Size in bytes of the three words that follow.
    Word(12);
    Word(b->source);
    Word(b->destination);
    Word(b->on);
}

void CMTextureRenderer::SetAlphaTest(const alphatest* a)
{
    CheckInBlock();
    if (!a)
        FailMTextureRenderer(NGantrova::NULL_POINTER_USAGE, __LINE__);
    MakeRoom(20);
    Word(OP_ALPHA_TEST);
    Word(12);
    Word(a->function);
    Word(a->on);
    Word(a->reference);
}

void CMTextureRenderer::SetDepthMode(unsigned depth)
{
    CheckInBlock();
    MakeRoom(8);
    Word(OP_DEPTH);
    Word(depth);
}

// Transforms go to the device at once while draws wait in the batch, so the flush lets earlier
// draws use the old matrix. The two setters below work the same way, and a later SetScreenRect
// replaces all three matrices.
void CMTextureRenderer::SetWorldMatrix(const D3DMATRIX& m)
{
    Flush();
    RenderDevice()->SetTransform(D3DTS_WORLD, &m);
}

void CMTextureRenderer::SetViewMatrix(const D3DMATRIX& m)
{
    Flush();
    RenderDevice()->SetTransform(D3DTS_VIEW, &m);
}

void CMTextureRenderer::SetProjectionMatrix(const D3DMATRIX& m)
{
    Flush();
    RenderDevice()->SetTransform(D3DTS_PROJECTION, &m);
}

void CMTextureRenderer::SetViewport(const D3DVIEWPORT8& vp)
{
    // Draws recorded earlier still belong to the old viewport.
    Flush();
    CheckHResult(RenderDevice()->SetViewport(&vp), kMTextureRendererSource, __LINE__);
}

// Limits drawing to a rectangle and lets vertices be given in pixels of the render target, with y
// pointing down. Null means the whole target.
void CMTextureRenderer::SetScreenRect(const RECT* r)
{
    Flush();
    IDirect3DDevice8* device = RenderDevice();
    RECT area{0, 0, 0, 0};
    if (r)
        area = *r;
    else
    {
        CDXAutoPtrDirect3DSurface8 target;
        D3DSURFACE_DESC desc{};
        if (device->GetRenderTarget(target.Out()) == D3D_OK && !target.IsEmpty())
            target->GetDesc(&desc);
        area = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    }
    const D3DVIEWPORT8 vp{static_cast<DWORD>(area.left),
                          static_cast<DWORD>(area.top),
                          static_cast<DWORD>(area.right - area.left),
                          static_cast<DWORD>(area.bottom - area.top),
                          0.0f,
                          1.0f};
    CheckHResult(device->SetViewport(&vp), kMTextureRendererSource, __LINE__);
    const CMatrix4x4 identity;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    const float width = static_cast<float>(vp.Width);
    const float height = static_cast<float>(vp.Height);
    CMatrix4x4 projection;
    projection._11 = 2.0f / width;
    projection._22 = -2.0f / height;
    // The half pixel lines texels up with pixel centres, as Direct3D 8 needs. In a 640-pixel-wide
    // area starting at 0, x = 0 maps to -1.0015625 and x = 640 to 0.9984375. Subtracting left
    // keeps coordinates absolute: for an area starting at 100, x = 100 falls on its left edge.
    projection._41 = (-static_cast<float>(area.left) - 0.5f) * 2.0f / width - 1.0f;
    projection._42 = -((-static_cast<float>(area.top) - 0.5f) * 2.0f / height - 1.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// Copies the mesh into the current batch when it would fit an empty one, flushing first if too
// little room is left.
void CMTextureRenderer::DrawIndexed(const vertex* v, const unsigned short* indices, unsigned vertexCount,
                                    unsigned triangleCount)
{
    CheckInBlock();
    if (!v || !indices)
        FailMTextureRenderer(NGantrova::NULL_POINTER_USAGE, __LINE__);
    if (vertexCount <= kVertices && 3 * triangleCount <= kIndices)
    {
        MakeRoom(12, 6 * triangleCount, kStride * vertexCount);
        // Shifts each index past the vertices already in the batch: after 7 earlier vertices,
        // index 2 is stored as 9. The sum must fit 16 bits, so kVertices may not exceed 65536.
        for (unsigned k = 0; k < 3 * triangleCount; ++k)
            *m_indexWrite++ = static_cast<std::uint16_t>(indices[k] + m_baseVertex);
        std::memcpy(m_vertexWrite, v, kStride * vertexCount);
        m_vertexWrite += kStride * vertexCount;
        m_indexRoom -= 6 * triangleCount;
        m_vertexRoom -= kStride * vertexCount;
        m_baseVertex += vertexCount;
        Word(OP_INDEXED);
        Word(vertexCount);
        Word(triangleCount);
        return;
    }
    // Too large for one indexed batch: each triangle's three vertices are written out one after the other.
    CopyTriangles(v, indices, triangleCount);
}

void CMTextureRenderer::DrawTriangles(const vertex* v, unsigned triangleCount)
{
    CheckInBlock();
    if (!v)
        FailMTextureRenderer(NGantrova::NULL_POINTER_USAGE, __LINE__);
    CopyTriangles(v, nullptr, triangleCount);
}

// Writes three full vertices for each triangle, looked up through indices if given, and splits
// long runs over several batches. With room for 100 triangles left, a run of 250 first writes 100,
// then flushes and goes on with an empty buffer.
void CMTextureRenderer::CopyTriangles(const vertex* v, const unsigned short* indices, unsigned triangleCount)
{
    unsigned done = 0;
    while (done < triangleCount)
    {
        // The 12 bytes are the two words recorded below plus the one kept for OP_END.
        if (m_vertexRoom < kTriangleBytes || m_commandRoom < 12)
            Flush();
        const unsigned fits = m_vertexRoom / kTriangleBytes;
        // Reached when even an empty buffer cannot hold one triangle; without it the loop would
        // never end.
        if (fits == 0)
            return;
        const unsigned chunk = std::min(fits, triangleCount - done);
        for (unsigned t = done; t < done + chunk; ++t)
            for (unsigned corner = 0; corner < 3; ++corner)
            {
                const vertex& source = indices ? v[indices[3 * t + corner]] : v[3 * t + corner];
                std::memcpy(m_vertexWrite, &source, kStride);
                m_vertexWrite += kStride;
            }
        m_vertexRoom -= chunk * kTriangleBytes;
        // Counted here too, although no index is written, so that a later DrawIndexed in the same
        // batch gets the right offset.
        m_baseVertex += 3 * chunk;
        Word(OP_TRIANGLES);
        Word(chunk);
        done += chunk;
    }
}
