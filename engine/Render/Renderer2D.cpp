/*
 * Turns 2D drawing calls into vertices, indices and small opcodes in one command buffer, so that
 * many draws go to the device together. Setters write the pending state and a dirty bit; the
 * drawing calls run ApplyState first, which carries the dirty fields into the applied state, the
 * state record or a buffer command. Output then passes through Quad, Lines or the triangle
 * methods, which reserve room, write the state record if it changed and append their data. A
 * buffer without enough room is executed on the spot. Drawing works between Begin and End, and End
 * resets the state.
 */
#include "Renderer2D.h"

#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "Graphics.h"
#include "HeldSource.h"
#include "RenderDevice.h"
#include "ResrcBitmapFont.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "ResrcTrueTypeFontFace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const char* const kRenderer2DSource = "Render\\Renderer2D";
const char* const kNullResourceName = "NullResrc";
constexpr unsigned kNullResourceType = 22;
// The two must agree: PartBlit shifts by kTileShift to find a tile and multiplies by kTileEdge to
// get back to its first pixel.
constexpr int kTileEdge = 256;
constexpr int kTileShift = 8;
constexpr unsigned kRecordCommand = 1 + sizeof(SRenderStateRecord);
constexpr unsigned kQuadVertexBytes = 4 * CDynamicRenderer::kStride;
constexpr unsigned kTriangleVertexBytes = 3 * CDynamicRenderer::kStride;

CGraphics* Graphics()
{
    return EngineState().graphics;
}

void AddRef(CBaseResrc* resource)
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->AddRef(resource);
}

void Release(CBaseResrc* resource)
{
    if (CResrcManager* manager = CResrcManager::EngineManager())
        manager->Release(resource);
}

// Puts a counted reference into a slot. The new value is referenced before the old one is
// released, so an object kept alive through the old one cannot vanish in between; an equal value
// leaves the counts untouched.
template <typename T> void HoldRenderer2D(T*& slot, T* value)
{
    if (slot == value)
        return;
    AddRef(value);
    T* old = slot;
    slot = value;
    Release(old);
}

bool operator!=(const RECT& a, const RECT& b)
{
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

// Rounds up for a of zero or more and a positive b: with b = 256, 256 gives 511 / 256 = 1 and 257
// gives 512 / 256 = 2.
int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

float Inverse(unsigned size)
{
    return size ? 1.0f / static_cast<float>(size) : 0.0f;
}
} // namespace

CRenderer2D::CRenderer2D() : m_buffer(1024, 1536, 4096)
{
    Reset();
}

CRenderer2D::~CRenderer2D()
{
    if (m_inBlock)
    {
        // A block left open by an exception gives the device back as it found it.
        try
        {
            m_buffer.End();
        }
        catch (CBaseException* e)
        {
            e->Delete();
        }
        if (CGraphics* graphics = Graphics())
            graphics->_End2D();
    }
    // The raw pointers in both states and in the record are counted references, so each has to be
    // given back by hand. The null resource goes last because the slots may hold it too.
    ReleaseDestination();
    for (SState* state : {&m_applied, &m_pending})
    {
        HoldRenderer2D(state->source, static_cast<CBaseResrc*>(nullptr));
        HoldRenderer2D(state->font, static_cast<CBaseResrc*>(nullptr));
        HoldRenderer2D(state->bitmapTextFont, static_cast<CResrcBitmapFont*>(nullptr));
    }
    SetRecordResource(nullptr);
    Release(m_nullResource);
    m_nullResource = nullptr;
}

// Does not return. The line comes from the caller, so the report points at the failed check and
// not at this helper.
void CRenderer2D::Fail(unsigned id, unsigned line, const char* text) const
{
    auto* e = new CGenericException(id, kRenderer2DSource, line);
    if (text)
        e->InfoStream() << text << "\n";
    throw e;
}

void CRenderer2D::CheckInBlock(unsigned line) const
{
    if (!m_inBlock)
        Fail(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, line);
}

void CRenderer2D::SetRecordResource(CBaseResrc* resource)
{
    HoldRenderer2D(m_record.resource, resource);
}

// Gives both states the same defaults, so no dirty bit may remain. The text pen and the covered
// rectangles are left as they are.
void CRenderer2D::Reset()
{
    SState defaults;
    for (SState* state : {&m_applied, &m_pending})
    {
        HoldRenderer2D(state->source, m_nullResource);
        HoldRenderer2D(state->font, m_nullResource);
        HoldRenderer2D(state->bitmapTextFont, static_cast<CResrcBitmapFont*>(nullptr));
        // The slots already hold counted references. Copying them into defaults first makes the
        // plain struct assignment below write back the same pointers, so no count goes wrong.
        defaults.source = state->source;
        defaults.font = state->font;
        defaults.bitmapTextFont = nullptr;
        *state = defaults;
    }
    m_dirty = 0;
    m_sourceKind = SOURCE_NONE;
    m_sourceImage = nullptr;
    m_sourceWidth = m_sourceHeight = 0;
    m_inverseWidth = m_inverseHeight = 0.0f;
    m_tiles = STileLayout{};
    m_boundTile = -1;
    SetRecordResource(m_nullResource);
    m_record.kind = 1;
    m_record.tile = 0;
    m_record.renderMode = 1;
    m_record.alphaFunction = 1;
    m_record.alphaReference = 255;
    m_recordDirty = false;
    m_printer = PRINTER_NONE;
    m_trueTypePrinter.Reset();
    m_bitmapPrinter.Reset();
}

// ---- Blocks

void CRenderer2D::Begin()
{
    // Opens the device block, the null resource, the destination and the buffer, in that order.
    // The first viewport is itself a buffer command, so it has to follow m_buffer.Begin. A failure
    // undoes the finished steps in reverse.
    CGraphics* graphics = Graphics();
    if (!graphics)
        Fail(NGantrova::NOT_INITIALIZED, __LINE__, "The 2D renderer has no graphics device");
    bool bufferOpen = false;
    try
    {
        graphics->_Begin2D();
        try
        {
            if (!m_nullResource)
            {
                CResrcManager* manager = CResrcManager::EngineManager();
                if (!manager)
                    Fail(NGantrova::NOT_INITIALIZED, __LINE__, "The 2D renderer has no resource manager");
                m_nullResource = manager->GetResource(kNullResourceName, kNullResourceType, nullptr, false);
                // The slots were filled before the null resource existed, so they are filled
                // again; ApplySource and ApplyFont recognise an unset slot by comparing with this
                // pointer.
                Reset();
            }
            SelectDestination();
            m_fullTarget =
                RECT{0, 0, static_cast<LONG>(m_destinationDesc.Width), static_cast<LONG>(m_destinationDesc.Height)};
            m_applied.clip = m_pending.clip = m_fullTarget;
            m_buffer.Begin();
            bufferOpen = true;
            Viewport(m_applied.clipMode == 1 ? m_applied.clip : m_fullTarget);
        }
        catch (...)
        {
            // A block that could not open leaves none open behind it.
            if (bufferOpen)
            {
                try
                {
                    m_buffer.End();
                }
                catch (CBaseException* e)
                {
                    e->Delete();
                }
            }
            ReleaseDestination();
            graphics->_End2D();
            throw;
        }
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kRenderer2DSource, __LINE__);
        throw;
    }
    // Set only after everything above succeeded, and before SetRenderMode, whose Exchange refuses
    // to work outside a block.
    m_inBlock = true;
    m_recordDirty = false;
    m_penX = m_penY = 0;
    SetRenderMode(0);
}

