#pragma once

#include "DXAPDirect3D.h"
#include "d3d8.h"

#include <string>

namespace NGantrova
{
// Writes what is on screen to an image file. Source 1 is the front buffer, anything else back buffer 0.
// A screenshot that cannot be taken or written is no reason to stop the game: it says why on the debugger
// output and the operation returns false.
class IScreenGrabber
{
public:
    virtual bool SaveTga(int source, int bitsPerPixel, const char* fileName) = 0;
    virtual bool SaveBmp(int source, int bitsPerPixel, const char* fileName) = 0;
    virtual bool SaveJpg(int source, unsigned quality, const char* fileName) = 0;
    virtual bool SaveVyr(int source, const char* fileName) = 0;

protected:
    ~IScreenGrabber() = default;
};
} // namespace NGantrova

class CScreenGrabber : public NGantrova::IScreenGrabber
{
public:
    CScreenGrabber() = default;
    virtual ~CScreenGrabber();
    CScreenGrabber(const CScreenGrabber&) = delete;
    CScreenGrabber& operator=(const CScreenGrabber&) = delete;

    bool SaveTga(int source, int bitsPerPixel, const char* fileName) override;
    bool SaveBmp(int source, int bitsPerPixel, const char* fileName) override;
    bool SaveJpg(int source, unsigned quality, const char* fileName) override;
    bool SaveVyr(int source, const char* fileName) override;

private:
    // Copies the chosen buffer into a lockable surface and locks it; the reason when nothing can be read.
    const char* Grab(int source, D3DLOCKED_RECT& locked, D3DSURFACE_DESC& desc);
    void Ungrab();
    // Grabs, lets `writing` convert and write the screen through the image library, and lets the surface go.
    template <typename Writing> bool Save(int source, const char* fileName, Writing writing);

    CDXAutoPtrDirect3DSurface8 m_locked;
};
