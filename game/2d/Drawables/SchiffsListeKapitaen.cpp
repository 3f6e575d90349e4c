/*
 * Shows a captain's name on a plate beside a rank insignia and lets captains be dragged from one
 * entry to another. Layout measures the insignia and shifts the text past it; it runs on creation
 * and resize, after the text box has handled the same message. Drawing goes from back to front:
 * plate, insignia, then the inherited text. The draggable flag governs both sides of a drag,
 * starting one and accepting one, and the captain's number travels as the drag object's user
 * value.
 */
#include "SchiffsListeKapitaen.h"

#include "DragObject.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "TexturePage.h"
#include "WidgetPictures.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// The index is the rank, 0 to 4, not the digits in the file names.
constexpr const char* kKapitaenRang[CSchiffsListeKapitaen::kRankCount] = {
    "imagesSD\\menu\\SchTrans_Kapitaen_Rang_011.vyr", "imagesSD\\menu\\SchTrans_Kapitaen_Rang_021.vyr",
    "imagesSD\\menu\\SchTrans_Kapitaen_Rang_031.vyr", "imagesSD\\menu\\SchTrans_Kapitaen_Rang_043.vyr",
    "imagesSD\\menu\\SchTrans_Kapitaen_Rang_05.vyr"};
// The plate's name is spelled so in the game's part maps.
constexpr const char* kKapitaenSchild = "imagesSD\\menu\\SchTrans_Kaptiaen_Name_BG1.vyr";
// The insignia's corner, and the gap between it and the name.
constexpr std::int32_t kInsigniaInset = 3;
} // namespace

const std::string CSchiffsListeKapitaen::kDragTypeName = "Kapitaen_Dragobject";

CSchiffsListeKapitaen::CSchiffsListeKapitaen(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CTextBox(name, parent, definitionId)
{
    // All five ranks are loaded at once, so a later rank change needs no lookup.
    for (std::size_t rank = 0; rank < m_rankPages.size(); ++rank)
        m_rankPages[rank] = FindWidgetPart(kKapitaenRang[rank], m_rankParts[rank]);
    m_platePage = FindWidgetPart(kKapitaenSchild, m_platePart);
}

CSchiffsListeKapitaen::~CSchiffsListeKapitaen() = default;

const std::string& CSchiffsListeKapitaen::GetClassName() const
{
    static const std::string name = "CSchiffsListeKapitaen";
    return name;
}

void CSchiffsListeKapitaen::OnCreate(CCreateMessage& message)
{
    CTextBox::OnCreate(message);
    Layout();
}

void CSchiffsListeKapitaen::OnSize(CSizeMessage& message)
{
    CTextBox::OnSize(message);
    Layout();
}

// An unknown rank returns before anything is set, so an earlier text offset stays. With an
// insignia 20 wide, drawn from x 3 to 23, the text offset is 20 + 3 = 23.
void CSchiffsListeKapitaen::Layout()
{
    if (m_rank < 0 || m_rank >= kRankCount)
        return;
    const auto rank = static_cast<std::size_t>(m_rank);
    CScreenRect insignia;
    if (auto* page = static_cast<CTexturePage*>(m_rankPages[rank].Get()))
        page->CopyPartRect(m_rankParts[rank], insignia);
    m_insigniaPosition = CScreenPoint(kInsigniaInset, kInsigniaInset);
    SetTextOffset(CScreenPoint(insignia.Width() + kInsigniaInset, 0));
    SetHorizontalAlignment(ALIGN_LEFT);
    SetVerticalAlignment(VALIGN_CENTER);
}

void CSchiffsListeKapitaen::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetRenderMode(6);
    const std::int32_t x = context->GetOrigin().x;
    const std::int32_t y = context->GetOrigin().y;
    DrawTextureRect(static_cast<CTexturePage*>(m_platePage.Get()), m_platePart, renderer, x, y, -1, -1, 0);
    if (m_rank >= 0 && m_rank < kRankCount)
    {
        const auto rank = static_cast<std::size_t>(m_rank);
        DrawTextureRect(static_cast<CTexturePage*>(m_rankPages[rank].Get()), m_rankParts[rank], renderer,
                        x + m_insigniaPosition.x, y + m_insigniaPosition.y, -1, -1, 0);
    }
    CTextBox::OnDraw(message);
}

void CSchiffsListeKapitaen::OnMouseDown(CMouseMessage& message)
{
    if (!m_draggable || !(message.GetButtons() & 1))
        return;
    auto* drag = new CDragObject(kDragTypeName, "Kapitaen_DragObject", this, m_captainId);
    std::unique_ptr<CSchiffsListeKapitaen> copy;
    // Until the hand-over below, the copy belongs to this method, so a failure while building it
    // must free both the copy and the drag object before the exception goes on.
    try
    {
        copy = std::make_unique<CSchiffsListeKapitaen>("Kapitaen_DragDrop", nullptr, -1);
        CopyTo(copy.get());
        copy->Create();
        copy->SetPosition(0, 0);
    }
    catch (...)
    {
        copy.reset();
        delete drag;
        throw;
    }
    // The drag object takes over the copy here, before the drag starts; nothing in this method may
    // delete it afterwards.
    drag->SetDragDrawable(copy.release(), CScreenPoint(0, 0));
    drag->StartDrag();
}

// Just the type name is compared, not the source, so a draggable entry also accepts its own drag.
// A message without a drag object counts as no captain drag.
bool CSchiffsListeKapitaen::IsCaptainDrag(const CDragMessage& message) const
{
    const CDragObject* drag = message.GetDragObject();
    return m_draggable && drag && drag->GetTypeName() == kDragTypeName;
}

void CSchiffsListeKapitaen::OnDragMessage25(CDragMessage& message)
{
    if (!IsCaptainDrag(message))
        return;
    message.accepted = 1;
    DragEntered.emit();
}

void CSchiffsListeKapitaen::OnMessage26(CMessage& message)
{
    // Nothing sends this message; only a drag message has an answer to set.
    if (!m_draggable)
        return;
    if (auto* drag = dynamic_cast<CDragMessage*>(&message))
        drag->accepted = 1;
}

void CSchiffsListeKapitaen::OnDragMessage27(CDragMessage& message)
{
    if (!IsCaptainDrag(message))
        return;
    message.accepted = 1;
    DragLeft.emit();
}

void CSchiffsListeKapitaen::OnDragMessage28(CDragMessage& message)
{
    if (!IsCaptainDrag(message))
        return;
    message.accepted = 1;
    // IsCaptainDrag has ruled out a null drag object. Captain 7 dropped on the entry of captain 12
    // emits (7, 12).
    Dropped.emit(message.GetDragObject()->GetUserValue(), m_captainId);
}
