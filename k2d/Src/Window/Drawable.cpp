/*
 * Gives drawables their life cycle, geometry, tooltips, sounds and saved form. State changes are
 * announced as messages, and HandleMessage passes each message to the handler for its type, many
 * of which do nothing here. Create registers the drawable with the window manager and then creates
 * its children; Destroy queues it for deletion, destroys the children and marks it, and the
 * destructor calls Destroy if nobody has. Positions are relative to the parent, so conversions to
 * and from the screen walk up the parent chain. Load and Save share one record layout, followed by
 * one entry for each sound.
 */
#include "Drawable.h"

#include "Application.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ErrorLog.h"
#include "ExceptionCreationFailed.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "SoundSample.h"
#include "WindowManager.h"

#include <cstdlib>
#include <cstring>

namespace NK2dLib
{
namespace
{
const char kDrawableSource[] = "K2d\\Drawable.cpp";
// Save puts these eight bytes in front of the record. Load steps over them and chooses the layout
// by the stream's version instead.
const char kLongTag[8] = {'S', 'H', '_', 'D', 'W', 'B', 0, 0};
} // namespace

// A drawable starts visible and enabled, and counts as top level if it has no parent.
CDrawable::CDrawable(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CObject(name, parent), m_windowName(name), m_definitionId(definitionId),
      m_state(static_cast<std::uint8_t>(kVisible | kEnabled | (parent ? 0 : kTopLevel)))
{
    // Children and parents are plain CObject pointers; this flag marks the ones that are
    // drawables, and the walks below cast only after an IsDrawable test.
    m_flags |= kFlagDrawable;
}

CDrawable::~CDrawable()
{
    // The derived parts are already gone here, so a virtual handler reached from this call runs in
    // CDrawable's version. A class that must react to its own destruction needs Destroy to be
    // called before the delete.
    if (!IsDestroyed())
        Destroy();
    m_tooltipText.reset();
    // At shutdown the window manager may have been deleted first, so it is tested here as in
    // Destroy.
    if (g_pWindowManager)
        g_pWindowManager->RemoveDrawable(this);
    ReleaseSounds();
}

CDrawable* CDrawable::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CDrawable>(windowName, parent, file);
}

CDrawable* CDrawable::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CDrawable>(windowName, parent);
}

// False lets the message go on to its target; the base class holds nothing back.
bool CDrawable::FilterMessage(CObject* /*target*/, CMessage& /*message*/)
{
    return false;
}

void CDrawable::OnTimer(CTimerMessage& /*message*/) {}

void CDrawable::OnChildChanged(CChildMessage& /*message*/) {}

const std::string& CDrawable::GetClassName() const
{
    static const std::string name = "CDrawable";
    return name;
}

