#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "SchiffListeSchiff.h"
#include "SigC.h"

#include <cstdint>
#include <string>

// A ship list entry that can be picked up with the mouse and takes ships dropped on it. A left press starts a
// drag that carries the entry's ship number and shows a copy of the entry at the pointer; a ship drag over the
// entry, leaving every drawable, or released on it raises DragEntered, DragLeft or Dropped with the dragged
// ship's number. The entry also takes its own drag.
class CSchiffListeSchiffDrag : public CSchiffListeSchiff
{
public:
    // The entry's ship number before its owner sets it.
    static constexpr std::uint16_t kNoShip = 65535;

    CSchiffListeSchiffDrag(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSchiffListeSchiffDrag() override;

    const std::string& GetClassName() const override;
    void OnMouseDown(NK2dLib::CMouseMessage& message) override;
    void OnDragMessage25(NK2dLib::CDragMessage& message) override;
    void OnMessage26(NK2dLib::CMessage& message) override;
    void OnDragMessage27(NK2dLib::CDragMessage& message) override;
    void OnDragMessage28(NK2dLib::CDragMessage& message) override;

    // The owner's ship number, set right after the entry is made; a copy does not take it.
    void SetShipId(std::uint16_t shipId) { m_shipId = shipId; }
    std::uint16_t GetShipId() const { return m_shipId; }

    SigC::Connection ConnectDropped(const SigC::Slot1<void, std::uint32_t>& slot) { return Dropped.connect(slot); }

    SigC::Signal1<void, std::uint32_t> Dropped;
    SigC::Signal1<void, std::uint32_t> DragEntered;
    SigC::Signal1<void, std::uint32_t> DragLeft;

private:
    std::uint16_t m_shipId = kNoShip;
};
