#pragma once

#include "Drawable.h"

#include <cstdint>
#include <list>
#include <string>

namespace NK2dLib
{
class CListBox;

// The parent of a list box's entries: clips their drawing to the list box's entry area and turns their mouse
// events, queued while they arrive, into cell events of the list box once the entries have been drawn.
class CListboxFilter : public CDrawable
{
public:
    struct SQueuedEvent
    {
        CDrawable* entry;
        std::uint32_t type;
    };

    CListboxFilter(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CListboxFilter() override;

    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    // Never consumes: the entry still gets every message.
    bool FilterMessage(CObject* target, CMessage& message) override;
    const std::string& GetClassName() const override;
    void OnDrawBegin(CDrawMessage& message) override;
    void OnDrawEnd(CDrawMessage& message) override;

    void DispatchEvents();
    // The list box deletes the drawable: what was queued for it and its hover go with it, so that a drawable
    // made later at the same address never gets its events.
    void ForgetEntry(const CDrawable* entry);
    // The list box whose cells the events are about; null once it is being destroyed.
    void SetListBox(CListBox* listBox) { m_listBox = listBox; }

    const std::list<SQueuedEvent>& GetQueue() const { return m_queue; }
    CDrawable* GetHoveredEntry() const { return m_hovered; }

private:
    std::int32_t m_savedLeft = 0;
    std::int32_t m_savedTop = 0;
    std::int32_t m_savedRight = 0;
    std::int32_t m_savedBottom = 0;
    std::int32_t m_savedClipMode = 0;
    std::list<SQueuedEvent> m_queue;
    CDrawable* m_hovered = nullptr;
    CListBox* m_listBox = nullptr;
    // The events being handed out; a cell handler that deletes entries reaches these too.
    std::list<SQueuedEvent> m_dispatching;
};
} // namespace NK2dLib