// Finds the surface being drawn to and its size. Without an engine render target this is the
// device's current one; a render-target texture gives its level 0. Only a destination identical to
// back buffer 0 sets m_toBackBuffer, which lets Quad leave out covered areas.
void CRenderer2D::SelectDestination()
{
    ReleaseDestination();
    CBaseResrc* target = Graphics()->RenderTarget();
    m_toBackBuffer = false;
    try
    {
        if (!target)
        {
            RenderDevice()->GetRenderTarget(m_destination.Out());
            // A target set on the device itself is no back buffer either.
            CDXAutoPtrDirect3DSurface8 back;
            m_toBackBuffer = !m_destination.IsEmpty() &&
                             RenderDevice()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()) == D3D_OK &&
                             back.Get() == m_destination.Get();
        }
        else if (auto* texture = dynamic_cast<CResrcRenderTarget*>(target))
        {
            texture->Ping();
            if (texture->Texture().IsEmpty())
                texture->Ping();
            if (!texture->Texture().IsEmpty())
                texture->Texture()->GetSurfaceLevel(0, m_destination.Out());
        }
        else
            Fail(NGantrova::WRONG_TYPE, __LINE__, "Renderer is Unable to handle Destination");
        if (m_destination.IsEmpty() || m_destination->GetDesc(&m_destinationDesc) != D3D_OK)
            Fail(NGantrova::WRONG_TYPE, __LINE__, "Renderer is Unable to handle Destination");
    }
    catch (...)
    {
        ReleaseDestination();
        throw;
    }
}

void CRenderer2D::ReleaseDestination()
{
    m_destination.Release();
    m_destinationDesc = D3DSURFACE_DESC{};
}

// Pending changes that no draw or Flush has applied are dropped, since End does not run ApplyState
// and Reset clears them.
void CRenderer2D::End()
{
    try
    {
        CheckInBlock(__LINE__);
        ReleaseDestination();
        // Cleared before the buffer is ended, so if that throws, the block counts as closed and
        // the destructor does not end it a second time.
        m_inBlock = false;
        try
        {
            m_buffer.End();
        }
        catch (...)
        {
            Graphics()->_End2D();
            Reset();
            throw;
        }
        Graphics()->_End2D();
        Reset();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kRenderer2DSource, __LINE__);
        throw;
    }
}

// ---- Pending state

void CRenderer2D::MarkDirty(std::uint32_t bit, bool differs)
{
    // Setting a value and then setting the applied one back clears the bit again, so the pair
    // costs no command.
    if (differs)
        m_dirty |= bit;
    else
        m_dirty &= ~bit;
}

// The type_identity_t keeps value out of the deduction, so it converts to the field's type. With
// filter 0 applied, setting 2 marks the bit and returns 0; setting 0 again clears it and returns
// 2.
template <typename T>
T CRenderer2D::Exchange(T SState::*field, std::type_identity_t<T> value, std::uint32_t bit, unsigned line)
{
    CheckInBlock(line);
    const T previous = m_pending.*field;
    m_pending.*field = value;
    MarkDirty(bit, m_pending.*field != m_applied.*field);
    return previous;
}

// Getters answer with the pending value, so a caller reads back what it set even before a draw has
// applied it.
template <typename T> T CRenderer2D::Pending(T SState::*field, unsigned line) const
{
    CheckInBlock(line);
    return m_pending.*field;
}

// The bit is cleared after apply returns: when apply throws, the change stays dirty and the next
// draw tries it again. For a mask, one set bit is enough and the whole mask is cleared.
template <typename TApply> void CRenderer2D::ApplyIfDirty(std::uint32_t bit, TApply apply)
{
    if (m_dirty & bit)
    {
        apply();
        m_dirty &= ~bit;
    }
}

// The way the source was set is compared as well as the resource, because ApplySource picks its
// branch and its static_cast by it.
void CRenderer2D::SetPendingSource(CBaseResrc* resource, EVia via)
{
    CheckInBlock(__LINE__);
    HoldRenderer2D(m_pending.source, resource);
    m_pending.sourceVia = via;
    MarkDirty(DIRTY_SOURCE, m_pending.source != m_applied.source || m_pending.sourceVia != m_applied.sourceVia);
}

void CRenderer2D::SetSourceTexture(CResrcStaticTexture* texture)
{
    SetPendingSource(texture, VIA_TEXTURE);
}

void CRenderer2D::SetSourceImage(CResrcStaticImage* image)
{
    SetPendingSource(image, VIA_IMAGE);
}

// Null, or a type that cannot be blitted, quietly becomes no source. In SetSourceImage and
// SetSourceTexture a null is kept instead and makes ApplySource throw.
void CRenderer2D::SetSource(CBaseResrc* resource)
{
    if (auto* image = dynamic_cast<CResrcStaticImage*>(resource))
        SetSourceImage(image);
    else if (auto* texture = dynamic_cast<CResrcStaticTexture*>(resource))
        SetSourceTexture(texture);
    else
        SetPendingSource(m_nullResource, VIA_NONE);
}

CBaseResrc* CRenderer2D::Source() const
{
    return Pending(&SState::source, __LINE__);
}

std::uint32_t CRenderer2D::SetColor(std::uint32_t colour)
{
    return Exchange(&SState::colour, colour, DIRTY_COLOUR, __LINE__);
}

std::uint32_t CRenderer2D::Color() const
{
    return Pending(&SState::colour, __LINE__);
}

CFloat CRenderer2D::SetZValue(CFloat z)
{
    const float value = z;
    // Out of range (or no number at all) is refused before anything else, the block included.
    if (!(value >= 0.0f && value <= 1.0f))
    {
        auto* e = new CGenericException(NGantrova::INVALIDPARAM, kRenderer2DSource, __LINE__);
        e->InfoStream() << "ZValue is invalid:" << value << "\n";
        throw e;
    }
    return Exchange(&SState::z, value, DIRTY_Z, __LINE__);
}

CFloat CRenderer2D::ZValue() const
{
    return Pending(&SState::z, __LINE__);
}

int CRenderer2D::SetClipMode(int mode)
{
    return Exchange(&SState::clipMode, mode, DIRTY_CLIP_MODE, __LINE__);
}

int CRenderer2D::ClipMode() const
{
    return Pending(&SState::clipMode, __LINE__);
}

int CRenderer2D::SetRenderMode(int mode)
{
    return Exchange(&SState::renderMode, mode, DIRTY_RENDER_MODE, __LINE__);
}

int CRenderer2D::RenderMode() const
{
    return Pending(&SState::renderMode, __LINE__);
}

int CRenderer2D::SetTextureFilter(int filter)
{
    return Exchange(&SState::filter, filter, DIRTY_FILTER, __LINE__);
}

int CRenderer2D::TextureFilter() const
{
    return Pending(&SState::filter, __LINE__);
}

