/*
 * Builds a video file in memory as little-endian words followed by frame data: a header of eight
 * words, a table of position and size pairs, then each frame's picture with its sound right behind
 * it. The pictures can come from Jpeg, which compresses pixels from a callback through libjpeg
 * into a memory buffer. SolidVideo joins the two by compressing one picture and repeating it.
 */
#include "QvmWriter.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>

namespace NQvmWriter
{
namespace
{
// Shifting puts the lowest byte first whatever the byte order of the host.
void PutWord(CBytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
} // namespace

CBytes Write(const SVideo& video)
{
    const auto n = static_cast<std::uint32_t>(video.frames.size());
    CBytes out;
    PutWord(out, 0x314D5651);
    PutWord(out, video.width);
    PutWord(out, video.height);
    PutWord(out, video.framesPerSecond);
    PutWord(out, n);
    PutWord(out, 0);
    PutWord(out, video.soundWord);
    PutWord(out, 0);
    // The first frame starts after 32 header bytes and n + 1 table entries of 8 bytes: two frames
    // give 32 + 24 = 56.
    std::uint32_t position = 8 * n + 40;
    for (const SFrame& frame : video.frames)
    {
        PutWord(out, position);
        // The size covers the picture alone while the position moves past the sound too. The
        // sound's length is thus the gap to the next position less the picture's size.
        PutWord(out, static_cast<std::uint32_t>(frame.picture.size()));
        position += static_cast<std::uint32_t>(frame.picture.size() + frame.sound.size());
    }
    // The closing entry gives the last frame its end: one frame with 100 bytes of picture and 20
    // of sound starts at 48 and ends at 168.
    PutWord(out, position);
    PutWord(out, 0);
    for (const SFrame& frame : video.frames)
    {
        out.insert(out.end(), frame.picture.begin(), frame.picture.end());
        out.insert(out.end(), frame.sound.begin(), frame.sound.end());
    }
    return out;
}

CBytes Jpeg(unsigned width, unsigned height, const std::function<std::uint32_t(unsigned, unsigned)>& rgb, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the compressor is created, as creation can already
    // report errors.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates and grows the memory itself; pointer and size are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above and include a quality, so the caller's
    // quality has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(width * 3);
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            const std::uint32_t c = rgb(x, y);
            row[3 * x] = static_cast<JSAMPLE>(c >> 16);
            row[3 * x + 1] = static_cast<JSAMPLE>(c >> 8);
            row[3 * x + 2] = static_cast<JSAMPLE>(c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Copied out first, because destroying the compressor doesn't release the output buffer and it
    // is freed by hand below.
    CBytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

CBytes SolidJpeg(unsigned width, unsigned height, std::uint32_t rgb)
{
    return Jpeg(width, height, [rgb](unsigned, unsigned) { return rgb; });
}

SVideo SolidVideo(unsigned frames, std::uint32_t rgb, std::uint32_t framesPerSecond)
{
    SVideo video;
    video.framesPerSecond = framesPerSecond;
    const CBytes picture = SolidJpeg(video.width, video.height, rgb);
    video.frames.assign(frames, SFrame{picture, {}});
    return video;
}

std::uint32_t ImaSoundWord(unsigned samplesPerBlock, bool stereo)
{
    // The low half holds the sample count less one: 505 stereo samples give 0x1F8 there and
    // 0x400101F8 in all.
    return 1u << 16 | (stereo ? 0x40000000u : 0u) | ((samplesPerBlock - 1) & 0xFFFF);
}
} // namespace NQvmWriter