// Filters come first and can end the message, then the sound for its type plays, then the handler
// runs. True is returned for filtered messages, timers, mouse moves, wheel, buttons, double clicks
// and child changes. Other types return false even though their handler has run, so false does not
// mean that the message was ignored.
bool CDrawable::HandleMessage(CMessage& message)
{
    if (RunMessageFilters(this, message))
        return true;
    const std::uint32_t type = message.GetType();
    // Sounds are keyed by message type and play before the handler. An empty reference, or a
    // resource that is not a sample, makes the cast null and stays silent.
    if (auto sound = m_sounds.find(static_cast<std::int32_t>(type)); sound != m_sounds.end())
        if (auto* sample = dynamic_cast<CSoundSample*>(sound->second.Get()))
            sample->Play();
    // Types above MSG_USER can have a sound but have no handler here; MSG_USER itself still goes
    // to OnUserMessage.
    if (type > MSG_USER)
        return false;
    // The casts are unchecked, so a message must be of the class that belongs to its type number.
    switch (type)
    {
    case MSG_TIMER: OnTimer(static_cast<CTimerMessage&>(message)); return true;
    case MSG_MOUSEMOVE: OnMouseMove(static_cast<CMouseMessage&>(message)); return true;
    case MSG_MOUSEWHEEL: OnMouseWheel(static_cast<CMouseMessage&>(message)); return true;
    case MSG_BUTTONDOWN: OnMouseDown(static_cast<CMouseMessage&>(message)); return true;
    case MSG_BUTTONUP: OnMouseUp(static_cast<CMouseMessage&>(message)); return true;
    case MSG_DOUBLECLICK: OnMouseDoubleClick(static_cast<CMouseMessage&>(message)); return true;
    case MSG_KEYDOWN: OnKeyDown(static_cast<CKeyMessage&>(message)); break;
    case MSG_KEYUP: OnKeyUp(static_cast<CKeyMessage&>(message)); break;
    case MSG_MOUSEENTER: OnMouseEnter(message); break;
    case MSG_MOUSELEAVE: OnMouseLeave(message); break;
    case MSG_PREDRAW: OnPreDraw(static_cast<CDrawMessage&>(message)); break;
    case MSG_DRAW: OnDraw(static_cast<CDrawMessage&>(message)); break;
    case MSG_SETFOCUS: OnSetFocus(static_cast<CFocusMessage&>(message)); break;
    case MSG_KILLFOCUS: OnKillFocus(static_cast<CFocusMessage&>(message)); break;
    case MSG_RESERVED15: OnMessage15(message); break;
    case MSG_CREATE: OnCreate(static_cast<CCreateMessage&>(message)); break;
    case MSG_DESTROY: OnDestroy(static_cast<CDestroyMessage&>(message)); break;
    case MSG_SIZE: OnSize(static_cast<CSizeMessage&>(message)); break;
    case MSG_MOVE: OnMove(static_cast<CPositionMessage&>(message)); break;
    case MSG_RESERVED20: OnMessage20(message); break;
    case MSG_SHOW: OnShow(message); break;
    case MSG_HIDE: OnHide(message); break;
    case MSG_ENABLE: OnEnable(message); break;
    case MSG_DISABLE: OnDisable(message); break;
    case MSG_DRAGOVER: OnDragMessage25(static_cast<CDragMessage&>(message)); break;
    case MSG_RESERVED26: OnMessage26(message); break;
    case MSG_DRAGLEAVE: OnDragMessage27(static_cast<CDragMessage&>(message)); break;
    case MSG_DROP: OnDragMessage28(static_cast<CDragMessage&>(message)); break;
    case MSG_CHILD_ADDED:
    case MSG_CHILD_REMOVED: OnChildChanged(static_cast<CChildMessage&>(message)); return true;
    case MSG_EDIT: OnEditEnd(static_cast<CEditMessage&>(message)); break;
    case MSG_RESERVED32: OnMessage32(message); break;
    case MSG_DRAWBEGIN: OnDrawBegin(static_cast<CDrawMessage&>(message)); break;
    case MSG_DRAWEND: OnDrawEnd(static_cast<CDrawMessage&>(message)); break;
    case MSG_TOOLTIP: OnTooltipQuery(static_cast<CTooltipMessage&>(message)); break;
    case MSG_HITTEST: OnHitTest(static_cast<CHitTestMessage&>(message)); break;
    case MSG_CAPTUREBEGIN: OnCaptureBegin(message); break;
    case MSG_CAPTUREEND: OnCaptureEnd(message); break;
    case MSG_ZORDER: OnZOrderChanged(static_cast<CZOrderMessage&>(message)); break;
    case MSG_IME_STARTCOMPOSITION: OnImeStartComposition(static_cast<CImeMessage&>(message)); break;
    case MSG_IME_COMPOSITION: OnImeComposition(static_cast<CImeMessage&>(message)); break;
    case MSG_IME_ENDCOMPOSITION: OnImeEndComposition(static_cast<CImeMessage&>(message)); break;
    case MSG_IME_OPENCANDIDATE: OnImeOpenCandidate(static_cast<CImeMessage&>(message)); break;
    case MSG_IME_CHANGECANDIDATE: OnImeChangeCandidate(static_cast<CImeMessage&>(message)); break;
    case MSG_IME_CLOSECANDIDATE: OnImeCloseCandidate(static_cast<CImeMessage&>(message)); break;
    case MSG_USER: OnUserMessage(message); break;
    default: break;
    }
    return false;
}