void CRenderer2D::SetBitmapTextFont(CResrcBitmapFont* font)
{
    CheckInBlock(__LINE__);
    HoldRenderer2D(m_pending.bitmapTextFont, font);
    MarkDirty(DIRTY_BITMAP_TEXT_FONT, m_pending.bitmapTextFont != m_applied.bitmapTextFont);
}

CResrcBitmapFont* CRenderer2D::BitmapTextFont() const
{
    return Pending(&SState::bitmapTextFont, __LINE__);
}

int CRenderer2D::SetTextAlign(int align)
{
    return Exchange(&SState::align, align, DIRTY_ALIGN, __LINE__);
}

int CRenderer2D::TextAlign() const
{
    return Pending(&SState::align, __LINE__);
}

void CRenderer2D::SetPendingFont(CBaseResrc* font, EVia via)
{
    CheckInBlock(__LINE__);
    HoldRenderer2D(m_pending.font, font);
    m_pending.fontVia = via;
    MarkDirty(DIRTY_FONT, m_pending.font != m_applied.font || m_pending.fontVia != m_applied.fontVia);
}

void CRenderer2D::SetFont(CBaseResrc* font)
{
    SetPendingFont(font, VIA_NONE);
}

void CRenderer2D::SetBitmapFont(CResrcBitmapFont* font)
{
    SetPendingFont(font, VIA_BITMAP_FONT);
}

void CRenderer2D::SetTrueTypeFont(CResrcTrueTypeFontFace* face)
{
    SetPendingFont(face, VIA_TRUETYPE);
}

CBaseResrc* CRenderer2D::Font() const
{
    return Pending(&SState::font, __LINE__);
}

// The pen is not pending state: it changes at once, needs no open block and is put to 0, 0 by
// Begin.
POINT CRenderer2D::SetTextPosition(int x, int y)
{
    m_penX = x;
    m_penY = y;
    return POINT{x, y};
}

void CRenderer2D::GetTextPosition(int* x, int* y) const
{
    if (x)
        *x = m_penX;
    if (y)
        *y = m_penY;
}

int CRenderer2D::MoveTextPosition(int dx, int dy)
{
    m_penX += dx;
    m_penY += dy;
    return m_penY;
}

void CRenderer2D::SetClipRect(const RECT& rect)
{
    CheckInBlock(__LINE__);
    m_pending.clip = rect;
    MarkDirty(DIRTY_CLIP_RECT, m_pending.clip != m_applied.clip);
}

void CRenderer2D::SetClipRect(int left, int top, int right, int bottom)
{
    SetClipRect(RECT{left, top, right, bottom});
}

RECT CRenderer2D::ClipRect() const
{
    return m_pending.clip;
}

int CRenderer2D::SetDepthMode(int mode)
{
    return Exchange(&SState::depth, mode, DIRTY_DEPTH, __LINE__);
}

int CRenderer2D::DepthMode() const
{
    return Pending(&SState::depth, __LINE__);
}

int CRenderer2D::SetAlphaFunc(int function)
{
    return Exchange(&SState::alphaFunc, function, DIRTY_ALPHA_FUNC, __LINE__);
}

int CRenderer2D::AlphaFunc() const
{
    return Pending(&SState::alphaFunc, __LINE__);
}

int CRenderer2D::SetAlphaRef(int reference)
{
    return Exchange(&SState::alphaRef, reference, DIRTY_ALPHA_REF, __LINE__);
}

int CRenderer2D::AlphaRef() const
{
    return Pending(&SState::alphaRef, __LINE__);
}

// ---- The flush

void CRenderer2D::Flush()
{
    // Applies first so that viewport, filter and depth changes are in the buffer before it is
    // executed. A changed state record is not written here; it waits for the next draw.
    if (!m_inBlock)
        return;
    ApplyState();
    m_buffer.ExecuteIfNotEmpty();
}

// Viewport, filter and depth changes become commands at once. Changes that live in the state
// record just set m_recordDirty, so several of them go out as one record with the next geometry.
void CRenderer2D::ApplyState()
{
    if (m_dirty == 0)
        return;
    ApplyIfDirty(DIRTY_SOURCE, [this] { ApplySource(); });
    ApplyIfDirty(DIRTY_RENDER_MODE,
                 [this]
                 {
                     m_applied.renderMode = m_pending.renderMode;
                     m_record.renderMode = static_cast<std::uint32_t>(m_applied.renderMode);
                     m_recordDirty = true;
                 });
    ApplyIfDirty(DIRTY_COLOUR, [this] { m_applied.colour = m_pending.colour; });
    ApplyIfDirty(DIRTY_FONT, [this] { ApplyFont(); });
    ApplyIfDirty(DIRTY_BITMAP_TEXT_FONT,
                 [this] { HoldRenderer2D(m_applied.bitmapTextFont, m_pending.bitmapTextFont); });
    ApplyIfDirty(DIRTY_Z, [this] { m_applied.z = m_pending.z; });
    ApplyIfDirty(DIRTY_CLIP_MODE,
                 [this]
                 {
                     m_applied.clipMode = m_pending.clipMode;
                     Viewport(m_applied.clipMode == 1 ? m_applied.clip : m_fullTarget);
                 });
    ApplyIfDirty(DIRTY_FILTER,
                 [this]
                 {
                     ByteCommand(CDynamicRenderer::OP_FILTER, static_cast<std::uint8_t>(m_pending.filter));
                     m_applied.filter = m_pending.filter;
                 });
    ApplyIfDirty(DIRTY_CLIP_RECT,
                 [this]
                 {
                     m_applied.clip = m_pending.clip;
                     Viewport(m_applied.clipMode == 1 ? m_applied.clip : m_fullTarget);
                 });
    ApplyIfDirty(DIRTY_ALIGN, [this] { m_applied.align = m_pending.align; });
    ApplyIfDirty(DIRTY_DEPTH,
                 [this]
                 {
                     ByteCommand(CDynamicRenderer::OP_DEPTH, static_cast<std::uint8_t>(m_pending.depth));
                     m_applied.depth = m_pending.depth;
                 });
    // The pair goes into the state record together.
    ApplyIfDirty(DIRTY_ALPHA_FUNC | DIRTY_ALPHA_REF,
                 [this]
                 {
                     m_record.alphaFunction = static_cast<std::uint32_t>(m_pending.alphaFunc);
                     m_record.alphaReference = static_cast<std::uint32_t>(m_pending.alphaRef);
                     m_recordDirty = true;
                     m_applied.alphaFunc = m_pending.alphaFunc;
                     m_applied.alphaRef = m_pending.alphaRef;
                 });
}

