#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "SigC.h"
#include "TextBox.h"

#include <array>
#include <cstdint>
#include <string>

// The captain of a convoy as one line of text on a name plate, behind the insignia of the captain's rank. A
// draggable entry can be picked up with the mouse and takes captains dropped on it: Dropped carries the dragged
// captain's number and the entry's own. Ship drags and captain drags never mix.
class CSchiffsListeKapitaen : public NK2dLib::CTextBox
{
public:
    static constexpr std::int32_t kRankCount = 5;
    // The type name every captain drag carries and every captain entry compares.
    static const std::string kDragTypeName;

    // Throws CPartMapperException when the part map lacks one of the pictures.
    CSchiffsListeKapitaen(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSchiffsListeKapitaen() override;

    const std::string& GetClassName() const override;
    void OnMouseDown(NK2dLib::CMouseMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnCreate(NK2dLib::CCreateMessage& message) override;
    void OnSize(NK2dLib::CSizeMessage& message) override;
    void OnDragMessage25(NK2dLib::CDragMessage& message) override;
    void OnMessage26(NK2dLib::CMessage& message) override;
    void OnDragMessage27(NK2dLib::CDragMessage& message) override;
    void OnDragMessage28(NK2dLib::CDragMessage& message) override;

    // The rank 0 to 4, laid out at the next creation or resize; another rank shows no insignia.
    void SetUserValue(std::int32_t rank) { m_rank = rank; }
    void SetDraggable(bool draggable) { m_draggable = draggable ? 1 : 0; }
    // The owner's captain number, which a drag from the entry carries; a copy does not take it.
    void SetCaptainId(std::uint16_t captainId) { m_captainId = captainId; }

    std::int32_t GetUserValue() const { return m_rank; }
    bool IsDraggable() const { return m_draggable != 0; }
    std::uint16_t GetCaptainId() const { return m_captainId; }
    const NK2dLib::CScreenPoint& GetInsigniaPosition() const { return m_insigniaPosition; }

    SigC::Connection ConnectDropped(const SigC::Slot2<void, std::uint32_t, std::uint32_t>& slot)
    {
        return Dropped.connect(slot);
    }

private:
    void Layout();
    bool IsCaptainDrag(const NK2dLib::CDragMessage& message) const;

    std::array<NK2dLib::CResourceRef, kRankCount> m_rankPages;
    std::array<std::int32_t, kRankCount> m_rankParts{};
    NK2dLib::CResourceRef m_platePage;
    std::int32_t m_platePart = 0;
    std::int32_t m_rank = 0;
    NK2dLib::CScreenPoint m_insigniaPosition;
    std::uint8_t m_draggable = 0;
    std::uint16_t m_captainId = 0;

public:
    // The dragged captain's number, then this entry's.
    SigC::Signal2<void, std::uint32_t, std::uint32_t> Dropped;
    SigC::Signal0<void> DragEntered;
    SigC::Signal0<void> DragLeft;
};
