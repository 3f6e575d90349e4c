/*
 * Batches 2D drawing: callers fill locked vertex and index buffers and a byte-coded command area,
 * and the device sees nothing of it until the area is executed. Begin saves the device state, sets
 * a base state for 2D and locks the buffers; ExecuteIfNotEmpty unlocks, executes and locks again;
 * End executes the rest and restores the state. Render-state commands carry a resource reference
 * each, which is given back whether the command is executed or discarded. The state block's
 * existence marks the renderer as open, so blocks cannot be nested.
 */
#include "DynamicRenderer.h"

#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "RenderDevice.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "ScratchPad.h"

#include <cstring>
#include <vector>

namespace
{
const char* const kDynamicRendererSource = "Render\\DynamicRenderer";

constexpr D3DRENDERSTATETYPE kStates[] = {
    D3DRS_ZENABLE,         D3DRS_FILLMODE,      D3DRS_SHADEMODE,     D3DRS_LINEPATTERN,      D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE, D3DRS_SRCBLEND,      D3DRS_DESTBLEND,     D3DRS_CULLMODE,         D3DRS_ZFUNC,
    D3DRS_ALPHAREF,        D3DRS_ALPHAFUNC,     D3DRS_DITHERENABLE,  D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE,
    D3DRS_SPECULARENABLE,  D3DRS_EDGEANTIALIAS, D3DRS_TEXTUREFACTOR, D3DRS_CLIPPING,         D3DRS_LIGHTING,
    D3DRS_AMBIENT,         D3DRS_COLORVERTEX,
};
// Eleven types below the gap and sixteen above it make 27 for each stage.
constexpr unsigned kStageTypes = 27;

// Stage-state types 1-11 and 13-28.
D3DTEXTURESTAGESTATETYPE StageType(unsigned index)
{
    // Index 10 gives type 11 and index 11 gives type 13, stepping over the unused 12. StageIndex
    // is the inverse and must keep the same gap.
    return static_cast<D3DTEXTURESTAGESTATETYPE>(index < 11 ? index + 1 : index + 2);
}

unsigned StageIndex(D3DTEXTURESTAGESTATETYPE type)
{
    return type < 12 ? type - 1 : type - 2;
}

// Operands follow a one-byte opcode and may lie at odd addresses, so they are put together byte by
// byte, lowest byte first.
std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int32_t I32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

} // namespace

// The set of device states that an open block may change, one saver for each. States go through
// Set and SetStage rather than straight to the device, so the savers know of each change and
// destroying the block undoes them.
struct CDynamicRenderer::SStateBlock
{
    SStateBlock()
    {
        // Reserving the full size keeps the vector from relocating savers while it fills.
        states.reserve(std::size(kStates));
        for (D3DRENDERSTATETYPE state : kStates)
            states.emplace_back(state);
        stages.reserve(2 * kStageTypes);
        for (unsigned stage = 0; stage < 2; ++stage)
            for (unsigned i = 0; i < kStageTypes; ++i)
                stages.emplace_back(stage, StageType(i));
    }

    // Written back in reverse order of declaration.
    ~SStateBlock()
    {
        while (!stages.empty())
            stages.pop_back();
        while (!states.empty())
            states.pop_back();
    }

    void Set(D3DRENDERSTATETYPE state, DWORD value)
    {
        // A state missing from the table is silently ignored, so a newly used state must be added
        // to kStates as well.
        for (std::size_t i = 0; i < std::size(kStates); ++i)
            if (kStates[i] == state)
                states[i].Set(value);
    }

    void SetStage(unsigned stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        // The savers of stage 0 come first, then those of stage 1: type 1 of stage 1 is at index
        // 27.
        stages[stage * kStageTypes + StageIndex(type)].Set(value);
    }

    std::vector<CRenderStateSaver> states;
    std::vector<CTextureStageStateSaver> stages;
};

CDynamicRenderer::CDynamicRenderer(unsigned vertexCapacity, unsigned indexCapacity, unsigned commandCapacity)
    : m_vertexCapacity(vertexCapacity), m_indexCapacity(indexCapacity), m_commandCapacity(commandCapacity)
{
}

CDynamicRenderer::~CDynamicRenderer()
{
    delete m_stateBlock;
    if (CResrcManager* manager = CResrcManager::EngineManager())
    {
        manager->Release(m_record.resource);
        manager->Release(m_vertexBuffer);
        manager->Release(m_indexBuffer);
    }
}

