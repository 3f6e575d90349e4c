/*
 * Loads a picture by name into a named engine image, draws it at the drawable's origin and fades
 * it with a timer. Both loaders decode the picture and convert it to 32-bit BGRA, one from bytes
 * mapped out of the archive, the other by file name and with a colour key. TakePicture then fills
 * the engine image and swaps it in only when that succeeded, so a failed load keeps the image held
 * before. FadeIn and FadeOut set the first alpha and start the timer, OnTimer moves it by one each
 * tick, and OnDraw blends with it. Nothing is drawn or faded before a first successful load.
 */
#include "DynamicImg.h"

#include "Archiver.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "Graphics.h"
#include "IBaseException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcDynamicImage.h"
#include "ResrcManager.h"
#include "TimerManager.h"

#include <cstring>

using namespace NK2dLib;

namespace
{
constexpr unsigned kDynamicImageType = 2;

// Null while there is no graphics object; both loaders then fail before touching anything.
IVyrClient* DynamicImgVyr()
{
    return g_pGraphics ? g_pGraphics->VyrInterface() : nullptr;
}

// A copy of the picture in which every pixel of the key's value has lost its alpha. The converted picture may
// share its pixels with the decoded one, so it is left alone. The library is bound at run time: its images are
// reached through their virtual operations only.
CImageBase* KeyedCopy(IVyrClient& vyr, CImageBase& converted, std::uint32_t key)
{
    // The unchecked cast relies on the caller passing the result of the BGRA conversion.
    auto& picture = static_cast<CPixelImage&>(converted);
    const std::uint32_t width = picture.Width();
    const std::uint32_t height = picture.Height();
    auto made = CRef<CImageBase>::Adopt(vyr.CreateBgra32Image(width, height));
    auto& keyed = static_cast<CPixelImage&>(*made);
    const std::uint8_t* from = picture.Data();
    std::uint8_t* to = keyed.WritableData();
    for (std::uint32_t row = 0; row < height; ++row)
    {
        // Rows are counted from the top of the picture. In a bottom-up image of 10 rows the top
        // one is stored as row 9. Each side is asked for itself, as the two may be stored in
        // opposite directions.
        const std::uint32_t fromRow = picture.BottomUp() ? height - 1 - row : row;
        const std::uint32_t toRow = keyed.BottomUp() ? height - 1 - row : row;
        // Rows are stepped by the pitch, which may be larger than 4 * width.
        const std::uint8_t* in = from + std::size_t{fromRow} * picture.Pitch();
        std::uint8_t* out = to + std::size_t{toRow} * keyed.Pitch();
        for (std::uint32_t x = 0; x < width; ++x)
        {
            // The bytes 10 20 30 FF give 0xFF302010. Alpha is part of the comparison, so the key
            // 0xFFFF00FF matches that colour only where it is fully opaque.
            std::uint32_t pixel = std::uint32_t{in[4 * x]} | std::uint32_t{in[4 * x + 1]} << 8 |
                                  std::uint32_t{in[4 * x + 2]} << 16 | std::uint32_t{in[4 * x + 3]} << 24;
            if (pixel == key)
                pixel &= 0x00FFFFFFu;
            for (int byte = 0; byte < 4; ++byte)
                out[4 * x + byte] = static_cast<std::uint8_t>(pixel >> (8 * byte));
        }
    }
    // The count passes to the caller, who has to adopt or release it.
    return made.Detach();
}
} // namespace