// Registers the drawable, sends it the create message, adds it to the window manager and then
// creates its children, so a parent is added before them. Throws CExceptionCreationFailed if no id
// can be had.
void CDrawable::Create()
{
    // This is true for a drawable that was never registered and also for one whose id has been
    // taken back since.
    if (!g_pWindowManager || !g_pWindowManager->IsRegistered(m_windowManagerId))
    {
        m_windowManagerId = g_pWindowManager ? g_pWindowManager->RegisterDrawable(m_windowName, this) : 0;
        // A missing window manager also gives 0 and ends in the exception, so the code after this
        // block can use the pointer without a test.
        if (m_windowManagerId == 0)
        {
            CExceptionCreationFailed failure;
            failure.windowName = m_windowName;
            throw failure;
        }
    }
    // A second call may renew a lost registration, but it sends no second create message.
    if (IsCreated())
        return;
    CCreateMessage created;
    SendLibraryMessage(this, created);
    g_pWindowManager->AddDrawable(m_windowManagerId);
    if (m_children)
    {
        // A child's creation may add objects to this list, so it is walked over a copy.
        const std::list<CObject*> children = *m_children;
        for (CObject* child : children)
            if (child->IsDrawable() && !static_cast<CDrawable*>(child)->IsCreated())
                static_cast<CDrawable*>(child)->Create();
    }
    // Set last, so during OnCreate and the creation of the children this object does not yet count
    // as created.
    m_state |= kCreated;
}

// The base class reads nothing from an ini file and reports success.
bool CDrawable::LoadProperties(const char* /*iniFile*/)
{
    return true;
}

// Reads the fixed record, checks it, then applies it through the setters, which send their usual
// messages. A short record of the wrong size, or geometry out of range, returns false with the
// drawable unchanged.
bool CDrawable::Load(CChunkStream& stream)
{
    const bool longLayout = stream.GetVersion() >= kLongRecordVersion;
    const std::uint32_t expected = longLayout ? kLongRecordSize : kShortRecordSize;
    std::uint8_t record[kLongRecordSize] = {};
    stream.Read(record, expected);
    CByteReader reader(record, expected);
    reader.Skip(8);
    const std::uint32_t size = reader.U32();
    const std::int32_t x = reader.I32();
    const std::int32_t y = reader.I32();
    const std::int32_t width = reader.I32();
    const std::int32_t height = reader.I32();
    const std::uint32_t flags = reader.U32();
    const std::uint32_t tooltipId = reader.U32();
    // These are the 256 bytes that Save fills with zeros; the short layout does not have them.
    if (longLayout)
        reader.Skip(256);
    const std::uint32_t soundCount = reader.U32();
    const std::int32_t renderMode = reader.I32();
    if (size != expected && !longLayout)
        return false;
    // A damaged record's geometry would overflow the clipping and drawing sums; it is refused before anything
    // of it is taken.
    for (const std::int32_t value : {x, y, width, height})
        if (!IsRecordGeometry(value))
            return false;

    // A long record of the wrong size skips the block below and returns false at the end, but the
    // tooltip text is still looked up again from the id already held.
    bool complete = size == expected;
    if (complete)
    {
        // A mode outside 0 to 14 is passed over and the current one stays.
        if (renderMode >= 0 && renderMode <= 14)
            m_renderMode = renderMode;
        SetSize(width, height);
        SetPosition(x, y);
        // Bit 0 is enabled and bit 1 visible, as Save writes them: a value of 2 gives a visible
        // but disabled drawable.
        SetEnabled((flags & 1) != 0);
        SetVisible((flags & 2) != 0);
        m_tooltipId = tooltipId;
        for (std::uint32_t i = 0; i < soundCount; ++i)
        {
            std::uint8_t entry[kSoundEntrySize];
            stream.Read(entry, kSoundEntrySize);
            CByteReader entryReader(entry, kSoundEntrySize);
            // Each entry states its own size. With a wrong one the place of the next entry is
            // unknown, so reading stops; sounds taken so far are kept.
            if (entryReader.U32() != kSoundEntrySize)
            {
                complete = false;
                break;
            }
            const std::int32_t type = entryReader.I32();
            // The name starts after the size and the type, four bytes each.
            const std::string name = FixedFieldText(entry + 8, kSoundNameSize);
            // A sound already set for this type wins, whether set before loading or by an earlier
            // entry. The entry has been read by now, so the stream stands at the next one.
            if (m_sounds.count(type))
                continue;
            CResourceRef sound = AcquireSound(name.c_str());
            // A sound that cannot be found is left out and does not make the load fail.
            if (sound.Get())
                m_sounds.emplace(type, sound);
        }
    }
    // An id of 0xFFFFFFFF skips the lookup and leaves the present text alone. For any other id a
    // failed lookup removes the text, so that none from an earlier id stays behind. Short records
    // leave the text to OnCreate.
    if (longLayout && m_tooltipId != 0xFFFFFFFFu)
    {
        std::u16string text;
        if (g_pApplication && g_pApplication->LoadString(m_tooltipId, text))
            SetTooltipText(text);
        else
            m_tooltipText.reset();
    }
    return complete;
}

