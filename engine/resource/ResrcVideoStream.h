#pragma once

#include "ResrcBaseStream.h"
#include "ResrcManager.h"

// A video played as a stream (type 24) in a DirectShow video window, which lies over its owner window at
// the rectangle given in the owner's client coordinates.
class CResrcVideoStream : public CResrcBaseStream
{
public:
    static constexpr unsigned kTypeId = 24;

    struct SIdealImageSizes
    {
        LONG maxWidth;
        LONG maxHeight;
        LONG minWidth;
        LONG minHeight;
    };

    explicit CResrcVideoStream(const char* name);
    ~CResrcVideoStream() override;

    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;

    virtual void SetAutoShow(bool autoShow);
    virtual void SetBorderColor(LONG colour);
    virtual LONG BorderColor();
    virtual void SetCaption(BSTR caption);
    virtual void SetFullScreenMode(bool fullScreen);
    virtual bool AutoShow();
    virtual bool FullScreenMode();
    virtual bool IsVisible();
    virtual void NotifyOwnerMessage(HWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam);
    virtual void SetMessageDrain(HWND drain);
    virtual HWND MessageDrain();
    virtual SIdealImageSizes IdealImageSizes();
    // 0 for none.
    virtual void SetWindowOwner(HWND owner);
    virtual HWND WindowOwner();
    // Left, top, right, bottom.
    virtual void SetWindowPosition(const RECT& rectangle);
    virtual RECT WindowPosition();
    virtual void SetWindowForeground();
    virtual void SetWindowVisible(bool visible);
    virtual void SetWindowState(LONG state);
    virtual LONG WindowState();
    virtual void SetWindowStyle(LONG style);
    virtual LONG WindowStyle();
    virtual void SetWindowStyleEx(LONG style);
    virtual LONG WindowStyleEx();

private:
    // The window, or the CHRException of E_POINTER while the graph is not built.
    IVideoWindow& Window(unsigned line) const;

    IVideoWindow* m_window = nullptr;
};