// The checks come before any member changes, so a refused source leaves the applied one in place
// and its dirty bit set. Record kind 1 means no source and 3 a texture; kind 2, one tile of an
// image, is filled in by PartBlit, as the tile is known only then.
void CRenderer2D::ApplySource()
{
    CBaseResrc* source = m_pending.source;
    const EVia via = m_pending.sourceVia;
    if (source != m_nullResource && (via == VIA_IMAGE || via == VIA_TEXTURE))
    {
        if (!source)
            Fail(NGantrova::NULL_POINTER_USAGE, __LINE__,
                 via == VIA_IMAGE ? "The source image is null" : "The source texture is null");
        if (source == Graphics()->RenderTarget())
            Fail(NGantrova::SOURCE_EQUALS_DEST, __LINE__, "The source is the render target being drawn to");
    }
    if (source != m_nullResource && via == VIA_IMAGE)
    {
        auto* image = static_cast<CResrcStaticImage*>(source);
        image->Ping();
        m_sourceImage = image;
        m_sourceWidth = static_cast<int>(image->Width());
        m_sourceHeight = static_cast<int>(image->Height());
        STileLayout layout;
        layout.width = m_sourceWidth;
        layout.height = m_sourceHeight;
        if (m_sourceWidth > 0 && m_sourceHeight > 0)
        {
            if (m_sourceWidth < m_sourceHeight)
            {
                // A picture narrower than a tile is folded: its 256-pixel-high strips stand side
                // by side in one tile. For 60 × 1000 that is strips = 256 / 60 = 4 and foldRun =
                // 1024, so one tile holds it all. For 300 × 1000, 256 / 300 = 0 is raised to 1,
                // which means no fold and across × down = 2 × 4 = 8 tiles.
                layout.strips = std::max(1, kTileEdge / m_sourceWidth);
                layout.foldRun = layout.strips * kTileEdge;
                layout.across = CeilDiv(m_sourceWidth, kTileEdge);
                layout.down = CeilDiv(m_sourceHeight, layout.foldRun);
            }
            else
            {
                layout.strips = std::max(1, kTileEdge / m_sourceHeight);
                layout.foldRun = layout.strips * kTileEdge;
                layout.down = CeilDiv(m_sourceHeight, kTileEdge);
                layout.across = CeilDiv(m_sourceWidth, layout.foldRun);
            }
        }
        layout.count = layout.across * layout.down;
        m_tiles = layout;
        // No tile is bound yet, so the first PartBlit has to fill in the record and the inverse
        // sizes of its tile.
        m_boundTile = -1;
        m_sourceKind = SOURCE_TILED;
    }
    else if (source != m_nullResource && via == VIA_TEXTURE)
    {
        auto* texture = static_cast<CResrcStaticTexture*>(source);
        texture->Ping();
        m_sourceImage = nullptr;
        // Width and Height load a texture whose size is not known yet.
        m_sourceWidth = static_cast<int>(texture->Width());
        m_sourceHeight = static_cast<int>(texture->Height());
        m_inverseWidth = Inverse(static_cast<unsigned>(m_sourceWidth));
        m_inverseHeight = Inverse(static_cast<unsigned>(m_sourceHeight));
        m_record.kind = 3;
        m_record.tile = 0;
        SetRecordResource(texture);
        m_recordDirty = true;
        m_sourceKind = SOURCE_TEXTURE;
    }
    else
    {
        m_sourceImage = nullptr;
        m_sourceWidth = m_sourceHeight = 0;
        m_sourceKind = SOURCE_NONE;
        m_record.kind = 1;
        m_record.tile = 0;
        SetRecordResource(m_nullResource);
        m_recordDirty = true;
    }
    HoldRenderer2D(m_applied.source, source);
    m_applied.sourceVia = via;
}

void CRenderer2D::ApplyFont()
{
    // A null font quietly turns printing off, even through a typed setter, whereas a resource that
    // is neither kind of font throws.
    CBaseResrc* font = m_pending.font;
    const EVia via = m_pending.fontVia;
    if (font && via == VIA_TRUETYPE)
    {
        m_printer = PRINTER_TRUETYPE;
        m_trueTypePrinter.SetFace(static_cast<CResrcTrueTypeFontFace*>(font));
    }
    else if (font && via == VIA_BITMAP_FONT)
    {
        m_printer = PRINTER_BITMAP;
        m_bitmapPrinter.SetFont(static_cast<CResrcBitmapFont*>(font));
    }
    else if (!font || font == m_nullResource)
        m_printer = PRINTER_NONE;
    else if (auto* face = dynamic_cast<CResrcTrueTypeFontFace*>(font))
    {
        m_printer = PRINTER_TRUETYPE;
        m_trueTypePrinter.SetFace(face);
    }
    else if (auto* bitmap = dynamic_cast<CResrcBitmapFont*>(font))
    {
        m_printer = PRINTER_BITMAP;
        m_bitmapPrinter.SetFont(bitmap);
    }
    else
        Fail(NGantrova::WRONG_TYPE, __LINE__, "Invalid fontresource");
    HoldRenderer2D(m_applied.font, font);
    m_applied.fontVia = via;
}

// ---- Appending to the command buffer

void CRenderer2D::MakeRoom(unsigned vertexBytes, unsigned indexBytes, unsigned commandBytes)
{
    // All three rooms are in bytes. Executing the buffer can move the write positions, so callers
    // read them and m_baseVertex after this call. There is no second check: a request has to fit
    // into an empty buffer, which is why Lines cuts its points into chunks.
    if (m_buffer.m_vertexRoom < vertexBytes || m_buffer.m_indexRoom < indexBytes ||
        m_buffer.m_commandRoom < commandBytes)
        m_buffer.ExecuteIfNotEmpty();
}

void CRenderer2D::Viewport(const RECT& rect)
{
    MakeRoom(0, 0, 17);
    std::uint8_t* at = m_buffer.m_commandWrite;
    *at++ = CDynamicRenderer::OP_VIEWPORT;
    for (LONG value : {rect.left, rect.top, rect.right, rect.bottom})
    {
        // Each edge is written byte by byte, lowest first, so the position needs no alignment and
        // negative edges keep their bit pattern: 640 = 0x280 becomes 80 02 00 00.
        const auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            *at++ = static_cast<std::uint8_t>(v >> shift);
    }
    m_buffer.m_commandWrite = at;
    m_buffer.m_commandRoom -= 17;
}

void CRenderer2D::ByteCommand(std::uint8_t opcode, std::uint8_t value)
{
    MakeRoom(0, 0, 2);
    m_buffer.m_commandWrite[0] = opcode;
    m_buffer.m_commandWrite[1] = value;
    m_buffer.m_commandWrite += 2;
    m_buffer.m_commandRoom -= 2;
}

// Callers count kRecordCommand into their own MakeRoom when the record is dirty. The call here
// then finds the room and cannot execute the buffer between their reservation and their vertices.
void CRenderer2D::WriteRecordIfDirty()
{
    if (!m_recordDirty)
        return;
    MakeRoom(0, 0, kRecordCommand);
    *m_buffer.m_commandWrite++ = CDynamicRenderer::OP_RENDER_STATE;
    std::memcpy(m_buffer.m_commandWrite, &m_record, sizeof m_record);
    m_buffer.m_commandWrite += sizeof m_record;
    m_buffer.m_commandRoom -= kRecordCommand;
    // The command holds its own reference until it is executed.
    AddRef(m_record.resource);
    ++m_buffer.m_recordsInFlight;
    m_recordDirty = false;
}