// Writes the long layout whatever the drawable was loaded from. The order of the fields must stay
// the same as the order of the reads in Load.
bool CDrawable::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.Bytes(kLongTag, 8);
    out.U32(kLongRecordSize);
    out.I32(m_position.x);
    out.I32(m_position.y);
    // Sizes are stored without a sign, so a rectangle with a width of -64 is saved as 64.
    out.I32(std::abs(m_rect.Width()));
    out.I32(std::abs(m_rect.Height()));
    out.U32((IsEnabled() ? 1u : 0u) | (IsVisible() ? 2u : 0u));
    out.U32(m_tooltipId);
    out.Zeros(256);
    out.U32(static_cast<std::uint32_t>(m_sounds.size()));
    out.I32(m_renderMode);
    // This closes the fixed part; the sound entries follow directly.
    out.U32(0);
    for (const auto& [type, sound] : m_sounds)
    {
        char name[kSoundNameSize] = {};
        // At most kSoundNameSize - 1 characters are copied, so a zero remains at the end and
        // longer names are cut. An empty reference leaves an empty name, for which AcquireSound
        // returns nothing when the record is loaded.
        if (sound.Get())
            std::memcpy(name, sound.Get()->GetName(), strnlen(sound.Get()->GetName(), kSoundNameSize - 1));
        out.U32(kSoundEntrySize);
        out.I32(type);
        out.Bytes(name, kSoundNameSize);
        // Eight bytes of padding complete the entry to the size it states.
        out.Zeros(8);
    }
    stream.Write(out.Data().data(), static_cast<std::uint32_t>(out.Data().size()));
    return true;
}

// Writes the members directly, so no size or position message is sent. Visibility, the enabled
// state and the render mode stay as they are.
void CDrawable::ResetProperties()
{
    m_position = CScreenPoint(0, 0);
    m_rect = CScreenRect(0, 0, 64, 32);
    m_tooltipId = 0;
    m_tooltipText.reset();
    ReleaseSounds();
}

// Copies appearance and sounds, but not the name, the parent or the children. Members are set
// directly, so the other drawable gets no messages about its new size, position or visibility.
void CDrawable::CopyTo(CDrawable* other)
{
    if (!other)
        return;
    other->m_rect = m_rect;
    other->m_position = m_position;
    // Only the visible bit is taken over. The created, destroyed, enabled and top-level bits
    // describe the other object and must stay its own.
    other->m_state = static_cast<std::uint8_t>((other->m_state & ~kVisible) | (m_state & kVisible));
    other->m_renderMode = m_renderMode;
    if (m_tooltipText)
        other->SetTooltipText(*m_tooltipText);
    else
        other->m_tooltipText.reset();
    other->m_tooltipId = m_tooltipId;
    // Copying onto itself would otherwise clear the sounds before they are copied.
    if (other != this)
    {
        other->ReleaseSounds();
        other->m_sounds = m_sounds;
    }
}

void CDrawable::OnMouseMove(CMouseMessage&) {}
void CDrawable::OnMouseWheel(CMouseMessage&) {}
void CDrawable::OnMouseDown(CMouseMessage&) {}
void CDrawable::OnMouseUp(CMouseMessage&) {}
void CDrawable::OnMouseDoubleClick(CMouseMessage&) {}
void CDrawable::OnKeyDown(CKeyMessage&) {}
void CDrawable::OnKeyUp(CKeyMessage&) {}
void CDrawable::OnMouseEnter(CMessage&) {}
void CDrawable::OnMouseLeave(CMessage&) {}
void CDrawable::OnPreDraw(CDrawMessage&) {}
void CDrawable::OnEditEnd(CEditMessage&) {}
void CDrawable::OnMessage32(CMessage&) {}
void CDrawable::OnDrawBegin(CDrawMessage&) {}

// Draws nothing itself; it sets the render mode for what is drawn next with this renderer. A
// message without render data or without a 2D renderer is passed over.
void CDrawable::OnDraw(CDrawMessage& message)
{
    if (CRenderData* context = message.GetRenderData())
        if (CRenderer2D* renderer = context->GetRenderer2D())
            renderer->SetRenderMode(m_renderMode);
}

