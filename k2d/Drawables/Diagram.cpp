/*
 * Loads, saves, copies and draws a band of quadrilaterals over a background animation. Load fills
 * the font, the background and one setting from the record, while the segments come from
 * SetSegments and the texture from SetResources, so a freshly created and loaded diagram has no
 * segment to draw until its owner supplies them. SetSegments checks the lists together, and OnDraw
 * takes its count from DrawableSegments, which keeps the indices inside the lists it reads. OnDraw
 * changes the renderer's filter and clipping for its own use and puts the earlier clip rectangle
 * and filter back.
 */
#include "Diagram.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "Font.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kDiagramSource[] = "K2d\\Diagram.cpp";
const char kDiagramNoName[] = "-none-";
constexpr std::uint32_t kDiagramWhite = 0xFFFFFFFFu;
// Each segment's quadrilateral as two triangles over its four vertices.
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 1, 2, 3};

// An empty name in a record means no file, as "-none-" does.
std::string DiagramName(const std::uint8_t* field, std::size_t size)
{
    std::string name = FixedFieldText(field, size);
    return name.empty() ? kDiagramNoName : name;
}

void WriteDiagramName(CByteWriter& out, const std::string& name, std::size_t size)
{
    // The field is zeroed first, so the bytes after the name are zero in the record; snprintf cuts
    // a name longer than size - 1 characters and still ends it.
    std::vector<char> field(size, 0);
    std::snprintf(field.data(), size, "%s", name.empty() ? kDiagramNoName : name.c_str());
    out.Bytes(field.data(), size);
}
} // namespace

CDiagram::CDiagram(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_background("", this), m_fontName(kDiagramNoName)
{
}

CDiagram::~CDiagram() = default;

CDrawable* CDiagram::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CDiagram>(windowName, parent, file);
}

CDrawable* CDiagram::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CDiagram>(windowName, parent);
}

const std::string& CDiagram::GetClassName() const
{
    static const std::string name = "CDiagram";
    return name;
}

bool CDiagram::LoadProperties(const char*)
{
    return true;
}

bool CDiagram::Load(CChunkStream& stream)
{
    // Both flags go down before the first read, so a load that fails part way leaves neither the
    // background nor the labels to be drawn.
    m_backgroundLoaded = 0;
    m_fontLoaded = 0;
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, kRecordSize, kDiagramSource, m_windowName, "diagram"))
        return false;
    CByteReader reader(record, kRecordSize);
    if (reader.U32() != kRecordSize)
        DebugPrint(g_pErrorLog, kDiagramSource, __LINE__, "(%s): Diagram record of the wrong size\n",
                   m_windowName.c_str());
    SetSetting(reader.I32());
    // The layout is 4 bytes of size, 4 of setting, 256 of font name and 264 of animation name, 528
    // together, so the names start at 8 and 264.
    m_fontName = DiagramName(record + 8, kFontNameSize);
    m_backgroundName = DiagramName(record + 8 + kFontNameSize, kAnimationNameSize);

    if (m_fontName != kDiagramNoName)
    {
        try
        {
            m_font = AcquireSharedFont(m_fontName);
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kDiagramSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       m_fontName.c_str());
        }
    }
    // Read from the reference and not decided in the catch: without a registry AcquireSharedFont
    // gives an empty reference and throws nothing.
    m_fontLoaded = m_font.Get() ? 1 : 0;
    if (m_backgroundName != kDiagramNoName)
    {
        m_backgroundLoaded = LoadAnimationFile(m_background, m_backgroundName.c_str()) ? 1 : 0;
        m_background.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
    }
    return true;
}

bool CDiagram::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    out.I32(m_setting);
    WriteDiagramName(out, m_fontName, kFontNameSize);
    WriteDiagramName(out, m_backgroundName, kAnimationNameSize);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void CDiagram::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CDiagram*>(other);
    // A target of another class has received the common part by now and gets nothing more; a copy
    // onto itself ends here too.
    if (!target || target == this)
        return;
    target->m_font = m_font;
    target->m_fontLoaded = m_fontLoaded;
    target->m_point = m_point;
    // The copy's own references are taken before the ones it held go back, so a shared resource never drops
    // to zero on the way.
    CBaseResrc* texture = g_pResrcManager ? g_pResrcManager->AddRef(m_segmentTexture.Get()) : nullptr;
    CBaseResrc* kept = g_pResrcManager ? g_pResrcManager->AddRef(m_keptResource.Get()) : nullptr;
    target->m_segmentTexture = CEngineResrcRef(texture);
    target->m_keptResource = CEngineResrcRef(kept);
    target->m_anchors = m_anchors;
    target->m_vertices = m_vertices;
    target->m_values = m_values;
    target->m_labels = m_labels;
    target->m_colours = m_colours;
    target->m_fontName = m_fontName;
    target->m_backgroundName = m_backgroundName;
    target->m_keptName = m_keptName;
    target->m_count = m_count;
    target->m_setting = m_setting;
    target->m_keptValue = m_keptValue;
    target->m_background.CopyFrom(m_background);
    target->m_backgroundLoaded = m_backgroundLoaded;
}

std::int32_t CDiagram::DrawableSegments() const
{
    // Neighbouring segments share an edge of two vertices, so n vertices make (n - 2) / 2
    // segments. With 9 vertices, 4 colours, 4 anchors, 4 labels and a count of 4 the result is
    // min(3, 4, 4, 4) = 3. The test for 2 keeps the unsigned subtraction from wrapping.
    const std::size_t byVertices = m_vertices.size() >= 2 ? (m_vertices.size() - 2) / 2 : 0;
    const std::size_t held = std::min({byVertices, m_colours.size(), m_anchors.size(), m_labels.size()});
    return m_count <= 0 ? 0 : static_cast<std::int32_t>(std::min<std::size_t>(held, std::size_t(m_count)));
}