// Writes position, colour and texture coordinates at offsets 0, 12 and 16, which makes 24 bytes
// that have to match kStride. Only the write pointer moves; the caller lowers m_vertexRoom and
// raises m_baseVertex for the whole batch.
void CRenderer2D::Vertex(float x, float y, std::uint32_t colour, float u, float v)
{
    const float position[3] = {x, y, m_applied.z};
    const float texture[2] = {u, v};
    std::uint8_t* at = m_buffer.m_vertexWrite;
    std::memcpy(at, position, 12);
    std::memcpy(at + 12, &colour, 4);
    std::memcpy(at + 16, texture, 8);
    m_buffer.m_vertexWrite = at + CDynamicRenderer::kStride;
}

// The list stays in force until it is replaced, across blocks too. It affects quads; lines and
// triangles are drawn in full.
void CRenderer2D::SetCoveredRects(const std::vector<RECT>& rects)
{
    m_covered = rects;
}

void CRenderer2D::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, bool textured)
{
    // A mirrored quad is sent whole.
    if (m_covered.empty() || !m_toBackBuffer || !(x0 < x1) || !(y0 < y1))
    {
        SendQuad(x0, y0, x1, y1, u0, v0, u1, v1, textured);
        return;
    }
    // Only a quad that shows its texels one to a pixel, or none, is cut: the pieces of a scaled one would sample
    // a neighbouring texel here and there. A scaled quad is left out only where one rectangle covers it whole.
    const auto oneToOne = [](float size, float from, float to, float inverse)
    { return inverse > 0.0f && std::fabs((to - from) / inverse - size) < 1e-3f; };
    // A quad 64 pixels wide with u from 0 to 0.25 on a texture 256 wide gives 0.25 × 256 − 64 = 0
    // and may be cut; at 128 pixels it gives −64 and may not. Mirrored coordinates come out
    // negative and so count as scaled.
    if (!textured || (oneToOne(x1 - x0, u0, u1, m_inverseWidth) && oneToOne(y1 - y0, v0, v1, m_inverseHeight)))
    {
        QuadAround(x0, y0, x1, y1, u0, v0, u1, v1, textured, 0);
        return;
    }
    for (const RECT& r : m_covered)
        if (static_cast<float>(r.left) <= x0 && x1 <= static_cast<float>(r.right) &&
            static_cast<float>(r.top) <= y0 && y1 <= static_cast<float>(r.bottom))
            return;
    SendQuad(x0, y0, x1, y1, u0, v0, u1, v1, textured);
}

// Sends what is left of the quad outside the rectangles from first on. At the first overlap, up to
// four pieces around it recurse with i + 1, since the rectangles passed over missed the whole quad
// and cannot hit a piece of it. A fully covered quad leaves no piece.
void CRenderer2D::QuadAround(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                             bool textured, std::size_t first)
{
    for (std::size_t i = first; i < m_covered.size(); ++i)
    {
        const RECT& r = m_covered[i];
        const float left = std::max(x0, static_cast<float>(r.left));
        const float top = std::max(y0, static_cast<float>(r.top));
        const float right = std::min(x1, static_cast<float>(r.right));
        const float bottom = std::min(y1, static_cast<float>(r.bottom));
        if (!(left < right) || !(top < bottom))
            continue;
        // The bands above and below the covered part, then the pieces left and right of it; the texture
        // coordinates follow the quad's own linear mapping.
        const auto u = [&](float x) { return x == x0 ? u0 : x == x1 ? u1 : u0 + (u1 - u0) * ((x - x0) / (x1 - x0)); };
        const auto v = [&](float y) { return y == y0 ? v0 : y == y1 ? v1 : v0 + (v1 - v0) * ((y - y0) / (y1 - y0)); };
        // For a quad from 0, 0 to 100, 100 and a rectangle from 20, 30 to 60, 70 this gives
        // full-width bands at y 0–30 and 70–100, then x 0–20 and 60–100 between y 30 and 70. The
        // pieces do not overlap, so no pixel is blended twice.
        if (y0 < top)
            QuadAround(x0, y0, x1, top, u0, v0, u1, v(top), textured, i + 1);
        if (bottom < y1)
            QuadAround(x0, bottom, x1, y1, u0, v(bottom), u1, v1, textured, i + 1);
        if (x0 < left)
            QuadAround(x0, top, left, bottom, u0, v(top), u(left), v(bottom), textured, i + 1);
        if (right < x1)
            QuadAround(right, top, x1, bottom, u(right), v(top), u1, v(bottom), textured, i + 1);
        return;
    }
    SendQuad(x0, y0, x1, y1, u0, v0, u1, v1, textured);
}

void CRenderer2D::SendQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                           bool textured)
{
    MakeRoom(kQuadVertexBytes, 12, 3 + (m_recordDirty ? kRecordCommand : 0));
    WriteRecordIfDirty();
    const std::uint32_t colour = m_applied.colour;
    Vertex(x0, y0, colour, u0, v0);
    Vertex(x1, y0, colour, u1, v0);
    Vertex(x1, y1, colour, u1, v1);
    Vertex(x0, y1, colour, u0, v1);
    // Read after MakeRoom, since executing the buffer may start the numbering again. The corners
    // run clockwise from the top left, and both triangles share the diagonal from corner 0 to
    // corner 2.
    const unsigned base = m_buffer.m_baseVertex;
    for (unsigned index : {0u, 1u, 2u, 0u, 2u, 3u})
        *m_buffer.m_indexWrite++ = static_cast<std::uint16_t>(base + index);
    m_buffer.m_baseVertex += 4;
    m_buffer.m_vertexRoom -= kQuadVertexBytes;
    m_buffer.m_indexRoom -= 12;

    const std::uint8_t opcode = textured ? CDynamicRenderer::OP_TEXTURED_QUADS : CDynamicRenderer::OP_QUADS;
    const int offset = static_cast<int>(m_buffer.m_commandWrite - m_buffer.m_commandBase);
    const int last = m_buffer.m_lastQuadCommand;
    // A run of quads shares one command. The last one is extended only if it has the same opcode
    // and ends exactly at the write position, as 40 + 3 = 43; a viewport or record in between
    // moves the position and so starts a new command.
    if (last >= 0 && last + 3 == offset && m_buffer.m_commandBase[last] == opcode)
    {
        std::uint8_t* count = m_buffer.m_commandBase + last + 1;
        // The count is stored low byte first: FF 00 is 255 and becomes 00 01 for 256.
        const unsigned n = (count[0] | (count[1] << 8)) + 1u;
        count[0] = static_cast<std::uint8_t>(n);
        count[1] = static_cast<std::uint8_t>(n >> 8);
        return;
    }
    std::uint8_t* at = m_buffer.m_commandWrite;
    at[0] = opcode;
    at[1] = 1;
    at[2] = 0;
    m_buffer.m_commandWrite = at + 3;
    m_buffer.m_commandRoom -= 3;
    m_buffer.m_lastQuadCommand = offset;
}

// ---- Drawing

bool CRenderer2D::Overlaps(int x, int y, int width, int height) const
{
    // Tests against the applied clip, so callers run ApplyState first. The sums are made in 64
    // bits because x + width could overflow an int. Touching an edge is no overlap: with
    // clip.right at 640, x = 640 is outside.
    const RECT& clip = m_applied.clipMode == 1 ? m_applied.clip : m_fullTarget;
    const std::int64_t right = std::int64_t(x) + width;
    const std::int64_t bottom = std::int64_t(y) + height;
    return y < clip.bottom && clip.top < bottom && clip.left < right && x < clip.right;
}

