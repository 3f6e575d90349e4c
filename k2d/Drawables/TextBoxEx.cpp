/*
 * Shows text as a set of child drawables instead of drawing it itself. A layouter turns the text
 * into positioned pieces; each text piece becomes a CTextBox, each graphic piece a drawable loaded
 * from a screen file, and one more CTextBox carries the borders. The flags in m_layoutFlags say
 * whether a font is held, whether the pieces are laid out and whether the border box has been
 * dealt with. UpdateLayout destroys the children and builds new ones, and OnDraw triggers the work
 * when a flag shows that it is due.
 */
#include "TextBoxEx.h"

#include "Application.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "ExceptionCreationFailed.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "Font.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "Text.h"
#include "TextBox.h"
#include "TextLayouter.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>

namespace NK2dLib
{
namespace
{
const char kTextBoxExSource[] = "K2d\\TextBoxEx.cpp";
const char kTextBoxExNoFont[] = "-none-";
// Added to the box's own window name, so the border boxes of two differently named boxes do not
// clash.
const char kBorderSuffix[] = "_TEXBOXEX_SUB_BORDER";
constexpr std::uint32_t kTextBoxExBlack = 0xFF000000u;
} // namespace

CTextBoxEx::CTextBoxEx(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    CTextBoxEx::ResetProperties();
}

CTextBoxEx::~CTextBoxEx()
{
    m_pieces.clear();
    // The sub-boxes are children: the object tree deletes them.
    m_subBoxes.clear();
    m_font = CResourceRef();
}

CDrawable* CTextBoxEx::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    // A box whose load failed is deleted, so that a screen does not read its next child from the wrong place.
    CDrawable* box = LoadDrawableInstance<CTextBoxEx>(windowName, parent, file);
    if (!box)
        DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't load TextBoxEx Properties!\n",
                   windowName.c_str());
    return box;
}

CDrawable* CTextBoxEx::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CTextBoxEx>(windowName, parent);
}

const std::string& CTextBoxEx::GetClassName() const
{
    static const std::string name = "CTextBoxEx";
    return name;
}

// Restores the built-in values and destroys the children. Unlike CTextBox, this also replaces the
// text, with the word "empty".
void CTextBoxEx::ResetProperties()
{
    // Clears just these three flags and leaves other bits alone.
    m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags & ~(kHasFont | kLaidOut | kHasBorderBox));
    SetSize(0, 0);
    SetPosition(0, 0);
    m_pieces.clear();
    m_text = u"empty";
    m_textOrigin = CScreenPoint(0, 0);
    m_backgroundColour = 0;
    m_defaultTextColour = kTextBoxExBlack;
    m_defaultShadowColour = kTextBoxExBlack;
    m_horizontalAlignment = ALIGN_CENTER;
    m_verticalAlignment = VALIGN_TOP;
    m_borderWidths.fill(0);
    m_borderColours.fill(kTextBoxExBlack);
    m_defaultShadowType = SHADOW_NONE;
    m_defaultShadowSize = 0;
    m_layoutBottom = 0;
    // m_fontName keeps its old value, but Save writes it only while a font is held.
    m_font = CResourceRef();
    DestroySubBoxes();
}