void CDrawable::OnDrawEnd(CDrawMessage&) {}

// By default a drawable agrees to take the focus, and OnKillFocus likewise agrees to give it up.
void CDrawable::OnSetFocus(CFocusMessage& message)
{
    message.accepted = 1;
}

void CDrawable::OnKillFocus(CFocusMessage& message)
{
    message.accepted = 1;
}

void CDrawable::OnMessage15(CMessage&) {}

// SetTooltipId drops the present text first. With an id of 0, a text given through SetTooltipText
// before creation is therefore gone afterwards.
void CDrawable::OnCreate(CCreateMessage&)
{
    // Fetched again here, so the text is in the language current at creation.
    SetTooltipId(m_tooltipId);
}

void CDrawable::OnDestroy(CDestroyMessage&) {}
void CDrawable::OnSize(CSizeMessage&) {}
void CDrawable::OnMove(CPositionMessage&) {}
void CDrawable::OnMessage20(CMessage&) {}
void CDrawable::OnShow(CMessage&) {}
void CDrawable::OnHide(CMessage&) {}
void CDrawable::OnEnable(CMessage&) {}
void CDrawable::OnDisable(CMessage&) {}
void CDrawable::OnDragMessage25(CDragMessage&) {}
void CDrawable::OnMessage26(CMessage&) {}
void CDrawable::OnDragMessage27(CDragMessage&) {}
void CDrawable::OnDragMessage28(CDragMessage&) {}

void CDrawable::OnTooltipQuery(CTooltipMessage& message)
{
    // Without a text the result is 0 and the other fields are left untouched.
    if (!m_tooltipText)
    {
        message.SetResult(0);
        return;
    }
    message.SetResult(1);
    message.text = *m_tooltipText;
    message.stringId = m_tooltipId;
    // The text is already in the message, so no lookup by id is asked for.
    message.lookUp = 0;
}

void CDrawable::OnHitTest(CHitTestMessage& message)
{
    // Each tested point counts as a hit; the coordinates are not looked at.
    message.hit = 1;
}

void CDrawable::OnCaptureBegin(CMessage&) {}
void CDrawable::OnCaptureEnd(CMessage&) {}
void CDrawable::OnZOrderChanged(CZOrderMessage&) {}

// The base class does no text input, so it marks the message as not processed. The five IME
// handlers after this one do the same.
void CDrawable::OnImeStartComposition(CImeMessage& message)
{
    message.ClearProcessed();
}

void CDrawable::OnImeComposition(CImeMessage& message)
{
    message.ClearProcessed();
}

void CDrawable::OnImeEndComposition(CImeMessage& message)
{
    message.ClearProcessed();
}

void CDrawable::OnImeOpenCandidate(CImeMessage& message)
{
    message.ClearProcessed();
}

void CDrawable::OnImeChangeCandidate(CImeMessage& message)
{
    message.ClearProcessed();
}

void CDrawable::OnImeCloseCandidate(CImeMessage& message)
{
    message.ClearProcessed();
}

void CDrawable::OnUserMessage(CMessage&) {}

// A new drawable is already marked visible, so true normally sends no MSG_SHOW after Create, while
// false sends MSG_HIDE.
void CDrawable::CreateAndShow(bool visible)
{
    Create();
    SetVisible(visible);
}

// Ends the drawable's life in the library without freeing it here: the delete is queued with the
// window manager. Drawable children are destroyed before this object gets its own destroy message.
void CDrawable::Destroy()
{
    CDestroyMessage destroyed;
    if (g_pWindowManager)
    {
        // The delete is queued by id, so this comes before the id is unregistered.
        g_pWindowManager->QueueDelete(m_windowManagerId);
        g_pWindowManager->UnregisterId(m_windowManagerId);
    }
    if (m_children)
    {
        // Walked over a copy, because destroying a child may change the list.
        const std::list<CObject*> children = *m_children;
        for (CObject* child : children)
            if (child->IsDrawable())
                static_cast<CDrawable*>(child)->Destroy();
    }
    SendLibraryMessage(this, destroyed);
    // Name and definition id are overwritten after the message, so OnDestroy can still read the
    // real ones.
    m_windowName = "Invalid";
    m_definitionId = -1;
    // This mark keeps the destructor from running Destroy a second time.
    m_state |= kDestroyed;
}