void CRenderer2D::BlitScaled(int x, int y, int width, int height, std::int64_t x16, std::int64_t y16, std::int64_t w16,
                             std::int64_t h16, float u0, float v0, float u1, float v1, int sx, int sy, int sw, int sh)
{
    if (m_sourceKind == SOURCE_TEXTURE)
    {
        Quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
             static_cast<float>(y + height), u0, v0, u1, v1, true);
        return;
    }
    if (m_sourceKind != SOURCE_TILED || sw <= 0 || sh <= 0)
        return;
    // The steps are destination size per source pixel: 100 pixels from 50 give 6553600 / 50 =
    // 131072, a scale of 2. The division may drop a remainder, which PartBlit leaves to the last
    // piece so that the outer edge stays exact.
    PartBlit(x16, y16, w16, h16, sx, sy, sw, sh, w16 / sw, h16 / sh);
}

void CRenderer2D::Blit(int x, int y, int sourceX, int sourceY, int width, int height)
{
    CheckInBlock(__LINE__);
    ApplyState();
    if (!Overlaps(x, y, width, height))
        return;
    if (m_applied.source)
        m_applied.source->Ping();
    // A texture takes one quad; a tiled image may need several, so PartBlit gets the rectangle in
    // 65536ths with a step of 0x10000, one pixel for each source pixel.
    if (m_sourceKind == SOURCE_TEXTURE)
        Quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
             static_cast<float>(y + height), static_cast<float>(sourceX) * m_inverseWidth,
             static_cast<float>(sourceY) * m_inverseHeight, static_cast<float>(sourceX + width) * m_inverseWidth,
             static_cast<float>(sourceY + height) * m_inverseHeight, true);
    else if (m_sourceKind == SOURCE_TILED)
        PartBlit(std::int64_t(x) << 16, std::int64_t(y) << 16, std::int64_t(width) << 16, std::int64_t(height) << 16,
                 sourceX, sourceY, width, height, 0x10000, 0x10000);
}

void CRenderer2D::BlitAll(int x, int y)
{
    CheckInBlock(__LINE__);
    // The source size is known only after ApplySource has run, so the state is applied before
    // m_sourceWidth and m_sourceHeight are read. Without a source both are 0 and Blit draws
    // nothing.
    ApplyState();
    Blit(x, y, 0, 0, m_sourceWidth, m_sourceHeight);
}

void CRenderer2D::BlitRect(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                           int sourceHeight)
{
    CheckInBlock(__LINE__);
    ApplyState();
    if (!Overlaps(x, y, width, height))
        return;
    if (m_applied.source)
        m_applied.source->Ping();
    BlitScaled(
        x, y, width, height, std::int64_t(x) << 16, std::int64_t(y) << 16, std::int64_t(width) << 16,
        std::int64_t(height) << 16, static_cast<float>(sourceX) * m_inverseWidth,
        static_cast<float>(sourceY) * m_inverseHeight, static_cast<float>(sourceX + sourceWidth) * m_inverseWidth,
        static_cast<float>(sourceY + sourceHeight) * m_inverseHeight, sourceX, sourceY, sourceWidth, sourceHeight);
}

// Keeps fractions of a pixel in the destination, but for a tiled image the source rectangle is
// rounded to whole pixels, because PartBlit splits at pixel borders.
void CRenderer2D::BlitRectF(float x, float y, float width, float height, float sourceX, float sourceY,
                            float sourceWidth, float sourceHeight)
{
    CheckInBlock(__LINE__);
    ApplyState();
    if (m_applied.source)
        m_applied.source->Ping();
    if (m_sourceKind == SOURCE_TEXTURE)
    {
        Quad(x, y, x + width, y + height, sourceX * m_inverseWidth, sourceY * m_inverseHeight,
             (sourceX + sourceWidth) * m_inverseWidth, (sourceY + sourceHeight) * m_inverseHeight, true);
        return;
    }
    if (m_sourceKind != SOURCE_TILED)
        return;
    auto fixed = [](float v) { return static_cast<std::int64_t>(std::llround(static_cast<double>(v) * 65536.0)); };
    auto whole = [](float v) { return static_cast<int>(std::lround(v)); };
    const int sw = whole(sourceWidth);
    const int sh = whole(sourceHeight);
    if (sw <= 0 || sh <= 0)
        return;
    const std::int64_t w16 = fixed(width);
    const std::int64_t h16 = fixed(height);
    PartBlit(fixed(x), fixed(y), w16, h16, whole(sourceX), whole(sourceY), sw, sh, w16 / sw, h16 / sh);
}

// Draws what lies in the tile under (sx, sy) and recurses for the rest, first everything to the
// right, then what is left below. On a 600 × 400 image, sx = 200 and sw = 100 leave rw = 256 − 200
// = 56 here; the call for the right gets sx = 256 and sw = 44, moved by 56 × xstep.
void CRenderer2D::PartBlit(std::int64_t x16, std::int64_t y16, std::int64_t w16, std::int64_t h16, int sx, int sy,
                           int sw, int sh, std::int64_t xstep, std::int64_t ystep)
{
    if (sw <= 0 || sh <= 0 || !m_sourceImage)
        return;
    const STileLayout& t = m_tiles;
    // The shift rounds down for negative values too: sx = −10 gives e = −1, cx = −256 and rw = 10.
    // The split below hands the rest, from sx = 0, to the recursion before this piece is dropped
    // for its negative coordinate.
    const int e = sx >> kTileShift;
    const int f = sy >> kTileShift;
    const int cx = e * kTileEdge;
    const int cy = f * kTileEdge;
    const int cw = std::min(kTileEdge, t.width - cx);
    const int ch = std::min(kTileEdge, t.height - cy);
    int part = 0;
    int px = 0;
    int py = 0;
    if (t.width < t.height)
    {
        // b counts the full folds above sy, and the strips left over give the shift px inside the
        // tile. For 60 × 1000 and sy = 600, f = 2 and b = 0, so part is 0 and px = 60 × 2 = 120;
        // with yoff = 600 − 512 = 88 the pixel lies at 120 + sx, 88.
        const int b = sy / t.foldRun;
        part = e + b * t.across;
        px = t.width * (f - b * t.strips);
    }
    else
    {
        const int b = sx / t.foldRun;
        part = f + b * t.down;
        py = t.height * (e - b * t.strips);
    }
    const int xoff = sx - cx;
    const int yoff = sy - cy;
    const int rw = cw - xoff;
    if (rw <= 0)
        return;
    if (rw < sw)
    {
        // The remainder keeps its exact width, rounding included, while this piece takes a whole
        // number of steps. The neighbour starts where this one ends, so no gap opens between
        // tiles.
        PartBlit(x16 + rw * xstep, y16, w16 - rw * xstep, h16, sx + rw, sy, sw - rw, sh, xstep, ystep);
        sw = rw;
        w16 = rw * xstep;
    }
    const int rh = ch - yoff;
    if (rh <= 0)
        return;
    if (rh < sh)
    {
        PartBlit(x16, y16 + rh * ystep, w16, h16 - rh * ystep, sx, sy + rh, sw, sh - rh, xstep, ystep);
        sh = rh;
        h16 = rh * ystep;
    }
    // Pixels left of or above the picture lie in no part.
    if (sx < 0 || sy < 0 || part < 0 || static_cast<unsigned>(part) >= m_sourceImage->PartCount())
        return;
    // Binding comes after the recursive calls because they bind tiles of their own and overwrite
    // the inverse sizes. Successive blits from one tile skip it, which leaves the record unchanged
    // and lets their quads join.
    if (part != m_boundTile)
    {
        m_inverseWidth = Inverse(m_sourceImage->PartWidth(static_cast<unsigned>(part)));
        m_inverseHeight = Inverse(m_sourceImage->PartHeight(static_cast<unsigned>(part)));
        m_record.kind = 2;
        m_record.tile = static_cast<std::uint32_t>(part);
        SetRecordResource(m_sourceImage);
        m_recordDirty = true;
        m_boundTile = part;
    }
    constexpr float kUnit = 1.0f / 65536.0f;
    Quad(static_cast<float>(x16) * kUnit, static_cast<float>(y16) * kUnit, static_cast<float>(x16 + w16) * kUnit,
         static_cast<float>(y16 + h16) * kUnit, static_cast<float>(px + xoff) * m_inverseWidth,
         static_cast<float>(py + yoff) * m_inverseHeight, static_cast<float>(px + xoff + sw) * m_inverseWidth,
         static_cast<float>(py + yoff + sh) * m_inverseHeight, true);
}