// Reads the base part and one fixed-size record, checks the geometry and only then takes the
// fields over. No children are made here; that waits for OnCreate or a draw. A missing string or a
// font that was not added does not make the load fail.
bool CTextBoxEx::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    try
    {
        stream.Read(record, kRecordSize);
    }
    catch (const CVersionedFileException&)
    {
        DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't read the TextBoxEx's record\n",
                   m_windowName.c_str());
        return false;
    }
    CByteReader reader(record, kRecordSize);
    // The size word is not checked: the record is used as it stands. Its text origin, shadow size and border
    // widths are geometry, refused past the display's range before anything of the box's own part is taken.
    CByteReader geometry(record, kRecordSize);
    // The offsets count from the string id, which follows the size word and the font name: 20 is
    // the shadow size, 24 and 28 are the text origin, and 56 to 68 are the four border widths.
    // They must move with the fields if the record changes.
    for (const std::size_t offset : {20u, 24u, 28u, 56u, 60u, 64u, 68u})
    {
        geometry.Seek(4 + kNameSize + offset);
        if (!IsRecordGeometry(geometry.I32()))
            return false;
    }
    reader.Seek(4 + kNameSize);
    const std::int32_t stringId = reader.I32();
    m_defaultTextColour = reader.U32();
    m_defaultShadowColour = reader.U32();
    m_backgroundColour = reader.U32();
    m_defaultShadowType = reader.I32();
    m_defaultShadowSize = reader.I32();
    m_textOrigin.x = reader.I32();
    m_textOrigin.y = reader.I32();
    m_horizontalAlignment = reader.I32();
    m_verticalAlignment = reader.I32();
    for (std::uint32_t& colour : m_borderColours)
        colour = reader.U32();
    for (std::int32_t& width : m_borderWidths)
        width = reader.I32();

    if (stringId != -1 && g_pApplication)
    {
        std::u16string text;
        // Without an id or a matching string the box keeps the text it had.
        if (g_pApplication->LoadString(static_cast<std::uint32_t>(stringId), text))
            m_text = text;
    }
    const std::string fontName = FixedFieldText(record + 4, kNameSize);
    if (fontName != kTextBoxExNoFont && !fontName.empty())
    {
        try
        {
            CResourceRef font = AcquireSharedFont(fontName);
            if (font.Get())
            {
                m_font = font;
                // The name is kept because Save needs it; it is set only together with a font that
                // was obtained.
                m_fontName = fontName;
            }
        }
        catch (const CExceptionResNotAdded&)
        {
            // A font that cannot be had leaves the box as it was; the screen loads on.
            DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       fontName.c_str());
        }
    }
    // The flag follows the font actually held, not the outcome of this load, so a box that keeps
    // an earlier font after a failure is still laid out.
    if (m_font.Get())
        m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags | kHasFont);
    else
        m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags & ~kHasFont);
    return true;
}

// Writes the fields in the order Load reads them: 4 bytes of size, 256 of name, 72 of fields and 8
// of zeros, 340 in all. The font goes in by name, but the text is not stored. Stream errors are
// turned into a false result, in the base part as well.
bool CTextBoxEx::Save(CChunkStream& stream)
{
    try
    {
        if (!CDrawable::Save(stream))
            return false;
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    CByteWriter out;
    out.U32(kRecordSize);
    char name[kNameSize] = {};
    // The conditional makes a temporary string in either case, and binding it to a const reference
    // keeps it alive until the end of the method.
    const std::string& kept = m_font.Get() && !m_fontName.empty() ? m_fontName : std::string(kTextBoxExNoFont);
    // At most 255 bytes are copied into the zeroed field, so a longer name is cut and a closing
    // zero remains.
    std::memcpy(name, kept.data(), std::min<std::size_t>(kept.size(), kNameSize - 1));
    out.Bytes(name, kNameSize);
    // Load takes -1 as "no string".
    out.I32(-1);
    out.U32(m_defaultTextColour);
    out.U32(m_defaultShadowColour);
    out.U32(m_backgroundColour);
    out.I32(m_defaultShadowType);
    out.I32(m_defaultShadowSize);
    out.I32(m_textOrigin.x);
    out.I32(m_textOrigin.y);
    out.I32(m_horizontalAlignment);
    out.I32(m_verticalAlignment);
    for (std::uint32_t colour : m_borderColours)
        out.U32(colour);
    for (std::int32_t width : m_borderWidths)
        out.I32(width);
    out.Zeros(8);
    try
    {
        stream.Write(out.Data().data(), static_cast<std::uint32_t>(out.Size()));
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    return true;
}

// Copies the properties but not the children, which belong to their own box. The target builds its
// own when it is next laid out.
void CTextBoxEx::CopyTo(CDrawable* other)
{
    if (!other)
        return;
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CTextBoxEx*>(other);
    if (!target || target == this)
        return;
    // The target's own children go first: a border box it still shows would hold the name its next one needs.
    target->DestroySubBoxes();
    target->m_text = m_text;
    target->m_font = m_font;
    target->m_fontName = m_fontName;
    // Only the font flag is taken from the source; the target's other flags describe its own
    // children.
    target->m_layoutFlags = static_cast<std::uint8_t>((target->m_layoutFlags & ~kHasFont) | (m_layoutFlags & kHasFont));
    target->m_pieces = m_pieces;
    target->m_textOrigin = m_textOrigin;
    target->m_backgroundColour = m_backgroundColour;
    target->m_defaultTextColour = m_defaultTextColour;
    target->m_defaultShadowColour = m_defaultShadowColour;
    target->m_horizontalAlignment = m_horizontalAlignment;
    target->m_verticalAlignment = m_verticalAlignment;
    target->m_borderWidths = m_borderWidths;
    target->m_borderColours = m_borderColours;
    target->m_defaultShadowType = m_defaultShadowType;
    target->m_defaultShadowSize = m_defaultShadowSize;
    target->m_layoutFlags = static_cast<std::uint8_t>(target->m_layoutFlags & ~(kLaidOut | kHasBorderBox));
}

void CTextBoxEx::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    UpdateLayout();
    // The pieces made here count as provisional: with the flag cleared, the first draw with a font
    // lays the text out again.
    m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags & ~kLaidOut);
}

