/*
 * Turns a file or memory block that only the older library can decode into an image owned by this
 * library. Bind loads that library and its five entry points once, under a mutex, into a static
 * that lives until the process ends. LegacyLoad then initialises a record, lets the older library
 * decode into it, has Converted copy the pixels out, and frees the record. That order matters: the
 * record's pixels and palette may be used only between the decode and the free, so nothing
 * returned may point into them.
 */
#include "LegacyConverter.h"

#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra32Image.h"
#include "Bgra4444Image.h"
#include "BgraPalette.h"
#include "DxtImage.h"
#include "ImageException.h"
#include "LegacyRecord.h"
#include "Loaders.h"
#include "Modules.h"
#include "Pal8Image.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

using namespace NVyrLegacy;

namespace NVyr
{
namespace
{
struct SLegacy
{
    // Can be set while loaded is still false: a module that lacks an entry point stays loaded, and
    // the next Bind only repeats the lookups.
    HMODULE module = nullptr;
    bool loaded = false;
    FInit init = nullptr;
    FFree free = nullptr;
    FConvertRaw convertRaw = nullptr;
    FConvertMemFile convertMemFile = nullptr;
    FConvertFile convertFile = nullptr;

    // Unloads the module when statics are destroyed; the function pointers are dead from then on.
    ~SLegacy()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
};

SLegacy s_legacy;
// Guards the binding of s_legacy. The pointers are called without it, which works because Bind
// never writes them again once loaded is true.
std::mutex s_binding;

// The folder of this library's own file, with its last '/'.
std::string OwnFolder()
{
    // The address of a function in this library makes dladdr report the file that contains it,
    // rather than the main program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LegacyLibraryPresent), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    // Keeps the slash, so "/opt/app/libx.so" gives "/opt/app/" and a file name can be appended
    // directly. A path without a slash gives an empty string, which Bind rejects.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Loads the older library by its full path in this library's folder, so neither the search path nor the
// current directory (which other threads use) takes part.
bool Bind()
{
    const std::lock_guard<std::mutex> lock(s_binding);
    if (s_legacy.loaded)
        return true;
    if (s_legacy.module == nullptr)
    {
        const std::string folder = OwnFolder();
        // A relative folder would be resolved against the current directory, so only an absolute
        // one is accepted.
        if (folder.empty() || folder.front() != '/')
            return false;
        s_legacy.module = LoadLibraryA((folder + "vyr.dll").c_str());
        if (s_legacy.module == nullptr)
            return false;
    }
    s_legacy.init = reinterpret_cast<FInit>(GetProcAddress(s_legacy.module, kInit));
    s_legacy.free = reinterpret_cast<FFree>(GetProcAddress(s_legacy.module, kFree));
    s_legacy.convertRaw = reinterpret_cast<FConvertRaw>(GetProcAddress(s_legacy.module, kConvertRaw));
    s_legacy.convertMemFile = reinterpret_cast<FConvertMemFile>(GetProcAddress(s_legacy.module, kConvertMemFile));
    s_legacy.convertFile = reinterpret_cast<FConvertFile>(GetProcAddress(s_legacy.module, kConvertFile));
    // All five entry points are needed; with one absent, Bind reports failure and callers take the
    // path for an absent library.
    s_legacy.loaded =
        s_legacy.init && s_legacy.free && s_legacy.convertRaw && s_legacy.convertMemFile && s_legacy.convertFile;
    return s_legacy.loaded;
}

// Byte size of the record's pixels, pitch times height. The product is formed in 64 bits: pitch
// 4096 with height 1048576 gives 4294967296, one more than 32 bits hold, and is refused instead of
// wrapping to 0. A negative pitch is refused too.
std::uint32_t RecordSize(const VYR_IMAGE& record)
{
    const std::uint64_t size = std::uint64_t(std::uint32_t(record.pitch)) * record.height;
    if (record.pitch < 0 || size > UINT32_MAX)
        ThrowImageError(kErrorFileFormat);
    return static_cast<std::uint32_t>(size);
}

// The record's memory seen through an image, copied into a new one that owns its pixels.
template <class T, class FMake> CImageBase* CopyOf(T* view, FMake&& makeFresh)
{
    // The view is adopted before the new image is made, so it is released even if makeFresh or
    // Assign throws.
    const auto viewRef = CRef<T>::Adopt(view);
    auto freshRef = CRef<T>::Adopt(makeFresh());
    freshRef->Assign(viewRef.Get());
    return freshRef.Detach();
}

// Copies the decoded pixels into a new counted image, chosen by the record's format number. Known
// formats are wrapped in place and copied by CopyOf; other formats are left to the older library's
// own conversion. Returns null only when that conversion fails, which LegacyLoad turns into an
// error.
CImageBase* Converted(VYR_IMAGE& record)
{
    const std::uint32_t w = record.width, h = record.height;
    const auto pitch = static_cast<std::uint32_t>(record.pitch);
    void* m = record.pixels;
    switch (record.format)
    {
    case 1:
    {
        if (record.palette == nullptr)
            ThrowImageError(kErrorFileFormat);
        // The new image shares this palette's entries, so the palette itself need not outlive the call.
        CBgraPalette palette(record.palette, 256, 1);
        return CopyOf(CPal8Image::CreateOverMemory(w, h, pitch, 0, m, RecordSize(record), &palette),
                      [&] { return CPal8Image::Create(w, h, &palette); });
    }
    case 3:
        return CopyOf(CBgra32Image::CreateOverMemory(w, h, pitch, 0, m, RecordSize(record)),
                      [&] { return CBgra32Image::Create(w, h); });
    case 7:
        return CopyOf(CBgr565Image::CreateOverMemory(w, h, pitch, 0, m, RecordSize(record)),
                      [&] { return CBgr565Image::Create(w, h); });
    case 8:
    case 10:
        return CopyOf(CBgra1555Image::CreateOverMemory(w, h, pitch, 0, m, RecordSize(record)),
                      [&] { return CBgra1555Image::Create(w, h); });
    case 9:
        return CopyOf(CBgra4444Image::CreateOverMemory(w, h, pitch, 0, m, RecordSize(record)),
                      [&] { return CBgra4444Image::Create(w, h); });
    case 13:
        // The DXT sizes come from the format and dimensions; the record's pitch plays no part
        // here.
        return CopyOf(CDxt1Image::CreateOverMemory(w, h, m, DxtDataSize(1, w, h)),
                      [&] { return CDxt1Image::Create(w, h); });
    case 15:
        return CopyOf(CDxt3Image::CreateOverMemory(w, h, m, DxtDataSize(3, w, h)),
                      [&] { return CDxt3Image::Create(w, h); });
    case 17:
        return CopyOf(CDxt5Image::CreateOverMemory(w, h, m, DxtDataSize(5, w, h)),
                      [&] { return CDxt5Image::Create(w, h); });
    default:
    {
        // An unlisted format is written by the older library straight into a new 32-bit image, so
        // the destination fields must describe that image's memory and pitch before the call. If
        // the call fails, the reference drops the image.
        auto image = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(w, h));
        record.destination = image->WritableData();
        record.destinationWidth = w;
        record.destinationHeight = h;
        record.destination60 = 4;
        record.destination64 = 4;
        record.destinationPitch = static_cast<std::int32_t>(image->Pitch());
        if (!s_legacy.convertRaw(&record))
            return nullptr;
        return image.Detach();
    }
    }
}
} // namespace

bool LegacyLibraryPresent()
{
    return Bind();
}

CImageBase* LegacyLoad(const SLoadSource& source)
{
    if (!Bind())
    {
        auto image = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(64, 64));
        image->Clear();
        return image.Detach();
    }
    // Room beyond the fields this library knows, for whatever else the older one keeps in its record.
    struct SStorage
    {
        VYR_IMAGE record;
        std::uint8_t spare[256];
    } storage{};
    VYR_IMAGE& record = storage.record;
    // Must precede the decode. From here on, each way out of the function passes through exactly
    // one call of free.
    s_legacy.init(&record);
    CRef<CImageBase> image;
    try
    {
        int decoded = 0;
        // The same test order as in SLoadSource::Bytes, so Bytes does not read the file here; with
        // a name alone, the older library opens the file itself.
        if (source.data != nullptr || source.buffer)
        {
            auto bytes = CRef<CBuffer>::Adopt(source.Bytes());
            // The older function takes a signed 32-bit length, so a larger size would arrive
            // negative.
            if (bytes->Size() > std::uint32_t(INT32_MAX))
                ThrowImageError(kErrorFileFormat);
            decoded = s_legacy.convertMemFile(&record, source.name, const_cast<std::uint8_t*>(bytes->Data()),
                                              std::int32_t(bytes->Size()));
            // Runs while bytes is still held, so the input outlives the copying of the pixels.
            if (decoded)
                image = CRef<CImageBase>::Adopt(Converted(record));
        }
        else
        {
            decoded = s_legacy.convertFile(&record, source.name);
            if (decoded)
                image = CRef<CImageBase>::Adopt(Converted(record));
        }
    }
    catch (...)
    {
        s_legacy.free(&record);
        throw;
    }
    // Reached only without an exception. The check for a missing image comes after it and outside
    // the try, so the record is not freed a second time when that check throws.
    s_legacy.free(&record);
    if (!image)
        ThrowImageError(kErrorFileFormat);
    return image.Detach();
}

} // namespace NVyr