void CRenderer2D::DrawRect(int x, int y, int width, int height)
{
    CheckInBlock(__LINE__);
    ApplyState();
    Quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width), static_cast<float>(y + height),
         0.0f, 0.0f, 0.0f, 0.0f, false);
}

void CRenderer2D::Lines(const POINT* points, int count, bool strip)
{
    if (count <= 0)
        return;
    if (!points)
        Fail(NGantrova::NULL_POINTER_USAGE, __LINE__, "No points to draw");
    const int capacity = static_cast<int>(m_buffer.m_vertexCapacity);
    const std::uint32_t colour = m_applied.colour;
    int start = 0;
    for (;;)
    {
        // More points than the vertex buffer holds are sent in chunks. With room for 100, a strip
        // of 250 points goes out as 0–99, 99–198 and 198–249. Separate lines use two points each,
        // so the capacity has to be even or a line would be torn between two chunks.
        const int n = std::min(count - start, capacity);
        MakeRoom(static_cast<unsigned>(n) * CDynamicRenderer::kStride, 0, 3 + (m_recordDirty ? kRecordCommand : 0));
        WriteRecordIfDirty();
        for (int i = 0; i < n; ++i)
            Vertex(static_cast<float>(points[start + i].x), static_cast<float>(points[start + i].y), colour, 0.0f,
                   0.0f);
        // Every vertex counts for the indexed output that follows.
        m_buffer.m_baseVertex += static_cast<unsigned>(n);
        m_buffer.m_vertexRoom -= static_cast<unsigned>(n) * CDynamicRenderer::kStride;
        std::uint8_t* at = m_buffer.m_commandWrite;
        at[0] = strip ? CDynamicRenderer::OP_LINE_STRIP : CDynamicRenderer::OP_LINES;
        at[1] = static_cast<std::uint8_t>(n);
        at[2] = static_cast<std::uint8_t>(n >> 8);
        m_buffer.m_commandWrite = at + 3;
        m_buffer.m_commandRoom -= 3;
        if (strip)
        {
            // Strip chunks share their joining point.
            if (start + n >= count)
                return;
            start += n - 1;
            if (count - start < 2)
                return;
        }
        else
        {
            start += n;
            if (start >= count)
                return;
        }
    }
}

void CRenderer2D::DrawLines(const POINT* points, int count)
{
    CheckInBlock(__LINE__);
    ApplyState();
    Lines(points, count, false);
}

void CRenderer2D::DrawLineStrip(const POINT* points, int count)
{
    CheckInBlock(__LINE__);
    ApplyState();
    Lines(points, count, true);
}

void CRenderer2D::DrawTriangles(const STriangleVertex2D* vertices, const std::uint16_t* indices, int vertexCount,
                                int triangleCount)
{
    CheckInBlock(__LINE__);
    ApplyState();
    if (vertexCount < 3 || triangleCount <= 0)
        Fail(NGantrova::INVALIDPARAM, __LINE__, "DrawTriangles needs three vertices and one triangle");
    if (m_sourceKind == SOURCE_TILED)
        Fail(NGantrova::INVALIDSOURCE, __LINE__, "Triangles are drawn from a texture or without one");
    if (!vertices || !indices)
        Fail(NGantrova::NULL_POINTER_USAGE, __LINE__, "DrawTriangles without vertices or indices");
    // An index past the vertices would read past the caller's array.
    for (int i = 0; i < 3 * triangleCount; ++i)
        if (indices[i] >= vertexCount)
            Fail(NGantrova::INVALIDPARAM, __LINE__, "A triangle index lies past the vertices");

    const std::uint64_t vertexBytes = std::uint64_t(vertexCount) * CDynamicRenderer::kStride;
    const std::uint64_t indexBytes = std::uint64_t(triangleCount) * 6;
    const unsigned commandBytes = 5 + (m_recordDirty ? kRecordCommand : 0);
    auto fits = [&]
    {
        return m_buffer.m_vertexRoom >= vertexBytes && m_buffer.m_indexRoom >= indexBytes &&
               m_buffer.m_commandRoom >= commandBytes;
    };
    // MakeRoom cannot say whether an emptied buffer is big enough, so the room is tested again
    // after executing. A mesh that still does not fit goes to TrianglesUnindexed.
    if (!fits())
        m_buffer.ExecuteIfNotEmpty();
    if (!fits())
    {
        TrianglesUnindexed(vertices, indices, triangleCount);
        return;
    }
    WriteRecordIfDirty();
    for (int i = 0; i < vertexCount; ++i)
        Vertex(vertices[i].x, vertices[i].y, vertices[i].colour, vertices[i].u, vertices[i].v);
    const unsigned base = m_buffer.m_baseVertex;
    // The caller's indices count from its own first vertex; at base 40, index 2 becomes 42.
    for (int i = 0; i < 3 * triangleCount; ++i)
        *m_buffer.m_indexWrite++ = static_cast<std::uint16_t>(base + indices[i]);
    m_buffer.m_baseVertex += static_cast<unsigned>(vertexCount);
    m_buffer.m_vertexRoom -= static_cast<unsigned>(vertexBytes);
    m_buffer.m_indexRoom -= static_cast<unsigned>(indexBytes);
    std::uint8_t* at = m_buffer.m_commandWrite;
    at[0] = CDynamicRenderer::OP_INDEXED_TRIANGLES;
    at[1] = static_cast<std::uint8_t>(triangleCount);
    at[2] = static_cast<std::uint8_t>(triangleCount >> 8);
    at[3] = static_cast<std::uint8_t>(vertexCount);
    at[4] = static_cast<std::uint8_t>(vertexCount >> 8);
    m_buffer.m_commandWrite = at + 5;
    m_buffer.m_commandRoom -= 5;
}

