#pragma once

#include "Win32Types.h"

class CBaseResrc;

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

    // Drops the cursor image after a device reset; the application sets it again.
    void ReleaseCursor();

private:
    CBaseResrc* m_cursor = nullptr;
};