// Draws the background itself and leaves text and borders to the children. On a draw that lays
// out, the border box made at the top is destroyed again along with the other children, and its
// flag is cleared. The next draw makes it anew and keeps it, as kLaidOut is then set.
void CTextBoxEx::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    if ((m_layoutFlags & kHasBorderBox) == 0)
        CreateBorderBox();
    if (CRenderData* context = message.GetRenderData())
        if (CRenderer2D* renderer = context->GetRenderer2D())
        {
            const CScreenPoint& origin = context->GetOrigin();
            renderer->SetColor(m_backgroundColour);
            // The fill stays inside the borders: a box of 200 by 50 with widths of 2 is filled
            // from (2, 2) over 196 by 46. Zero alpha means no fill.
            if ((m_backgroundColour >> 24) != 0)
                renderer->DrawRect(
                    origin.x + m_borderWidths[BORDER_LEFT], origin.y + m_borderWidths[BORDER_TOP],
                    std::abs(m_rect.Width()) - m_borderWidths[BORDER_RIGHT] - m_borderWidths[BORDER_LEFT],
                    std::abs(m_rect.Height()) - m_borderWidths[BORDER_BOTTOM] - m_borderWidths[BORDER_TOP]);
        }
    if ((m_layoutFlags & kHasFont) != 0 && (m_layoutFlags & kLaidOut) == 0)
    {
        UpdateLayout();
        // Stops the layout from being redone on each draw.
        m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags | kLaidOut);
    }
}

// Rebuilds pieces and children from scratch, and does nothing before the box is created. The old
// children go first, because their names would stand in the way of the new ones. The signal comes
// last, so listeners find the new children in place.
void CTextBoxEx::UpdateLayout()
{
    if (!IsCreated())
        return;
    DestroySubBoxes();
    CTextLayouter layouter;
    m_pieces.clear();
    layouter.Layout(m_pieces, *this);
    CreateSubBoxes();
    LayoutChanged.emit();
}