// Writes three full vertices for each triangle, so the work can be cut after any triangle and
// needs no index room. The indices were checked by DrawTriangles.
void CRenderer2D::TrianglesUnindexed(const STriangleVertex2D* vertices, const std::uint16_t* indices, int triangleCount)
{
    int done = 0;
    while (done < triangleCount)
    {
        const unsigned commandBytes = 5 + (m_recordDirty ? kRecordCommand : 0);
        auto room = [&]
        { return m_buffer.m_commandRoom >= commandBytes ? m_buffer.m_vertexRoom / kTriangleVertexBytes : 0u; };
        if (room() == 0)
            m_buffer.ExecuteIfNotEmpty();
        // Even the emptied buffer cannot take one triangle with its command, so looping on would
        // not end.
        if (room() == 0)
            return;
        const int n = std::min({static_cast<int>(room()), triangleCount - done, 0xFFFF});
        WriteRecordIfDirty();
        for (int t = done; t < done + n; ++t)
            for (int corner = 0; corner < 3; ++corner)
            {
                const STriangleVertex2D& v = vertices[indices[3 * t + corner]];
                Vertex(v.x, v.y, v.colour, v.u, v.v);
            }
        m_buffer.m_baseVertex += static_cast<unsigned>(3 * n);
        m_buffer.m_vertexRoom -= static_cast<unsigned>(n) * kTriangleVertexBytes;
        std::uint8_t* at = m_buffer.m_commandWrite;
        at[0] = CDynamicRenderer::OP_TRIANGLES;
        at[1] = static_cast<std::uint8_t>(n);
        at[2] = static_cast<std::uint8_t>(n >> 8);
        at[3] = 0;
        at[4] = 0;
        m_buffer.m_commandWrite = at + 5;
        m_buffer.m_commandRoom -= 5;
        done += n;
    }
}

// ---- Bitmap text

int CRenderer2D::MeasureBitmapText(const char* text) const
{
    CheckInBlock(__LINE__);
    // Measures with the applied font, so a font just set counts only after a draw or Flush has
    // applied it.
    const CResrcBitmapFont* font = m_applied.bitmapTextFont;
    if (!font || !text)
        return 0;
    const std::uint8_t* map = font->CharacterMap();
    int width = 0;
    for (const char* c = text; *c; ++c)
    {
        const unsigned glyph = map[static_cast<std::uint8_t>(*c)];
        // With pair spacing the advance depends on the next character as well. At the last one
        // c[1] is the terminating zero, which is still inside the string and has its own map
        // entry.
        if (font->Pairs())
            width += font->AdvanceOfGlyphs(glyph, map[static_cast<std::uint8_t>(c[1])]);
        else
            width += font->WidthOfGlyph(glyph);
    }
    return width;
}

void CRenderer2D::DrawBitmapText(int x, int y, const char* text)
{
    CheckInBlock(__LINE__);
    ApplyState();
    CResrcBitmapFont* font = m_applied.bitmapTextFont;
    if (!font)
        return;
    const int width = MeasureBitmapText(text);
    if (width <= 0)
        return;
    // The caller's source comes back afterwards, re-dispatched by its type.
    CHeldSource remembered(m_pending.source);
    // Puts the source back whichever way the function is left. It is declared after remembered and
    // so destroyed first, while that reference is still held. The exception is swallowed because
    // the destructor may already be running for another one.
    struct SRestore
    {
        CRenderer2D& renderer;
        CBaseResrc* source;
        ~SRestore()
        {
            try
            {
                renderer.SetSource(source);
            }
            catch (CBaseException* e)
            {
                e->Delete();
            }
        }
    } restore{*this, remembered.Get()};
    SetSourceImage(font->Image());
    ApplyState();
    const int height = font->CellHeight();
    if (m_sourceHeight < height)
        return;
    // Moves x from the anchor to the left edge: with x = 200 and a width of 101, alignment 1
    // starts at 99 and alignment 2 at 150, since 101 / −2 is cut to −50.
    if (m_applied.align == 1)
        x -= width;
    else if (m_applied.align == 2)
        x += width / -2;
    const std::uint8_t* map = font->CharacterMap();
    for (const char* c = text; *c; ++c)
    {
        const unsigned glyph = map[static_cast<std::uint8_t>(*c)];
        const int blitWidth = font->WidthOfGlyph(glyph);
        const int advance =
            font->Pairs() ? font->AdvanceOfGlyphs(glyph, map[static_cast<std::uint8_t>(c[1])]) : blitWidth;
        // Glyphs stand in one row of equal cells, so glyph 5 in cells of 16 starts at 80. Only the
        // glyph's own width is copied, while x moves by the advance.
        Blit(x, y, static_cast<int>(glyph) * font->CellWidth(), 0, blitWidth, height);
        x += advance;
    }
}

// ---- Text through the printers

template <typename Printing> void CRenderer2D::PrintWith(Printing printing)
{
    // The printer is picked after ApplyState, as ApplyFont sets m_printer. The pen goes in and the
    // printer's position comes back, so successive prints continue each other; if printing throws,
    // the pen is unchanged.
    CheckInBlock(__LINE__);
    ApplyState();
    CTextPrinter* printer = m_printer == PRINTER_TRUETYPE ? static_cast<CTextPrinter*>(&m_trueTypePrinter)
                            : m_printer == PRINTER_BITMAP ? static_cast<CTextPrinter*>(&m_bitmapPrinter)
                                                          : nullptr;
    if (!printer)
        return;
    printer->SetPosition(m_penX, m_penY);
    printing(*printer);
    printer->GetPosition(&m_penX, &m_penY);
}

void CRenderer2D::PrintW(const char16_t* text, int byteOrder, unsigned flags, RECT* bounds, int length)
{
    PrintWith([&](CTextPrinter& printer) { printer.PrintW(this, text, byteOrder, flags, bounds, length); });
}

void CRenderer2D::Print(const char* text, unsigned flags, RECT* bounds, int length)
{
    PrintWith([&](CTextPrinter& printer) { printer.Print(this, text, flags, bounds, length); });
}

void CRenderer2D::PrintMappedW(const char16_t* text, int byteOrder, const STextMapping& mapping, unsigned flags,
                               int length)
{
    CheckInBlock(__LINE__);
    ApplyState();
    // Mapped text needs the TrueType printer; with another one the call does nothing. m_printer is
    // current only after ApplyState, which is why that runs here and not just inside PrintWith.
    if (m_printer != PRINTER_TRUETYPE)
        return;
    PrintWith([&](CTextPrinter&) { m_trueTypePrinter.PrintMappedW(this, text, byteOrder, mapping, flags, length); });
}

void CRenderer2D::PrintMapped(const char* text, const STextMapping& mapping, unsigned flags, int length)
{
    CheckInBlock(__LINE__);
    ApplyState();
    if (m_printer != PRINTER_TRUETYPE)
        return;
    PrintWith([&](CTextPrinter&) { m_trueTypePrinter.PrintMapped(this, text, mapping, flags, length); });
}