void CDrawable::SetVisible(bool visible)
{
    // No message is sent unless the state really changes.
    if (IsVisible() == visible)
        return;
    if (visible)
        m_state |= kVisible;
    else
        m_state &= static_cast<std::uint8_t>(~kVisible);
    // The bit is already changed here, so OnShow and OnHide see the new state. SetEnabled works
    // the same way.
    CSimpleMessage message(visible ? MSG_SHOW : MSG_HIDE);
    SendLibraryMessage(this, message);
}

void CDrawable::SetEnabled(bool enabled)
{
    if (IsEnabled() == enabled)
        return;
    if (enabled)
        m_state |= kEnabled;
    else
        m_state &= static_cast<std::uint8_t>(~kEnabled);
    CSimpleMessage message(enabled ? MSG_ENABLE : MSG_DISABLE);
    SendLibraryMessage(this, message);
}

void CDrawable::SetSize(std::int32_t width, std::int32_t height)
{
    CSizeMessage message(width, height);
    // Sent before m_rect changes, so OnSize can compare the old size in the object with the new
    // one in the message. It is sent even if the size stays the same.
    SendLibraryMessage(this, message);
    m_rect = CScreenRect(0, 0, width, height);
}

void CDrawable::SetPosition(std::int32_t x, std::int32_t y)
{
    CPositionMessage message(x, y);
    // As with the size, the handler still finds the old position in the object and the new one in
    // the message.
    SendLibraryMessage(this, message);
    m_position = CScreenPoint(x, y);
}

// Adds the positions of this drawable and its ancestors, up to the first parent that is not a
// drawable. For a child at (5, 5) in a top-level parent at (100, 50), the local point (0, 0)
// becomes (105, 55).
void CDrawable::LocalToScreen(CScreenPoint& point) const
{
    for (const CObject* object = this; object && object->IsDrawable(); object = object->GetParent())
        point.AddTo(static_cast<const CDrawable*>(object)->m_position);
}

// The reverse of LocalToScreen over the same chain: (105, 55) in that example gives (0, 0). The
// argument stays unchanged.
CScreenPoint CDrawable::ScreenToLocal(const CScreenPoint& point) const
{
    CScreenPoint local = point;
    for (const CObject* object = this; object && object->IsDrawable(); object = object->GetParent())
        local.SubtractFrom(static_cast<const CDrawable*>(object)->m_position);
    return local;
}

void CDrawable::SetFocus()
{
    if (g_pWindowManager)
        g_pWindowManager->SetFocus(this);
}

// Takes the focus from whichever drawable has it, not just from this one.
void CDrawable::ClearFocus()
{
    if (g_pWindowManager)
        g_pWindowManager->SetFocus(nullptr);
}

void CDrawable::SetCapture()
{
    if (g_pWindowManager)
        g_pWindowManager->SetCapture(this);
}

// Releases the capture no matter which drawable holds it; a caller that cares asks HasCapture
// first.
void CDrawable::ReleaseCapture()
{
    if (g_pWindowManager)
        g_pWindowManager->ReleaseCapture();
}

bool CDrawable::HasCapture() const
{
    return g_pWindowManager && g_pWindowManager->GetCapture() == this;
}

// A null neighbour puts the drawable at the end of the parent's list, which is the top. The window
// manager keeps an order of its own, so the same change is queued there.
void CDrawable::BringToFront()
{
    if (m_parent)
        m_parent->MoveChildBefore(this, nullptr);
    if (g_pWindowManager)
        g_pWindowManager->QueueZOrderChange(this, nullptr, CWindowManager::ZORDER_TOP);
}

// The front of the list is the lowest place among the siblings. In the window manager the drawable
// goes just above its parent, so it does not vanish behind it.
void CDrawable::SendToBack()
{
    if (m_parent && m_parent->GetChildren())
        m_parent->MoveChildBefore(this, m_parent->GetChildren()->front());
    if (g_pWindowManager)
        g_pWindowManager->QueueZOrderChange(this, nullptr, CWindowManager::ZORDER_ABOVE_PARENT);
}

