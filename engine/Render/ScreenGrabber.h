#pragma once

#include "DXAPDirect3D.h"
#include "d3d8.h"

#include <string>

namespace NGantrova
{
// Writes what is on screen to an image file. Source 1 is the front buffer, anything else back buffer 0.
class IScreenGrabber
{
public:
    virtual void SaveTga(int source, int bitsPerPixel, const char* fileName) = 0;
    virtual void SaveBmp(int source, int bitsPerPixel, const char* fileName) = 0;
    virtual void SaveJpg(int source, unsigned quality, const char* fileName) = 0;
    virtual void SaveVyr(int source, const char* fileName) = 0;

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

    void SaveTga(int source, int bitsPerPixel, const char* fileName) override;
    void SaveBmp(int source, int bitsPerPixel, const char* fileName) override;
    void SaveJpg(int source, unsigned quality, const char* fileName) override;
    void SaveVyr(int source, const char* fileName) override;

private:
    // Copies the chosen buffer into a lockable surface and locks it; false when nothing can be read.
    bool Grab(int source, D3DLOCKED_RECT& locked, D3DSURFACE_DESC& desc);
    void Ungrab();
    [[noreturn]] void NoImageLibrary(const char* what, const char* fileName);

    CDXAutoPtrDirect3DSurface8 m_locked;
};