CDynamicImg::CDynamicImg(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CDynamicImg::~CDynamicImg()
{
    m_loaded = 0;
    // The timer goes before the object does, so no tick is sent to a destroyed drawable.
    StopFade();
    m_image.Reset();
}

const std::string& CDynamicImg::GetClassName() const
{
    static const std::string name = "CDynamicImg";
    return name;
}

bool CDynamicImg::LoadImage(const char* name)
{
    IVyrClient* vyr = DynamicImgVyr();
    if (!name || !vyr || !g_pResrcManager)
        return false;
    ArcContainer* archive = g_pResrcManager->Archive();
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    if (!mapped)
        return false;
    // The decoded picture may read the mapped bytes until its pixels are in the engine's image.
    struct SMapping
    {
        ArcContainer* archive;
        const char* name;
        ~SMapping() { arc_ReleaseMemMapped(archive, name); }
    } mapping{archive, mapped};
    // Declared after the mapping and therefore destroyed before it, on each way out.
    CRef<CImageBase> picture;
    try
    {
        auto decoded = CRef<CImageBase>::Adopt(vyr->LoadImage(data, size, name));
        picture = CRef<CImageBase>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
    }
    catch (IVyrException* error)
    {
        // The library throws pointers, so the handler has to give the exception back itself.
        error->Release();
        return false;
    }
    return TakePicture(name, picture.Get());
}

bool CDynamicImg::LoadImageWithKey(const char* name, std::uint32_t key)
{
    IVyrClient* vyr = DynamicImgVyr();
    if (!name || !vyr || !g_pResrcManager)
        return false;
    CRef<CImageBase> picture;
    try
    {
        auto decoded = CRef<CImageBase>::Adopt(vyr->LoadImageFile(name));
        auto converted = CRef<CImageBase>::Adopt(vyr->ConvertBgra32Image(decoded.Get()));
        picture = CRef<CImageBase>::Adopt(KeyedCopy(*vyr, *converted, key));
    }
    catch (IVyrException* error)
    {
        error->Release();
        return false;
    }
    return TakePicture(name, picture.Get());
}

bool CDynamicImg::TakePicture(const char* name, CImageBase* picture)
{
    // The size is used twice: for making an image that does not exist yet, and for checking one
    // that does.
    SDynamicImageParams params{picture->Width(), picture->Height(), nullptr, D3DFMT_A8R8G8B8};
    // The lookup's count, given back however the fill ends; a refused fill leaves the widget as it was.
    CEngineResrcRef found;
    try
    {
        found = CEngineResrcRef(g_pResrcManager->GetResource(name, kDynamicImageType, &params, false));
        // The cast gives null both for a missing resource and for one of another type.
        auto* image = dynamic_cast<CResrcDynamicImage*>(found.Get());
        // The image of that name may have been made at another size, by a load from the other source; it keeps
        // that size and what it shows.
        if (!image || image->Width() != params.width || image->Height() != params.height)
            return false;
        image->SetImage(picture);
    }
    catch (NGantrova::IBaseException* error)
    {
        error->Delete();
        return false;
    }
    auto* image = static_cast<CResrcDynamicImage*>(found.Get());
    // On a reload the old and the new image may be the same object; the count in found keeps it
    // alive across this reset.
    m_image.Reset();
    // The widget needs a count of its own, because found gives back the lookup's on return.
    m_image = CEngineResrcRef(g_pResrcManager->AddRef(image));
    m_displayBox = CScreenRect(0, 0, static_cast<std::int32_t>(params.width), static_cast<std::int32_t>(params.height));
    m_loaded = 1;
    return true;
}

void CDynamicImg::FadeIn()
{
    if (!m_loaded)
        return;
    // A fade starts from its full end value even if another was under way, so the picture jumps
    // there first.
    m_alpha = 0;
    m_fadingOut = 0;
    StartFade();
}

void CDynamicImg::FadeOut()
{
    if (!m_loaded)
        return;
    m_alpha = 255;
    m_fadingOut = 1;
    StartFade();
}

void CDynamicImg::StartFade()
{
    if (!g_pTimerManager)
        return;
    // Below 255 ms a step would take no time: no timer runs, and one that ran stops where it is.
    const std::int32_t interval = m_fadeTime / 255;
    // The division drops the remainder: 1000 / 255 gives 3 ms, and the whole fade then takes about
    // 765 ms. A negative fade time counts as zero.
    const std::uint32_t step = interval > 0 ? static_cast<std::uint32_t>(interval) : 0;
    if (m_fadeTimer)
    {
        // A running timer is reused; only when it cannot be reset is it killed and a new one
        // requested.
        if (g_pTimerManager->ResetTimer(m_fadeTimer, step, true, false, kFadeTimerId))
            return;
        StopFade();
    }
    m_fadeTimer = g_pTimerManager->AddTimer(this, step, true, false, kFadeTimerId);
}

void CDynamicImg::StopFade()
{
    if (m_fadeTimer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_fadeTimer);
    // The handle is forgotten even without a manager, and OnTimer then ignores ticks.
    m_fadeTimer = nullptr;
}

void CDynamicImg::OnTimer(CTimerMessage& message)
{
    // Ticks of other timers, and late ones after the fade was stopped, change nothing.
    if (!m_fadeTimer || message.GetTimer() != m_fadeTimer)
        return;
    if (m_fadingOut)
    {
        // The test keeps the alpha from wrapping below 0. From 255 a full fade takes 255 ticks,
        // and the timer stops on the one that reaches 0.
        if (m_alpha > 0)
            --m_alpha;
        if (m_alpha == 0)
            StopFade();
    }
    else
    {
        if (m_alpha < 255)
            ++m_alpha;
        if (m_alpha == 255)
            StopFade();
    }
}

void CDynamicImg::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    auto* image = static_cast<CResrcStaticImage*>(m_image.Get());
    if (!renderer || !m_loaded || !image)
        return;
    const int filter = renderer->SetTextureFilter(1);
    renderer->SetRenderMode(7);
    renderer->SetColor(0xFFFFFFFFu);
    renderer->SetSourceImage(image);
    // White leaves the picture's colours alone and only the alpha acts: 128 gives 0x80FFFFFF,
    // about half opaque.
    renderer->SetColor(std::uint32_t{m_alpha} << 24 | 0x00FFFFFFu);
    // The box starts at 0, 0 and has the image's size, so the whole picture is drawn unscaled.
    renderer->BlitRect(context->GetOrigin().x, context->GetOrigin().y, m_displayBox.Width(), m_displayBox.Height(),
                       m_displayBox.left, m_displayBox.top,
                       static_cast<std::int32_t>(image->Width()) - m_displayBox.left,
                       static_cast<std::int32_t>(image->Height()) - m_displayBox.top);
    renderer->SetTextureFilter(filter);
}