void CDrawable::PlaceUnder(CDrawable* other)
{
    if (m_parent && other)
    {
        if (other == m_parent)
            m_parent->MoveChildBefore(this, nullptr);
        else if (other->GetParent() == m_parent)
        {
            const std::list<CObject*>& siblings = *m_parent->GetChildren();
            // The shared parent means that the other drawable is in this list, so the search finds
            // it and stepping on by one is valid. If it is the last child, null stands for the end
            // of the list.
            auto next = std::next(std::find(siblings.begin(), siblings.end(), other));
            m_parent->MoveChildBefore(this, next == siblings.end() ? nullptr : *next);
        }
    }
    if (g_pWindowManager)
        g_pWindowManager->QueueZOrderChange(this, other, CWindowManager::ZORDER_BELOW);
}

void CDrawable::PlaceOver(CDrawable* other)
{
    if (m_parent && other)
    {
        if (other == m_parent)
            m_parent->MoveChildBefore(this, m_parent->GetChildren()->front());
        else if (other->GetParent() == m_parent)
            m_parent->MoveChildBefore(this, other);
    }
    if (g_pWindowManager)
        g_pWindowManager->QueueZOrderChange(this, other, CWindowManager::ZORDER_ABOVE);
}

// The old text goes first, so an id of 0 or a failed lookup leaves no tooltip. The stored id
// changes only when a text was found.
void CDrawable::SetTooltipId(std::uint32_t id)
{
    m_tooltipText.reset();
    if (id == 0 || !g_pApplication)
        return;
    std::u16string text;
    if (!g_pApplication->LoadString(id, text))
        return;
    m_tooltipId = id;
    m_tooltipText = std::make_unique<std::u16string>(text);
}

// Sets the text alone; the stored id keeps its value.
void CDrawable::SetTooltipText(const std::u16string& text)
{
    if (!m_tooltipText)
        m_tooltipText = std::make_unique<std::u16string>();
    *m_tooltipText = text;
}

// Replaces any sound already set for the type and returns true in each case. An empty reference
// may be stored too, and then silences that message type.
bool CDrawable::SetSound(std::int32_t messageType, const CResourceRef& sound)
{
    auto it = m_sounds.find(messageType);
    if (it == m_sounds.end())
        m_sounds.emplace(messageType, sound);
    else if (it->second.Get() != sound.Get())
        it->second = sound;
    return true;
}

// Sets the mouse-enter and button-down sounds from numeric ids in an ini section. A file that
// cannot be opened is logged, and the present sounds stay.
void CDrawable::LoadIniSounds(const char* iniFile, const char* section)
{
    if (!g_pNamedObjectRegistry || !iniFile)
        return;
    CIniReader* reader = nullptr;
    try
    {
        reader = g_pNamedObjectRegistry->AcquireAs<CIniReader>(iniFile, 0);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kDrawableSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return;
    }
    // Holds the reader until the method ends, so it stays valid for both keys.
    CResourceRef held(reader);
    const struct
    {
        const char* key;
        std::int32_t message;
    } keys[] = {{"HSoundID", MSG_MOUSEENTER}, {"PSoundID", MSG_BUTTONDOWN}};
    for (const auto& key : keys)
    {
        const std::int32_t id = reader->GetInt(section, key.key, -1);
        char fileName[260] = {};
        // A missing key reads as -1 and is skipped here, as is an id without a file name. The
        // buffer starts zeroed, so a name that was not filled in counts as empty.
        if (id < 0 || !g_pResourceFileNames ||
            !g_pResourceFileNames->GetSoundFileName(static_cast<std::uint32_t>(id), fileName) || !fileName[0])
            continue;
        CResourceRef sound = AcquireSound(fileName);
        if (sound.Get())
            SetSound(key.message, sound);
    }
}

// Returns an empty reference for a missing registry, an empty name or a sound that is not found,
// so callers test Get before using the result. Exceptions of other types pass through.
CResourceRef CDrawable::AcquireSound(const char* name)
{
    if (!g_pNamedObjectRegistry || !name || !*name)
        return CResourceRef();
    try
    {
        return CResourceRef(g_pNamedObjectRegistry->AcquireAs<CSoundSample>(name, 0));
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kDrawableSource, __LINE__, "Sound %s not found\n", name);
        return CResourceRef();
    }
}

void CDrawable::ReleaseSounds()
{
    // Drops this drawable's own references to the samples, along with their message types.
    m_sounds.clear();
}
} // namespace NK2dLib