// Removes the text boxes through m_subBoxes and then every other drawable child that is not yet
// destroyed, which takes in the graphics and the border box. A drawable that other code hangs
// under this box is therefore lost at the next layout.
void CTextBoxEx::DestroySubBoxes()
{
    for (CTextBox* box : m_subBoxes)
        delete box;
    m_subBoxes.clear();
    if (m_children)
    {
        // Iterates over a copy, so that the loop does not depend on m_children staying unchanged
        // while children are destroyed.
        const std::list<CObject*> children = *m_children;
        for (CObject* child : children)
            if (child->IsDrawable() && !static_cast<CDrawable*>(child)->IsDestroyed())
            {
                auto* drawable = static_cast<CDrawable*>(child);
                drawable->SetVisible(false);
                drawable->Destroy();
            }
    }
    // With both flags cleared the next draw makes the border box again and, if there is a font,
    // the pieces.
    m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags & ~(kLaidOut | kHasBorderBox));
}

// Turns each piece into a child, in piece order. A text piece that cannot be made is skipped and
// the others still appear.
void CTextBoxEx::CreateSubBoxes()
{
    std::vector<CDrawable*> backgrounds;
    for (const CTextPiece& piece : m_pieces)
    {
        if (piece.IsGraphic())
        {
            // Graphics are not entered in m_subBoxes; DestroySubBoxes finds them among the
            // children.
            CreateGraphic(piece, backgrounds);
            continue;
        }
        CDrawable* made =
            g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable("CTextBox", piece.name, this) : nullptr;
        auto* box = dynamic_cast<CTextBox*>(made);
        if (!box)
        {
            // Reached with null or with a drawable of another class; deleting null does nothing.
            delete made;
            continue;
        }
        box->ResetProperties();
        box->SetText(piece.text);
        box->SetFont(piece.font);
        // The piece's rectangle already holds the final place, so the box adds no centring, offset
        // or border of its own.
        box->SetHorizontalAlignment(CTextBox::ALIGN_LEFT);
        box->SetVerticalAlignment(CTextBox::VALIGN_BOTTOM);
        box->SetTextOffset(CScreenPoint(0, 0));
        box->SetTextColor(piece.textColour);
        box->SetBackgroundColor(0);
        box->SetEffectKind(piece.shadowType);
        if (piece.shadowSize >= 0)
            box->SetEffectSize(piece.shadowSize);
        box->SetEffectColor(piece.shadowColour);
        for (int side = 0; side < 4; ++side)
            box->SetBorderWidth(side, 0);
        box->SetPosition(piece.rect.left, piece.rect.top);
        // Subtracting as unsigned wraps around on extreme coordinates, where signed overflow would
        // be undefined. Ordinary values are unaffected: left 10 and right 60 give 50.
        box->SetSize(static_cast<std::int32_t>(static_cast<std::uint32_t>(piece.rect.right) -
                                               static_cast<std::uint32_t>(piece.rect.left)),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(piece.rect.bottom) -
                                               static_cast<std::uint32_t>(piece.rect.top)));
        box->SetVisible(true);
        m_subBoxes.push_back(box);
    }
    // Done after all pieces exist, so that backgrounds end up behind text made after them as well.
    for (CDrawable* background : backgrounds)
        background->SendToBack();
    m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags | kLaidOut);
}

// Takes the piece's text as a file name, loads that screen file without a parent and clones the
// result under the piece's name as a child of this box. A failure at any step leaves the graphic
// out, while the rest of the layout goes on.
void CTextBoxEx::CreateGraphic(const CTextPiece& piece, std::vector<CDrawable*>& backgrounds)
{
    if (!g_pDrawableFactory)
        return;
    const std::string fileName = NText::Utf16ToCp1252(piece.text);
    std::unique_ptr<CDrawable> loaded;
    try
    {
        loaded.reset(g_pDrawableFactory->LoadScreenFile(fileName.c_str(), nullptr));
    }
    catch (const CVersionedFileException&)
    {
        DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't load graphic %s\n", m_windowName.c_str(),
                   fileName.c_str());
        return;
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't load graphic %s\n", m_windowName.c_str(),
                   fileName.c_str());
        return;
    }
    if (!loaded)
        return;
    CDrawable* made = g_pDrawableFactory->CloneDrawable(loaded->GetClassName(), piece.name, this, loaded.get());
    // The loaded drawable served only as a pattern and is freed as soon as the clone is made.
    loaded.reset();
    if (!made)
        return;
    made->SetPosition(piece.rect.left, piece.rect.top);
    try
    {
        made->Create();
    }
    catch (const CExceptionCreationFailed&)
    {
        // A graphic whose drawables clash in name with others is left out, as the window manager refuses them.
        DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't create graphic %s\n", m_windowName.c_str(),
                   fileName.c_str());
        delete made;
        return;
    }
    made->SetVisible(true);
    // Only collected here; CreateSubBoxes sends them back once the loop is over.
    if (piece.IsBackground())
        backgrounds.push_back(made);
}

