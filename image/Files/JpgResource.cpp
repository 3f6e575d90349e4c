/*
 * Holds a JPEG file as an image, decoding it on request and encoding other pictures into it. The
 * From functions lead to TakeFile, whose check reads the picture's size from the stream's
 * parameters. The decoded pixels are not kept, so each conversion decodes the file again.
 */
#include "JpgResource.h"

#include "Bgr24Image.h"
#include "Bgra32Image.h"
#include "ImageException.h"
#include "JpegImages.h"

using namespace NVyr;

VYR_DEFINE_POOL(CJpgResource)

CJpgResource::CJpgResource() : CFileResource(0, 0, kTagJpgResource) {}

CJpgResource* CJpgResource::FromFile(const char* name)
{
    auto bytes = CRef<CBuffer>::Adopt(ReadWholeFile(name));
    return FromBuffer(bytes.Get());
}

CJpgResource* CJpgResource::FromMemory(const void* data, std::uint32_t size)
{
    if (data == nullptr)
        ThrowImageError(kErrorNullPointer);
    auto bytes = CRef<CBuffer>::Adopt(new CStaticBuffer(data, size));
    return FromBuffer(bytes.Get());
}

CJpgResource* CJpgResource::FromBuffer(CBuffer* bytes)
{
    CRef<CJpgResource> resource(new CJpgResource());
    resource->TakeFile(bytes);
    return resource.Detach();
}

CJpgResource* CJpgResource::FromImage(CImageBase* source, std::uint32_t quality)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    // A source that is already a JPEG file shares its bytes and the quality is ignored, which
    // avoids a second lossy encoding.
    if (SameTag(source->Tag(), kTagJpgResource))
    {
        CBuffer* file = static_cast<CJpgResource*>(source)->FileData();
        if (file == nullptr)
            ThrowImageError(kErrorNullPointer);
        return FromBuffer(file);
    }
    const auto coded = CRef<CJpg24Image>::Adopt(CJpg24Image::ConvertFrom(source, quality));
    // The pixels of a coded image are its JPEG stream, so they can serve as the file directly.
    return FromBuffer(coded->Pixels());
}

CJpgResource* CJpgResource::FromImageLike(CImageBase* source, CImageBase* templateImage)
{
    std::uint32_t quality = CJpegImage::kDefaultQuality;
    if (templateImage != nullptr)
    {
        const char* tag = templateImage->Tag();
        // The tag proves the cast. Other templates, a JPEG file resource among them, leave the
        // default quality.
        if (SameTag(tag, kTagJpg24) || SameTag(tag, kTagJpg32) || SameTag(tag, kTagJpg24A1))
            quality = static_cast<CJpegImage*>(templateImage)->Quality();
    }
    return FromImage(source, quality);
}

CImageBase* CJpgResource::CreateEmpty()
{
    return CRef<CJpgResource>(new CJpgResource()).Detach();
}

CImageBase* CJpgResource::CreateFromSource(CImageBase* source, CImageBase* templateImage)
{
    return FromImageLike(source, templateImage);
}

void CJpgResource::CheckFile(const CBuffer& bytes, std::uint32_t& width, std::uint32_t& height) const
{
    const NJpeg::SParameters p = NJpeg::ReadParameters(bytes.Data(), bytes.Size());
    width = p.width;
    height = p.height;
}

void CJpgResource::Assign(CImageBase* source)
{
    if (source == this)
        return;
    CheckSameSize(source, Width(), Height());
    // The new file is made in a separate resource first, so if encoding fails this one keeps its
    // old picture.
    const auto coded = CRef<CJpgResource>::Adopt(FromImage(source, CJpegImage::kDefaultQuality));
    TakeFile(coded->FileData());
}

void CJpgResource::WriteToBgra32(CBgra32Image* target)
{
    CheckSameSize(target, Width(), Height());
    CJpg24Image::DecodeStream(RequireFile(), *target);
}

CBgr24Image* CJpgResource::ConvertToBgr24() const
{
    // The new image is held by a reference while it is filled, so a failed decode releases it.
    auto image = CRef<CBgr24Image>::Adopt(CBgr24Image::Create(Width(), Height()));
    WriteToBgr24(image.Get());
    return image.Detach();
}

void CJpgResource::WriteToBgr24(CBgr24Image* target) const
{
    // The decoder writes into the target's rows, so the sizes must agree before it starts.
    CheckSameSize(target, Width(), Height());
    CJpg24Image::DecodeStream(RequireFile(), *target);
}