void CDiagram::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    if (!context || !context->GetRenderer2D())
        return;
    CRenderer2D* renderer = context->GetRenderer2D();
    const int previousFilter = renderer->SetTextureFilter(1);
    renderer->SetColor(kDiagramWhite);
    if (m_backgroundLoaded)
        m_background.Draw(*context, CScreenPoint(0, 0));

    // Whatever is drawn after the diagram gets the clipping it had before, not the diagram's rectangle.
    const int previousClipMode = g_pRenderer2D ? g_pRenderer2D->ClipMode() : 0;
    const RECT previousClipRect = g_pRenderer2D ? g_pRenderer2D->ClipRect() : RECT{0, 0, 0, 0};
    const CScreenPoint origin = context->GetOrigin();
    SetClipRect2D(origin.x, origin.y, std::abs(m_rect.Width()), std::abs(m_rect.Height()));
    CFont* font = m_fontLoaded ? GetFont() : nullptr;
    auto* texture = static_cast<CResrcStaticTexture*>(m_segmentTexture.Get());
    const std::int32_t count = DrawableSegments();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Segment i takes vertices 2i to 2i + 3, so segment 1 uses 2 to 5 and shares 2 and 3 with
        // segment 0.
        const std::size_t first = 2 * static_cast<std::size_t>(i);
        STriangleVertex2D quad[4];
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            // The origin is added to a copy; adding it to m_vertices would move the diagram
            // further with each frame.
            quad[corner] = m_vertices[first + corner];
            quad[corner].x += static_cast<float>(origin.x);
            quad[corner].y += static_cast<float>(origin.y);
            quad[corner].colour = m_colours[static_cast<std::size_t>(i)];
        }
        // The renderer refuses a null texture; no source at all draws the quad in its colour alone.
        if (texture)
            renderer->SetSourceTexture(texture);
        else
            renderer->SetSource(nullptr);
        renderer->DrawTriangles(quad, kQuadIndices, 4, 2);

        const std::u16string& label = m_labels[static_cast<std::size_t>(i)];
        if (!font || label.empty())
            continue;
        const std::size_t at = static_cast<std::size_t>(i);
        // The last label stands on its own anchor, since SetSegments asks for no more anchors than
        // segments and at + 1 could lie past the end.
        const CScreenPoint position =
            i == count - 1 ? m_anchors[at] : LabelPosition(renderer, m_anchors[at + 1], m_anchors[at], label);
        // The position is the label's top left corner, so the pen goes one font height lower.
        font->DrawText(*context, label.c_str(), position, kDiagramWhite, true);
    }
    if (g_pRenderer2D)
        g_pRenderer2D->SetClipRect(previousClipRect);
    SetRenderTarget2D(previousClipMode);
    renderer->SetTextureFilter(previousFilter);
}

void CDiagram::OnShow(CMessage&)
{
    if (!m_background.IsPlaying())
        m_background.Play(true);
}

void CDiagram::OnHide(CMessage&)
{
    if (m_background.IsPlaying())
        m_background.Stop();
}

void CDiagram::SetSetting(std::int32_t value)
{
    // A record with 0 or a negative number leaves the value held so far, which is 8 in a new
    // diagram.
    if (value > 0)
        m_setting = value;
}

bool CDiagram::SetSegments(const std::vector<CScreenPoint>& anchors, const std::vector<STriangleVertex2D>& vertices,
                           const std::vector<std::u16string>& labels, const std::vector<std::uint32_t>& colours)
{
    // The checks come before the first assignment, so a refusal leaves the old segments whole.
    // Three colours need 8 vertices, 3 anchors and 3 labels; no colours still need 2 vertices, so
    // four empty lists are refused. The upper bound keeps the count within m_count's signed 32
    // bits.
    const std::size_t count = colours.size();
    if (count > 0x7FFFFFFF || vertices.size() < 2 * count + 2 || anchors.size() < count || labels.size() < count)
        return false;
    m_anchors = anchors;
    m_vertices = vertices;
    m_labels = labels;
    m_colours = colours;
    m_count = static_cast<std::int32_t>(count);
    return true;
}

void CDiagram::SetResources(CResrcStaticTexture* segmentTexture, CBaseResrc* kept)
{
    // The new references are taken before the old ones are released, so passing a resource that is
    // already held does not drop it to zero in between. Without the manager both members become
    // empty.
    CBaseResrc* texture = g_pResrcManager ? g_pResrcManager->AddRef(segmentTexture) : nullptr;
    CBaseResrc* other = g_pResrcManager ? g_pResrcManager->AddRef(kept) : nullptr;
    m_segmentTexture = CEngineResrcRef(texture);
    m_keptResource = CEngineResrcRef(other);
}

CScreenPoint CDiagram::LabelPosition(CRenderer2D* renderer, const CScreenPoint& next, const CScreenPoint& point,
                                     const std::u16string& label) const
{
    // Points (10, 40) and (50, 20) with a label 20 wide and a font 12 high give x = 60 / 2 - 10 =
    // 20 and y = 60 / 2 - 12 = 18. Without a font both measures are 0 and the middle point itself
    // comes back.
    CFont* font = GetFont();
    const std::int32_t width = font ? font->GetTextWidth(renderer, label.c_str()) : 0;
    const std::int32_t height = font ? font->GetHeight() : 0;
    return CScreenPoint((point.x + next.x) / 2 - width / 2, (point.y + next.y) / 2 - height);
}

CFont* CDiagram::GetFont() const
{
    return SharedFont(m_font);
}
} // namespace NK2dLib
