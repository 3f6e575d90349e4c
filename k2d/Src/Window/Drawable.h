#pragma once

#include "ChunkStream.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace NK2dLib
{
// Base of every visible element: a window name under which the window manager knows it, a size and a
// position relative to its parent, visible and enabled states, a tooltip, sounds played per message type, and
// the common "SH_DWB" record that every drawable class reads and writes first.
class CDrawable : public CObject
{
public:
    // State bits.
    static constexpr std::uint8_t kVisible = 1;
    static constexpr std::uint8_t kEnabled = 2;
    static constexpr std::uint8_t kDestroyed = 8;
    static constexpr std::uint8_t kCreated = 16;
    static constexpr std::uint8_t kTopLevel = 32;
    // Cleared when an edit message is sent to the drawable.
    static constexpr std::uint8_t kEditMark = 4;

    static constexpr std::uint32_t kLongRecordSize = 304;
    static constexpr std::uint32_t kShortRecordSize = 48;
    static constexpr std::uint32_t kSoundEntrySize = 272;
    static constexpr std::uint32_t kSoundNameSize = 256;
    // Format version from which the long record is read.
    static constexpr std::uint32_t kLongRecordVersion = 13;
    // The largest position or size a record may give, either sign: far past any display, and small enough that
    // positions, sizes and the origins of nested drawables add up without leaving 32 bits.
    static constexpr std::int32_t kMaxRecordGeometry = 32767;
    static constexpr bool IsRecordGeometry(std::int32_t value)
    {
        return value >= -kMaxRecordGeometry && value <= kMaxRecordGeometry;
    }

    CDrawable(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CDrawable() override;

    // Factory creators of the plain drawable.
    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    bool FilterMessage(CObject* target, CMessage& message) override;
    void OnTimer(CTimerMessage& message) override;
    void OnChildChanged(CChildMessage& message) override;
    bool HandleMessage(CMessage& message) override;
    const std::string& GetClassName() const override;

    // Registers with the window manager, then (once) message 16, the queued addition and the children.
    // A refused window name throws CExceptionCreationFailed.
    virtual void Create();
    virtual bool LoadProperties(const char* iniFile);
    // The common record and its sound entries; false when a record or an entry had the wrong size.
    virtual bool Load(CChunkStream& stream);
    virtual bool Save(CChunkStream& stream);
    virtual void ResetProperties();
    virtual void CopyTo(CDrawable* other);

    virtual void OnMouseMove(CMouseMessage& message);
    virtual void OnMouseWheel(CMouseMessage& message);
    virtual void OnMouseDown(CMouseMessage& message);
    virtual void OnMouseUp(CMouseMessage& message);
    virtual void OnMouseDoubleClick(CMouseMessage& message);
    virtual void OnKeyDown(CKeyMessage& message);
    virtual void OnKeyUp(CKeyMessage& message);
    // Enter and leave come as mouse messages from moves and without payload from the frame and captures.
    virtual void OnMouseEnter(CMessage& message);
    virtual void OnMouseLeave(CMessage& message);
    virtual void OnPreDraw(CDrawMessage& message);
    virtual void OnEditEnd(CEditMessage& message);
    virtual void OnMessage32(CMessage& message);
    virtual void OnDrawBegin(CDrawMessage& message);
    virtual void OnDraw(CDrawMessage& message);
    virtual void OnDrawEnd(CDrawMessage& message);
    virtual void OnSetFocus(CFocusMessage& message);
    virtual void OnKillFocus(CFocusMessage& message);
    virtual void OnMessage15(CMessage& message);
    virtual void OnCreate(CCreateMessage& message);
    virtual void OnDestroy(CDestroyMessage& message);
    virtual void OnSize(CSizeMessage& message);
    virtual void OnMove(CPositionMessage& message);
    virtual void OnMessage20(CMessage& message);
    virtual void OnShow(CMessage& message);
    virtual void OnHide(CMessage& message);
    virtual void OnEnable(CMessage& message);
    virtual void OnDisable(CMessage& message);
    virtual void OnDragMessage25(CDragMessage& message);
    virtual void OnMessage26(CMessage& message);
    virtual void OnDragMessage27(CDragMessage& message);
    virtual void OnDragMessage28(CDragMessage& message);
    virtual void OnTooltipQuery(CTooltipMessage& message);
    virtual void OnHitTest(CHitTestMessage& message);
    virtual void OnCaptureBegin(CMessage& message);
    virtual void OnCaptureEnd(CMessage& message);
    virtual void OnZOrderChanged(CZOrderMessage& message);
    virtual void OnImeStartComposition(CImeMessage& message);
    virtual void OnImeComposition(CImeMessage& message);
    virtual void OnImeEndComposition(CImeMessage& message);
    virtual void OnImeOpenCandidate(CImeMessage& message);
    virtual void OnImeChangeCandidate(CImeMessage& message);
    virtual void OnImeCloseCandidate(CImeMessage& message);
    virtual void OnUserMessage(CMessage& message);

    void CreateAndShow(bool visible);
    // Queues the removal and unregisters, destroys the children, then message 17; the object stays alive.
    void Destroy();

    void SetVisible(bool visible);
    void SetEnabled(bool enabled);
    // Messages 18 and 19 reach the handler while the drawable still holds the old values.
    void SetSize(std::int32_t width, std::int32_t height);
    void SetPosition(std::int32_t x, std::int32_t y);
    void SetPositionPt(const CScreenPoint& point) { SetPosition(point.x, point.y); }
    // Both walks stop at the first ancestor that is not a drawable.
    void LocalToScreen(CScreenPoint& point) const;
    CScreenPoint ScreenToLocal(const CScreenPoint& point) const;

    void SetFocus();
    static void ClearFocus();
    void SetCapture();
    static void ReleaseCapture();
    bool HasCapture() const;

    void BringToFront();
    void SendToBack();
    void PlaceUnder(CDrawable* other);
    void PlaceOver(CDrawable* other);

    // With an id other than 0 the text is fetched from the application's tables; without one the drawable
    // ends without text and keeps its stored id.
    void SetTooltipId(std::uint32_t id);
    std::uint32_t GetTooltipId() const { return m_tooltipId; }
    void SetTooltipText(const std::u16string& text);
    const std::u16string* GetTooltipText() const { return m_tooltipText.get(); }

    bool SetSound(std::int32_t messageType, const CResourceRef& sound);
    const std::map<std::int32_t, CResourceRef>& GetSounds() const { return m_sounds; }
    void LoadIniSounds(const char* iniFile, const char* section);

    const std::string& GetWindowName() const { return m_windowName; }
    void SetWindowName(const std::string& name) { m_windowName = name; }
    std::int32_t GetDefinitionId() const { return m_definitionId; }
    std::uint32_t GetWindowManagerId() const { return m_windowManagerId; }
    void SetFactoryCreated(bool created) { m_factoryCreated = created ? 1 : 0; }
    bool IsFactoryCreated() const { return m_factoryCreated != 0; }

    const CScreenRect& GetRect() const { return m_rect; }
    const CScreenPoint& GetPosition() const { return m_position; }
    std::uint8_t GetState() const { return m_state; }
    void ClearEditMark() { m_state &= static_cast<std::uint8_t>(~kEditMark); }
    bool IsVisible() const { return (m_state & kVisible) != 0; }
    bool IsEnabled() const { return (m_state & kEnabled) != 0; }
    bool IsCreated() const { return (m_state & kCreated) != 0; }
    bool IsDestroyed() const { return (m_state & kDestroyed) != 0; }
    bool IsTopLevel() const { return (m_state & kTopLevel) != 0; }
    bool IsRawDrawing() const { return m_rawDrawing != 0; }
    std::int32_t GetRenderMode() const { return m_renderMode; }
    // A top-level drawable that covers the display opaquely from its left edge to the right over the whole
    // height: the window manager draws the top-level drawables below it only left of it.
    void SetHidesRightOfItself(bool hides) { m_hidesRight = hides ? 1 : 0; }
    bool HidesRightOfItself() const { return m_hidesRight != 0; }
    // A drawable, at any depth, whose drawing covers its whole rectangle opaquely: the window manager leaves out
    // the quads of the top-level drawables below it where it lies.
    void SetCoversItsRect(bool covers) { m_coversRect = covers ? 1 : 0; }
    bool CoversItsRect() const { return m_coversRect != 0; }

protected:
    // Takes the registered sound of that name, loading it when it is new; a sound that does not load leaves
    // the message silent.
    static CResourceRef AcquireSound(const char* name);
    void ReleaseSounds();

    std::uint8_t m_rawDrawing = 0;
    std::uint8_t m_hidesRight = 0;
    std::uint8_t m_coversRect = 0;
    std::int32_t m_renderMode = 7;
    std::string m_windowName;
    std::int32_t m_definitionId;
    std::uint32_t m_windowManagerId = 0;
    std::uint8_t m_factoryCreated = 0;
    CScreenRect m_rect;
    CScreenPoint m_position;
    std::uint8_t m_state;
    std::uint32_t m_tooltipId = 0;
    std::unique_ptr<std::u16string> m_tooltipText;
    std::map<std::int32_t, CResourceRef> m_sounds;
};

// The load and create creators every class registers with the factory. A load that throws deletes the
// drawable before the exception goes on, so no half-read drawable stays in its parent's list.
template <class T> CDrawable* LoadDrawableInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    T* drawable = new T(windowName, parent, -1);
    bool loaded = false;
    try
    {
        loaded = file && drawable->Load(*file);
    }
    catch (...)
    {
        delete drawable;
        throw;
    }
    if (!loaded)
    {
        delete drawable;
        return nullptr;
    }
    drawable->SetFactoryCreated(true);
    return drawable;
}

template <class T> CDrawable* CreateDrawableInstance(const std::string& windowName, CObject* parent)
{
    T* drawable = new T(windowName, parent, -1);
    drawable->SetFactoryCreated(true);
    return drawable;
}
} // namespace NK2dLib