// Makes one CTextBox as large as this box that shows nothing but its border strips: its text is
// never set and its background is transparent. It is not entered in m_subBoxes, so DestroySubBoxes
// reaches it through the children.
void CTextBoxEx::CreateBorderBox()
{
    // Set before anything can fail, so the flag means "dealt with", not "exists". Otherwise a box
    // without borders, or one whose border box failed, would try again on each draw.
    m_layoutFlags = static_cast<std::uint8_t>(m_layoutFlags | kHasBorderBox);
    bool anyBorder = false;
    for (std::int32_t width : m_borderWidths)
        anyBorder = anyBorder || width != 0;
    if (!anyBorder || !g_pDrawableFactory)
        return;
    CDrawable* made = g_pDrawableFactory->CreateDrawable("CTextBox", m_windowName + kBorderSuffix, this);
    auto* border = dynamic_cast<CTextBox*>(made);
    if (!border)
    {
        delete made;
        return;
    }
    border->SetFont(m_font);
    border->SetHorizontalAlignment(CTextBox::ALIGN_LEFT);
    border->SetVerticalAlignment(CTextBox::VALIGN_BOTTOM);
    border->SetTextOffset(CScreenPoint(0, 0));
    border->SetTextColor(m_defaultTextColour);
    border->SetEffectColor(m_defaultShadowColour);
    border->SetBackgroundColor(0);
    for (int side = 0; side < 4; ++side)
    {
        border->SetBorderColor(side, m_borderColours[static_cast<std::size_t>(side)]);
        border->SetBorderWidth(side, m_borderWidths[static_cast<std::size_t>(side)]);
    }
    border->SetPosition(0, 0);
    border->SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
    border->SetVisible(true);
    try
    {
        border->Create();
    }
    catch (const CExceptionCreationFailed&)
    {
        DebugPrint(g_pErrorLog, kTextBoxExSource, __LINE__, "(%s): Couldn't create the border box\n",
                   m_windowName.c_str());
        delete border;
    }
}

CFont* CTextBoxEx::GetFont() const
{
    return SharedFont(m_font);
}

// An index outside 0 to 3 is ignored. A border box that already exists keeps its old width until
// the children are next destroyed and it is made again.
void CTextBoxEx::SetBorderWidth(int index, std::int32_t width)
{
    if (index >= 0 && index < 4)
        m_borderWidths[static_cast<std::size_t>(index)] = width;
}

std::int32_t CTextBoxEx::GetBorderWidth(int index) const
{
    return index >= 0 && index < 4 ? m_borderWidths[static_cast<std::size_t>(index)] : 0;
}

// As with the widths, a new colour reaches the screen only with the next border box.
void CTextBoxEx::SetBorderColor(int index, std::uint32_t colour)
{
    if (index >= 0 && index < 4)
        m_borderColours[static_cast<std::size_t>(index)] = colour;
}

std::uint32_t CTextBoxEx::GetBorderColor(int index) const
{
    return index >= 0 && index < 4 ? m_borderColours[static_cast<std::size_t>(index)] : 0;
}
} // namespace NK2dLib
