#include "JpegCodec.h"

#include "Buffer.h"
#include "ImageException.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

using namespace NVyr;

namespace NJpeg
{
namespace
{
// libjpeg's own handler ends the process; this one jumps back to the call, which turns it into an error code.
struct SErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr codec)
{
    std::longjmp(reinterpret_cast<SErrors*>(codec->err)->jump, 1);
}

void Silent(j_common_ptr) {}

void Install(SErrors& errors, jpeg_common_struct& codec)
{
    codec.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpBack;
    errors.manager.output_message = Silent;
}

// Colour and alpha streams hold Y, Cb, Cr and alpha, taken from the pixel's bytes as red, green, blue and
// alpha in that order, so a decoded pixel has its bytes back in the order they were coded.
std::uint8_t Clamp(float v)
{
    return std::uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

void ToYcc(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width)
{
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4)
    {
        const float r = in[0], g = in[1], b = in[2];
        out[0] = Clamp(0.299f * r + 0.587f * g + 0.114f * b);
        out[1] = Clamp(-0.168736f * r - 0.331264f * g + 0.5f * b + 128.0f);
        out[2] = Clamp(0.5f * r - 0.418688f * g - 0.081312f * b + 128.0f);
        out[3] = in[3];
    }
}

void FromYcc(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width)
{
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4)
    {
        const float y = in[0], cb = float(in[1]) - 128.0f, cr = float(in[2]) - 128.0f;
        out[0] = Clamp(y + 1.402f * cr);
        out[1] = Clamp(y - 0.344136f * cb - 0.714136f * cr);
        out[2] = Clamp(y + 1.772f * cb);
        out[3] = in[3];
    }
}

// The work of Decode, straight into the rows; false when libjpeg reported an error. Nothing with a destructor
// lives here, as the error handler jumps out of libjpeg's frames and over this one's.
bool RunDecode(jpeg_decompress_struct& codec, SErrors& errors, const std::uint8_t* stream, std::uint32_t size,
               ELayout layout, std::uint8_t* rows, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
               bool& sizeDiffers)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&codec);
    jpeg_mem_src(&codec, stream, size);
    jpeg_read_header(&codec, TRUE);
    if (codec.image_width != width || codec.image_height != height)
    {
        sizeDiffers = true;
        return false;
    }
    if (layout == ELayout::Raw4)
    {
        if (codec.num_components != 4)
            return false;
        codec.jpeg_color_space = JCS_UNKNOWN;
        codec.out_color_space = JCS_UNKNOWN;
    }
    else
        codec.out_color_space = layout == ELayout::Bgr ? JCS_EXT_BGR : JCS_EXT_BGRA;
    jpeg_start_decompress(&codec);
    while (codec.output_scanline < codec.output_height)
    {
        JSAMPROW row = rows + std::size_t(codec.output_scanline) * pitch;
        jpeg_read_scanlines(&codec, &row, 1);
        // The row holds the four coded components; they turn into colour and alpha in place.
        if (layout == ELayout::Raw4)
            FromYcc(row, row, width);
    }
    jpeg_finish_decompress(&codec);
    return true;
}

bool RunEncode(jpeg_compress_struct& codec, SErrors& errors, const std::uint8_t* rows, std::uint32_t pitch,
               std::uint32_t width, std::uint32_t height, ELayout layout, int quality, unsigned char** out,
               unsigned long* outSize, std::uint8_t* ycc)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&codec);
    jpeg_mem_dest(&codec, out, outSize);
    codec.image_width = width;
    codec.image_height = height;
    if (layout == ELayout::Raw4)
    {
        codec.input_components = 4;
        codec.in_color_space = JCS_UNKNOWN;
        jpeg_set_defaults(&codec);
        jpeg_set_colorspace(&codec, JCS_UNKNOWN);
        // 4:1:1:4: luma and alpha at full resolution, one chroma sample for every 2 × 2 of them.
        const int factors[4] = {2, 1, 1, 2};
        for (int c = 0; c < 4; ++c)
            codec.comp_info[c].h_samp_factor = codec.comp_info[c].v_samp_factor = factors[c];
    }
    else
    {
        codec.input_components = 3;
        codec.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&codec);
        jpeg_set_colorspace(&codec, JCS_YCbCr);
        // 4:1:1 in libjpeg's terms is a sampling factor: 2 × 2 luma samples for each chroma sample.
        codec.comp_info[0].h_samp_factor = codec.comp_info[0].v_samp_factor = 2;
        codec.comp_info[1].h_samp_factor = codec.comp_info[1].v_samp_factor = 1;
        codec.comp_info[2].h_samp_factor = codec.comp_info[2].v_samp_factor = 1;
    }
    jpeg_set_quality(&codec, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&codec, TRUE);
    while (codec.next_scanline < codec.image_height)
    {
        const std::uint8_t* in = rows + std::size_t(codec.next_scanline) * pitch;
        if (layout == ELayout::Raw4)
        {
            ToYcc(in, ycc, width);
            in = ycc;
        }
        JSAMPROW row = const_cast<JSAMPROW>(in);
        jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
    return true;
}
} // namespace