void CDynamicRenderer::Begin()
{
    if (m_stateBlock)
    {
        auto* e = new CGenericException(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, kDynamicRendererSource, __LINE__);
        e->InfoStream() << "The dynamic renderer's block is already open\n";
        throw e;
    }
    try
    {
        // Opening can fail halfway. Close checks what was really saved or allocated, so it can
        // undo a partial opening too.
        Open();
    }
    catch (...)
    {
        Close();
        throw;
    }
}

void CDynamicRenderer::Open()
{
    IDirect3DDevice8* device = RenderDevice();
    // The shared buffers are fetched for the first block and then kept until the destructor, while
    // the pins below last for one block only.
    if (!m_vertexBuffer)
    {
        m_vertexBuffer = CResrcDynVertexBuffer::Shared(
            {m_vertexCapacity, kStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_DEFAULT});
        m_indexBuffer = CResrcDynIndexBuffer::Shared(
            {m_indexCapacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT});
    }
    // The block writes into both buffers until its end: no budget may take them away meanwhile.
    m_vertexPin.Hold(m_vertexBuffer);
    m_indexPin.Hold(m_indexBuffer);
    device->GetTransform(D3DTS_WORLD, &m_savedWorld);
    device->GetTransform(D3DTS_VIEW, &m_savedView);
    device->GetTransform(D3DTS_PROJECTION, &m_savedProjection);
    device->GetTransform(D3DTS_TEXTURE0, &m_savedTexture0);
    m_transformsSaved = true;
    const CMatrix4x4 identity;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_TEXTURE0, &identity);
    // The device adds a reference to the texture it returns; Close releases it after putting the
    // texture back.
    device->GetTexture(0, &m_savedTexture);
    m_textureSaved = true;

    // From here on the block counts as open. The values set below are the base from which filter,
    // depth and render-state commands depart.
    m_stateBlock = new SStateBlock();
    SStateBlock& block = *m_stateBlock;
    block.Set(D3DRS_FILLMODE, D3DFILL_SOLID);
    block.Set(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    block.Set(D3DRS_LINEPATTERN, 0);
    block.Set(D3DRS_ALPHATESTENABLE, 0);
    block.Set(D3DRS_SRCBLEND, D3DBLEND_ONE);
    block.Set(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    block.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    block.Set(D3DRS_ALPHAREF, 255);
    block.Set(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    block.Set(D3DRS_DITHERENABLE, 0);
    block.Set(D3DRS_ALPHABLENDENABLE, 0);
    block.Set(D3DRS_FOGENABLE, 0);
    block.Set(D3DRS_SPECULARENABLE, 0);
    block.Set(D3DRS_EDGEANTIALIAS, 0);
    block.Set(D3DRS_TEXTUREFACTOR, 0x3F800000);
    block.Set(D3DRS_CLIPPING, 0);
    block.Set(D3DRS_LIGHTING, 0);
    block.Set(D3DRS_AMBIENT, 0);
    block.Set(D3DRS_COLORVERTEX, 1);
    block.Set(D3DRS_ZENABLE, 1);
    block.Set(D3DRS_ZWRITEENABLE, 0);
    // Until a depth command arrives, each pixel passes the depth test and none writes depth.
    block.Set(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    block.SetStage(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    block.SetStage(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    block.SetStage(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    block.SetStage(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    block.SetStage(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    block.SetStage(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    block.SetStage(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    block.SetStage(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    block.SetStage(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    block.SetStage(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    block.SetStage(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    block.SetStage(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    block.SetStage(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    m_commandBase = static_cast<std::uint8_t*>(EngineState().scratchPad->Alloc(m_commandCapacity));
    m_commandWrite = m_commandBase;
    device->GetViewport(&m_savedViewport);
    m_viewportSaved = true;
    // Viewport takes edges, not sizes: X 10 and Width 640 become left 10 and right 650. It also
    // replaces the projection, which is why that matrix was saved earlier.
    Viewport(static_cast<std::int32_t>(m_savedViewport.X), static_cast<std::int32_t>(m_savedViewport.Y),
             static_cast<std::int32_t>(m_savedViewport.X + m_savedViewport.Width),
             static_cast<std::int32_t>(m_savedViewport.Y + m_savedViewport.Height));
    m_recordsInFlight = 0;
    // Drawing starts without a texture or resource, in mode 1: texture and diffuse colour are
    // modulated, with no blending and no alpha test.
    m_record = SRenderStateRecord{1, nullptr, 0, 1, 0, 255};
    device->SetTexture(0, nullptr);
    m_textureBound = false;
    // Locking comes last, since it takes the start of the command area for its write position and
    // opens the buffers to the caller.
    Lock();
}

void CDynamicRenderer::End()
{
    if (!m_stateBlock)
    {
        auto* e = new CGenericException(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, kDynamicRendererSource, __LINE__);
        e->InfoStream() << "The dynamic renderer's block is not open\n";
        throw e;
    }
    // The buffers must be unlocked before the device can draw from them.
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
    CheckHResult(Close(), kDynamicRendererSource, __LINE__);
}

HRESULT CDynamicRenderer::Close()
{
    IDirect3DDevice8* device = RenderDevice();
    if (m_commandBase)
    {
        // The walk reads the command area, so it has to come before the area is freed.
        Discard(m_commandBase);
        EngineState().scratchPad->Free(m_commandCapacity);
        m_commandBase = m_commandWrite = nullptr;
    }
    if (m_transformsSaved)
    {
        device->SetTransform(D3DTS_WORLD, &m_savedWorld);
        device->SetTransform(D3DTS_VIEW, &m_savedView);
        device->SetTransform(D3DTS_PROJECTION, &m_savedProjection);
        device->SetTransform(D3DTS_TEXTURE0, &m_savedTexture0);
        m_transformsSaved = false;
    }
    delete m_stateBlock;
    m_stateBlock = nullptr;
    if (m_textureSaved)
        device->SetTexture(0, m_savedTexture);
    m_textureSaved = false;
    // A failure to restore the viewport is remembered rather than thrown, so that the references
    // and pins below are still let go; End turns it into an exception.
    HRESULT result = D3D_OK;
    if (m_viewportSaved)
        result = device->SetViewport(&m_savedViewport);
    m_viewportSaved = false;
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->Release(m_record.resource);
    m_record.resource = nullptr;
    if (m_savedTexture)
        m_savedTexture->Release();
    m_savedTexture = nullptr;
    m_textureBound = false;
    m_vertexPin.Drop();
    m_indexPin.Drop();
    return result;
}

void CDynamicRenderer::ExecuteIfNotEmpty()
{
    // Only commands count here. Vertices or indices written without a command stay in the locked
    // buffers.
    if (m_commandWrite == m_commandBase)
        return;
    Unlock();
    try
    {
        Execute();
    }
    catch (...)
    {
        // The block stays open and writable; its End puts everything back.
        Lock();
        throw;
    }
    Lock();
}

void CDynamicRenderer::Lock()
{
    // The write pointers are cleared first, so a failed lock leaves none of them pointing into a
    // buffer that is no longer locked.
    m_indexBase = m_indexWrite = nullptr;
    m_vertexBase = m_vertexWrite = nullptr;
    // Discarding gives fresh memory, so the caller can write while the device may still be drawing
    // from the previous contents.
    auto* indices = reinterpret_cast<std::uint16_t*>(m_indexBuffer->Lock(0, 0, 0, D3DLOCK_DISCARD));
    try
    {
        m_vertexBase = m_vertexBuffer->Lock(0);
    }
    catch (CBaseException* e)
    {
        // Either both buffers are locked or neither is, so the index lock is undone when the
        // vertex lock fails.
        m_indexBuffer->Unlock();
        e->AddCaller(kDynamicRendererSource, __LINE__);
        throw;
    }
    m_indexBase = indices;
    m_indexWrite = m_indexBase;
    m_vertexWrite = m_vertexBase;
    m_commandWrite = m_commandBase;
    // Room is counted in bytes, not elements: 1000 vertices of 24 bytes give 24000, and 1000
    // indices of two bytes give 2000.
    m_vertexRoom = m_vertexCapacity * kStride;
    m_indexRoom = m_indexCapacity * 2;
    m_commandRoom = m_commandCapacity;
    m_baseVertex = 0;
    m_lastQuadCommand = -1;
}

void CDynamicRenderer::Unlock()
{
    m_indexBuffer->Unlock();
    m_vertexBuffer->Unlock();
}

void CDynamicRenderer::Execute()
{
    if (m_commandWrite != m_commandBase)
    {
        m_indexBuffer->Select(0);
        m_vertexBuffer->Select();
    }
    // ExecuteCommands advances this position by reference, so after a failure it still names the
    // command that failed and Discard can start there.
    const std::uint8_t* at = m_commandBase;
    try
    {
        ExecuteCommands(at);
    }
    catch (...)
    {
        // What follows the failed command is never executed; its records give their references back.
        Discard(at);
        m_commandWrite = m_commandBase;
        throw;
    }
    m_commandWrite = m_commandBase;
}

void CDynamicRenderer::ExecuteCommands(const std::uint8_t*& at)
{
    IDirect3DDevice8* device = RenderDevice();
    // Commands hold counts but no positions; these two totals say where the next command's
    // vertices and indices begin. After a command of three quads they stand at 12 and 18. The
    // caller must therefore write vertices and indices in command order.
    UINT v = 0;
    UINT i = 0;
    while (at < m_commandWrite)
    {
        const std::uint8_t opcode = *at;
        const std::uint8_t* operand = at + 1;
        switch (opcode)
        {
        case OP_TEXTURED_QUADS:
        case OP_QUADS:
        {
            if (opcode == OP_TEXTURED_QUADS)
                BindTexture();
            else
                UnbindTexture();
            const UINT n = U16(operand);
            // Each quad has four vertices and six indices, forming two triangles. Direct3D 8 takes
            // v as the lowest vertex used and does not add it to the indices, so these must
            // already count past the earlier vertices.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, v, 4 * n, i, 2 * n);
            v += 4 * n;
            i += 6 * n;
            at += 3;
            break;
        }
        case OP_LINES:
        case OP_LINE_STRIP:
        {
            UnbindTexture();
            const UINT n = U16(operand);
            // The operand counts vertices: six make three separate lines or a strip of five. A
            // strip of one vertex draws nothing, yet its vertex is still passed over below.
            if (opcode == OP_LINES)
                device->DrawPrimitive(D3DPT_LINELIST, v, n / 2);
            else if (n > 1)
                device->DrawPrimitive(D3DPT_LINESTRIP, v, n - 1);
            v += n;
            at += 3;
            break;
        }
        case OP_TRIANGLES:
        {
            BindTexture();
            // Here the operand counts triangles, not vertices. The command takes five bytes
            // although only two operand bytes are read.
            const UINT n = U16(operand);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, v, n);
            v += 3 * n;
            at += 5;
            break;
        }
        case OP_INDEXED_TRIANGLES:
        {
            BindTexture();
            // The first operand is the number of triangles and the second the number of vertices
            // they share.
            const UINT p = U16(operand);
            const UINT m = U16(operand + 2);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, v, m, i, p);
            v += m;
            i += 3 * p;
            at += 5;
            break;
        }
        case OP_VIEWPORT:
            Viewport(I32(operand), I32(operand + 4), I32(operand + 8), I32(operand + 12));
            at += 17;
            break;
        case OP_RENDER_STATE:
        {
            SRenderStateRecord record;
            std::memcpy(&record, operand, sizeof record);
            SwitchRenderState(record);
            // The position moves only after the switch has succeeded. If the switch throws, this
            // record is still in Discard's range and its waiting reference is given back there.
            at += 1 + sizeof record;
            break;
        }
        case OP_FILTER:
        {
            const std::uint8_t filter = *operand;
            // Filter 1 is linear without mipmaps, filter 2 is linear and picks the nearest mipmap,
            // and other values use point sampling without mipmaps.
            const DWORD linear = filter == 1 || filter == 2 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
            m_stateBlock->SetStage(0, D3DTSS_MAGFILTER, linear);
            m_stateBlock->SetStage(0, D3DTSS_MINFILTER, linear);
            m_stateBlock->SetStage(0, D3DTSS_MIPFILTER, filter == 2 ? D3DTEXF_POINT : D3DTEXF_NONE);
            at += 2;
            break;
        }
        case OP_DEPTH:
        {
            const std::uint8_t depth = *operand;
            // The low three bits plus one give the Direct3D comparison, and values from 8 up
            // switch depth writing off. Depth 3 tests less-or-equal and writes; depth 11 makes the
            // same test without writing.
            m_stateBlock->Set(D3DRS_ZWRITEENABLE, depth < 8 ? 1 : 0);
            m_stateBlock->Set(D3DRS_ZFUNC, (depth & 7u) + 1);
            at += 2;
            break;
        }
        default:
        {
            // The writers never produce another opcode; the rest of the area cannot be read reliably.
            auto* e = new CGenericException(NGantrova::INVALID_OPERATION, kDynamicRendererSource, __LINE__);
            e->InfoStream() << "Unknown command " << unsigned(opcode) << " in the dynamic renderer\n";
            throw e;
        }
        }
    }
}

// Walks the commands without drawing. The sizes here must match the steps in ExecuteCommands; a
// wrong one would make operand bytes look like opcodes and lose the references that follow.
void CDynamicRenderer::Discard(const std::uint8_t* from)
{
    CResrcManager* manager = CResrcManager::EngineManager();
    const std::uint8_t* at = from;
    while (at < m_commandWrite)
    {
        std::size_t size = 0;
        switch (*at)
        {
        case OP_TEXTURED_QUADS:
        case OP_QUADS:
        case OP_LINES:
        case OP_LINE_STRIP:
            size = 3;
            break;
        case OP_TRIANGLES:
        case OP_INDEXED_TRIANGLES:
            size = 5;
            break;
        case OP_VIEWPORT:
            size = 17;
            break;
        case OP_RENDER_STATE:
        {
            SRenderStateRecord record;
            std::memcpy(&record, at + 1, sizeof record);
            if (manager)
                manager->Release(record.resource);
            --m_recordsInFlight;
            size = 1 + sizeof record;
            break;
        }
        case OP_FILTER:
        case OP_DEPTH:
            size = 2;
            break;
        default:
            // The rest cannot be read reliably.
            return;
        }
        at += size;
    }
}

void CDynamicRenderer::Viewport(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Right and bottom must not be less than left and top, because the differences become unsigned
    // sizes.
    D3DVIEWPORT8 vp{static_cast<DWORD>(left),
                    static_cast<DWORD>(top),
                    static_cast<DWORD>(right - left),
                    static_cast<DWORD>(bottom - top),
                    0.0f,
                    1.0f};
    IDirect3DDevice8* device = RenderDevice();
    if (device->SetViewport(&vp) != D3D_OK)
    {
        auto* e = new CGenericException(NGantrova::INVALID_OPERATION, kDynamicRendererSource, __LINE__);
        e->InfoStream() << "dxapD3DD8->SetViewport(&vp) faild!"
                        << "\n"
                        << "A possible reason could be an invalid cliprect or screensize"
                        << "\n"
                        << "Left: " << vp.X << "    Top: " << vp.Y << "\n"
                        << "Width: " << vp.Width << "    Height: " << vp.Height << "\n";
        throw e;
    }
    const float width = static_cast<float>(vp.Width);
    const float height = static_cast<float>(vp.Height);
    CMatrix4x4 projection;
    // Maps pixel coordinates to clip space, with y pointing down. The half pixel moves corners off
    // the pixel centres, which Direct3D 8 puts at whole coordinates, so texels and pixels line up.
    // With left 0 and width 640, x = 0 gives -1 - 1/640, half a pixel left of the viewport's edge.
    projection._11 = 2.0f / width;
    projection._22 = -2.0f / height;
    projection._41 = (-static_cast<float>(left) - 0.5f) * 2.0f / width - 1.0f;
    projection._42 = -((-static_cast<float>(top) - 0.5f) * 2.0f / height - 1.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

void CDynamicRenderer::BindTexture()
{
    // The texture is bound by the first command that needs it, so a run of textured commands binds
    // once and a render state that draws nothing textured binds nothing.
    if (m_textureBound)
        return;
    // Both the kind and the real type of the resource must agree; otherwise the pointer is null
    // and the last branch throws.
    auto* image = m_record.kind == 2 ? dynamic_cast<CResrcStaticImage*>(m_record.resource) : nullptr;
    auto* texture = m_record.kind == 3 ? dynamic_cast<CResrcStaticTexture*>(m_record.resource) : nullptr;
    if (image)
    {
        image->Ping();
        image->ApplyPart(m_record.tile, 0);
    }
    else if (texture)
        texture->Apply(0);
    else if (m_record.kind == 1)
        RenderDevice()->SetTexture(0, nullptr);
    else
    {
        auto* e = new CGenericException(NGantrova::WRONG_TYPE, kDynamicRendererSource, __LINE__);
        e->InfoStream() << "A render state of kind " << m_record.kind << " without its image or texture\n";
        throw e;
    }
    // This is set for kind 1 as well: it means that stage 0 matches the current record, not that a
    // texture is present.
    m_textureBound = true;
}

void CDynamicRenderer::UnbindTexture()
{
    if (!m_textureBound)
        return;
    RenderDevice()->SetTexture(0, nullptr);
    m_textureBound = false;
}

void CDynamicRenderer::SwitchRenderState(const SRenderStateRecord& record)
{
    // Stage 0 is emptied before the old resource is released, and the next textured command then
    // binds from the new record.
    UnbindTexture();
    CResrcManager* manager = CResrcManager::EngineManager();
    if (manager)
        manager->Release(m_record.resource);
    // The command's reference moves into the record kept here; the command itself no longer holds one.
    m_record = record;
    if (manager && m_record.resource)
        manager->AddRef(m_record.resource);
    ApplyMode(m_record.renderMode, m_record);
    // The resource has had two references since the AddRef above, one for the kept record and one
    // for the command. Dropping the command's only after ApplyMode leaves it for Discard if
    // applying the mode throws.
    if (manager)
        manager->Release(record.resource);
    --m_recordsInFlight;
}

// Puts every state a mode may change to its value in that mode: the base value or the mode's change.
// Leaving the old mode and entering the new one thus costs a device write only where the two differ.
void CDynamicRenderer::ApplyMode(std::uint32_t mode, const SRenderStateRecord& record)
{
    // Unknown modes are drawn as mode 1, which neither blends nor tests alpha.
    if (mode > 16)
        mode = 1;
    SStateBlock& block = *m_stateBlock;
    // Modes 11 to 16 repeat the blending of modes 2 to 7 and add an alpha test with the record's
    // own function and reference; mode 10 tests without blending.
    const bool recordTest = mode >= 10;
    const bool fixedTest = mode == 8 || mode == 9;
    bool blending = false;
    DWORD source = D3DBLEND_ONE;
    DWORD destination = D3DBLEND_ZERO;
    DWORD colourOp = D3DTOP_MODULATE;
    DWORD alphaOp = D3DTOP_DISABLE;
    const bool selectBoth = mode == 4 || mode == 6 || mode == 8 || mode == 11 || mode == 13 || mode == 15;
    // Argument 1 is the texture, so these modes show its colour alone, while the others multiply
    // it by the diffuse colour.
    if (mode == 0 || mode == 2 || selectBoth)
        colourOp = D3DTOP_SELECTARG1;
    if (selectBoth || mode == 9)
        alphaOp = D3DTOP_SELECTARG1;
    if (mode == 7 || mode == 10 || mode == 12 || mode == 14 || mode == 16)
        alphaOp = D3DTOP_MODULATE;
    switch (mode)
    {
    case 2:
    case 3:
    case 11:
    case 12:
        // Source and destination are both taken in full, which adds the drawn colour to the
        // picture.
        destination = D3DBLEND_ONE, blending = true;
        break;
    case 4:
    case 5:
    case 13:
    case 14:
        // The source is multiplied by the colour already there and the destination factor stays
        // zero, so the result is the product of the two.
        source = D3DBLEND_DESTCOLOR, blending = true;
        break;
    case 6:
    case 7:
    case 15:
    case 16:
        source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA, blending = true;
        break;
    case 9:
        source = D3DBLEND_SRCALPHA, destination = D3DBLEND_INVSRCALPHA;
        break;
    default:
        break;
    }
    block.Set(D3DRS_ALPHATESTENABLE, fixedTest || recordTest ? 1 : 0);
    // Record functions count from 0 and Direct3D's from 1, so 4 becomes 5, greater-than. Modes 8
    // and 9 instead pass only pixels whose alpha equals the fixed reference of 255.
    block.Set(D3DRS_ALPHAFUNC, recordTest ? record.alphaFunction + 1 : fixedTest ? D3DCMP_EQUAL : D3DCMP_ALWAYS);
    block.Set(D3DRS_ALPHAREF, recordTest ? record.alphaReference : 255);
    block.Set(D3DRS_SRCBLEND, source);
    block.Set(D3DRS_DESTBLEND, destination);
    block.Set(D3DRS_ALPHABLENDENABLE, blending ? 1 : 0);
    block.SetStage(0, D3DTSS_COLOROP, colourOp);
    block.SetStage(0, D3DTSS_ALPHAOP, alphaOp);
}
