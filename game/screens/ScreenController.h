#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"
#include "ScreenPoint.h"
#include "SigC.h"
#include "k2d/Src/Window/Drawable.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <typeinfo>

namespace NK2dLib
{
class CDrawable;
}

// The base of every game screen: it owns one drawable tree loaded from a ".screen" layout, and a modal
// background behind it while it asks for one. It is no drawable itself. Its opener creates it, calls Init, and
// when the screen emits its closed signal, or when the opener is done with it, calls Close and deletes it.
class ScreenController : public NK2dLib::CObject
{
public:
    ScreenController();
    // What Close has not destroyed yet goes here.
    ~ScreenController() override;
    ScreenController(const ScreenController&) = delete;
    ScreenController& operator=(const ScreenController&) = delete;

    // Builds and binds the screen under the parent (null: a top-level screen); the base builds nothing.
    virtual void Init(NK2dLib::CDrawable* parent);
    // Destroys the screen and the modal background; nothing without a screen.
    virtual void Close();

    // The layout through the drawable factory (the name as given, then under the script folder), created and
    // kept as the screen; null, and nothing changed, when it does not load.
    NK2dLib::CDrawable* LoadScreen(NK2dLib::CDrawable* parent, const char* fileName);
    NK2dLib::CDrawable* GetScreen() const { return m_screen; }
    // Stores the pointer and nothing else.
    void SetScreen(NK2dLib::CDrawable* screen) { m_screen = screen; }
    NK2dLib::CDrawable* GetModalBackground() const { return m_modalBackground; }

    void Show();
    void Hide();
    bool IsVisible() const;
    // To the middle of the display; a screen larger than the display gets a negative position.
    void CenterOnDisplay();
    void MoveTo(const NK2dLib::CScreenPoint& point);
    void MoveBy(std::int32_t dx, std::int32_t dy);
    // On: a drawable over the whole display right behind the screen, so that the mouse reaches nothing below
    // it; it is named after the screen with "MODAL_BG". Off: it goes.
    void SetModal(bool on);

    // The registered control of that window name as a T. A layout that lacks it, or holds it as another class,
    // gives null and one line on the debugger output, so that a screen skips what it did not get.
    template <class T = NK2dLib::CDrawable> T* FindControl(const std::string& name) const
    {
        NK2dLib::CDrawable* found = FindRegistered(name);
        if (!found)
            return nullptr;
        if (T* control = dynamic_cast<T*>(found))
            return control;
        ReportWrongClass(name, typeid(T));
        return nullptr;
    }
    // The layout file the screen was loaded from, which the lines of FindControl name.
    const std::string& GetLayoutName() const { return m_layoutName; }

    SigC::Connection ConnectClosed(const SigC::Slot0<void>& slot);
    // The screen tells its opener that it is done; it never deletes itself.
    void EmitClosed();

protected:
    // Shows or hides a bound control; nothing for one the layout lacked.
    static void ShowControl(NK2dLib::CDrawable* control, bool visible);
    // A menu over a running game narrows its bars: each named control 15 pixels in from either side.
    void InsetBarsForGame(std::initializer_list<const char*> names) const;
    // For a screen that binds the controls of another's layout.
    void SetLayoutName(const std::string& name) { m_layoutName = name; }

private:
    void DestroyDrawables();
    NK2dLib::CDrawable* FindRegistered(const std::string& name) const;
    void ReportWrongClass(const std::string& name, const std::type_info& expected) const;

    NK2dLib::CDrawable* m_screen = nullptr;
    NK2dLib::CDrawable* m_modalBackground = nullptr;
    SigC::Signal_ m_closed;
    std::string m_layoutName;
};