SParameters ReadParameters(const std::uint8_t* stream, std::uint32_t size)
{
    if (stream == nullptr || size == 0)
        ThrowImageError(kErrorFileFormat);
    jpeg_decompress_struct codec{};
    SErrors errors{};
    Install(errors, *reinterpret_cast<jpeg_common_struct*>(&codec));
    SParameters parameters{};
    bool read = false, huffman = true;
    std::uint64_t blocks = 0;
    if (!setjmp(errors.jump))
    {
        jpeg_create_decompress(&codec);
        jpeg_mem_src(&codec, stream, size);
        jpeg_read_header(&codec, TRUE);
        parameters = {codec.image_width, codec.image_height, codec.num_components};
        for (int c = 0; c < codec.num_components; ++c)
            blocks += std::uint64_t(codec.comp_info[c].width_in_blocks) * codec.comp_info[c].height_in_blocks;
        huffman = !codec.arith_code;
        read = true;
    }
    jpeg_destroy_decompress(&codec);
    // The decoder fills in what the data lacks, so a damaged header's size would be decoded in full. A Huffman
    // code is at least a bit, and every block of every component has its own: the bytes bound the blocks.
    if (!read || std::uint64_t(parameters.width) * parameters.height > kMostPixels || (huffman && blocks > 8ull * size))
        ThrowImageError(kErrorFileFormat);
    return parameters;
}

void Decode(const std::uint8_t* stream, std::uint32_t size, ELayout layout, std::uint8_t* rows, std::uint32_t pitch,
            std::uint32_t width, std::uint32_t height)
{
    if (stream == nullptr || size == 0 || (rows == nullptr && width != 0 && height != 0))
        ThrowImageError(kErrorJpegData);
    if (pitch < std::uint64_t(width) * (layout == ELayout::Bgr ? 3 : 4))
        ThrowImageError(kErrorInvalidParams);
    jpeg_decompress_struct codec{};
    SErrors errors{};
    Install(errors, *reinterpret_cast<jpeg_common_struct*>(&codec));
    bool sizeDiffers = false;
    const bool done = RunDecode(codec, errors, stream, size, layout, rows, pitch, width, height, sizeDiffers);
    jpeg_destroy_decompress(&codec);
    if (sizeDiffers)
        ThrowImageError(kErrorIncompatible);
    if (!done)
        ThrowImageError(kErrorJpegData);
}

CBuffer* Encode(const std::uint8_t* rows, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                ELayout layout, int quality)
{
    if (width == 0 || height == 0 || rows == nullptr || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        ThrowImageError(kErrorJpegData);
    std::vector<std::uint8_t> ycc(std::size_t(width) * 4);
    jpeg_compress_struct codec{};
    SErrors errors{};
    Install(errors, *reinterpret_cast<jpeg_common_struct*>(&codec));
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool done = RunEncode(codec, errors, rows, pitch, width, height, layout, quality, &out, &outSize, ycc.data());
    jpeg_destroy_compress(&codec);
    if (!done || out == nullptr || outSize > UINT32_MAX)
    {
        std::free(out);
        ThrowImageError(kErrorJpegData);
    }
    CBuffer* buffer = nullptr;
    try
    {
        buffer = new CDynamicBuffer(out, static_cast<std::uint32_t>(outSize));
    }
    catch (...)
    {
        std::free(out);
        throw;
    }
    std::free(out);
    return buffer;
}
} // namespace NJpeg
