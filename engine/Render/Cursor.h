#pragma once

#include "ResrcButtler.h"
#include "ResrcCursor.h"
#include "Win32Types.h"

// The device's hardware mouse cursor, embedded in the graphics object.
class CCursor
{
public:
    CCursor() = default;
    CCursor(const CCursor& other);
    CCursor& operator=(const CCursor& other);
    virtual ~CCursor();

    virtual void Show(BOOL show);
    virtual void SetPosition(int x, int y);
    // The cursor's image and hot spot; a null handle keeps the device's last image.
    virtual void SetCursor(unsigned xHotSpot, unsigned yHotSpot,
                           const CResrcButtler<CResrcCursor, CResrcCursor::kTypeId, 0>& cursor);

    // Drops the cursor image after a device reset; the application sets it again.
    void ReleaseCursor();
    CResrcCursor* Current() const { return m_cursor; }

private:
    CResrcCursor* m_cursor = nullptr;
};
