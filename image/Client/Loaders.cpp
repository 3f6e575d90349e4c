/*
 * Loads images, mipmap containers and tiled images by trying readers in turn. Each reader asks the
 * source for a counted buffer, hands it to a format class and drops its own reference. Guarded
 * turns a failed attempt into null so the next reader can run, while the last attempt of a chain
 * is left unguarded so that its error reaches the caller. The mipmap and tiled loaders first look
 * for a resource container whatever the name says, then build from a plain image.
 */
#include "Loaders.h"

#include "BmpResource.h"
#include "Buffer.h"
#include "ImageBase.h"
#include "ImageException.h"
#include "JpgResource.h"
#include "LegacyConverter.h"
#include "MipMapContainer.h"
#include "TgaResource.h"
#include "TiledImage.h"
#include "VyrResource.h"
#include "platform/win32/Messages.h"

#include <cctype>
#include <cstring>

namespace NVyr
{
namespace
{
struct SCatchTexts
{
    const char* message;
    const char* caption;
};

constexpr SCatchTexts kContainerTexts{"Uncaught Exception in LoadImage_Vyr", "VyrClientLoadImage"};
constexpr SCatchTexts kUnknownTypeTexts{"Uncaught Exception in LoadImage_UnknownType", "VyrClientLoadImage"};
constexpr SCatchTexts kMipMapTexts{"Uncaught Exception in LoadMipMap", "VyrClientLoadLoadMipMapContainer"};
constexpr SCatchTexts kTiledTexts{"Uncaught Exception in LoadTiledImage", "VyrClientLoadTiledImage"};

// Runs a try; a library error is told on the debugger output, anything else in a box. Null when it failed.
template <class TResult, class FTry> TResult* Guarded(const SCatchTexts& texts, FTry&& attempt)
{
    // Library errors are thrown as counted pointers, so the handler must release the one it
    // catches. An attempt that returns null without throwing looks the same to the caller as a
    // failed one.
    try
    {
        return attempt();
    }
    catch (IVyrException* e)
    {
        OutputDebugStringA(e->Text());
        e->Release();
    }
    catch (...)
    {
        MessageBoxA(nullptr, texts.message, texts.caption, MB_OK);
    }
    return nullptr;
}

CImageBase* BmpReader(const SLoadSource& source)
{
    auto bytes = CRef<CBuffer>::Adopt(source.Bytes());
    return CBmpResource::FromBuffer(bytes.Get());
}

CImageBase* TgaReader(const SLoadSource& source)
{
    auto bytes = CRef<CBuffer>::Adopt(source.Bytes());
    return CTgaResource::FromBuffer(bytes.Get());
}

CImageBase* JpgReader(const SLoadSource& source)
{
    auto bytes = CRef<CBuffer>::Adopt(source.Bytes());
    return CJpgResource::FromBuffer(bytes.Get());
}

CVyrResource* ReadResource(const SLoadSource& source)
{
    auto bytes = CRef<CBuffer>::Adopt(source.Bytes());
    return CVyrResource::Read(bytes.Get());
}

// The resource is released on return, so the image has to carry a reference of its own.
CImageBase* ResourceImage(const SLoadSource& source)
{
    auto resource = CRef<CVyrResource>::Adopt(ReadResource(source));
    return resource->Image();
}

// A resource container, else the older library's image. Without the older library the unknown-type
// reader goes on to the other readers instead of taking its placeholder.
CImageBase* ContainerReader(const SLoadSource& source, bool placeholderEnds)
{
    if (CImageBase* image = Guarded<CImageBase>(kContainerTexts, [&] { return ResourceImage(source); }))
        return image;
    if (!LegacyLibraryPresent() && !placeholderEnds)
        return nullptr;
    // Stands outside the guard: for a ".vyr" name its error goes to the caller, while
    // UnknownTypeReader catches it with its own guard and moves on.
    return LegacyLoad(source);
}

// Tries container, BMP, JPEG and then TGA. Each attempt calls Bytes again, so a source that has
// only a name is read from disk anew each time. TGA is the last resort, and its error is the one
// the caller sees.
CImageBase* UnknownTypeReader(const SLoadSource& source)
{
    if (CImageBase* image = Guarded<CImageBase>(kUnknownTypeTexts, [&] { return ContainerReader(source, false); }))
        return image;
    if (CImageBase* image = Guarded<CImageBase>(kUnknownTypeTexts, [&] { return BmpReader(source); }))
        return image;
    if (CImageBase* image = Guarded<CImageBase>(kUnknownTypeTexts, [&] { return JpgReader(source); }))
        return image;
    return TgaReader(source);
}

// Compares the last three characters without regard to case; extension must be three lower-case
// letters. For "A.BMP", length 5, it reads positions 2 to 4. The name must have at least three
// characters, or the index would wrap below zero; LoadImage checks this first. The dot is not
// tested.
bool EndsWith(const char* name, const char* extension)
{
    const std::size_t length = std::strlen(name);
    // The cast keeps characters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (std::size_t i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(name[length - 3 + i])) != extension[i])
            return false;
    return true;
}
} // namespace

// A buffer wins over memory, and memory over the file. Each branch gives the caller a reference to
// adopt; for the shared buffer, a temporary copy of the reference adds one and Detach passes it
// on.
CBuffer* SLoadSource::Bytes() const
{
    if (buffer)
        return CRef<CBuffer>(buffer).Detach();
    if (data != nullptr)
        return new CStaticBuffer(data, size);
    return ReadWholeFile(name);
}

// A recognised extension other than "vyr" commits to its one reader: a JPEG named ".bmp" is not
// retried as JPEG, and the BMP reader's error goes to the caller.
CImageBase* LoadImage(const SLoadSource& source)
{
    // Only the last three characters count: ".jpeg" is of unknown type.
    const char* name = source.name;
    // Also keeps EndsWith within the string. A bare "bmp" has three characters and so counts as
    // unknown.
    if (name == nullptr || std::strlen(name) < 4)
        return UnknownTypeReader(source);
    if (EndsWith(name, "vyr"))
        return ContainerReader(source, true);
    if (EndsWith(name, "bmp"))
        return BmpReader(source);
    if (EndsWith(name, "tga"))
        return TgaReader(source);
    if (EndsWith(name, "jpg"))
        return JpgReader(source);
    return UnknownTypeReader(source);
}

// A container in the file is asked for its mipmaps first. If that fails, the source is read again
// as an ordinary image and the levels are built from it; errors of this second path are not caught
// here.
CMipMapContainer* LoadMipMap(const SMipMapParams& params, const SLoadSource& source)
{
    if (CMipMapContainer* container = Guarded<CMipMapContainer>(kMipMapTexts,
                                                                [&]
                                                                {
                                                                    auto resource =
                                                                        CRef<CVyrResource>::Adopt(ReadResource(source));
                                                                    return resource->MipMap(params);
                                                                }))
        return container;
    auto image = CRef<CImageBase>::Adopt(LoadImage(source));
    return CMipMapContainer::Build(params, image.Get());
}

CTiledImage* LoadTiledImage(const STileParams& params, const SLoadSource& source)
{
    if (CTiledImage* tiled = Guarded<CTiledImage>(kTiledTexts,
                                                  [&]
                                                  {
                                                      auto resource = CRef<CVyrResource>::Adopt(ReadResource(source));
                                                      return resource->Tiled(params);
                                                  }))
        return tiled;
    // Holds the loaded image only for the duration of the build; the reference is dropped on
    // return or when the build throws.
    auto image = CRef<CImageBase>::Adopt(LoadImage(source));
    return BuildTiledImage(params, image.Get());
}

CTiledImage* BuildTiledImage(const STileParams& params, CImageBase* image)
{
    return CTiledImage::Build(params, image);
}
} // namespace NVyr
