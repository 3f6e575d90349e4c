/*
 * Makes moving pictures from painted frames: ASF films through FFmpeg, and small Qvm videos built
 * in memory through NQvmWriter. WriteVideo and WriteFilms differ in the painter and settings they
 * give WriteAsf, which opens the encoders, writes the header, then paints, converts and encodes
 * frame after frame before it drains the encoders and writes the trailer. One SVideoWriter holds
 * the FFmpeg objects of a run, and errors travel as exceptions. QvmVideoFiles touches no disk: it
 * returns a map from relative file name to bytes, which its caller writes.
 */
#include "SampleWorld.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "PortraitVideoTable.h"
#include "QvmWriter.h"
#include "SamplePainting.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace NSampleWorld
{
namespace
{
constexpr int kVideoFramesPerSecond = 25;
// At 25 pictures a second, each picture spans 22050 / 25 = 882 samples of the tone.
constexpr int kToneRate = 22050;
constexpr double kToneHz = 440.0;

// Frees whatever the writer made, however it leaves.
struct SVideoWriter
{
    // The pointers start as null so that the destructor can run after a failure at any step.
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // The streams belong to the format context and are freed with it, so the destructor leaves
    // them alone.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;

    ~SVideoWriter()
    {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format)
        {
            // avio_open opened this file, and avformat_free_context would not close it. It has to
            // happen first, because pb is a field of the context freed next.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

[[noreturn]] void VideoFails(const std::string& what)
{
    throw std::runtime_error("the video cannot be written: " + what);
}

// FFmpeg reports failure as a negative number. Zero and positive results pass:
// avformat_write_header, for one, may return 1 on success.
void Check(int result, const char* what)
{
    if (result < 0)
        VideoFails(what);
}

// Opens an encoder and adds a stream to w.format that carries its parameters. setUp runs between
// allocation and avcodec_open2, because the encoder reads its settings when it opens. The caller
// stores the returned context in w, whose destructor then frees it.
AVCodecContext* OpenEncoder(AVCodecID id, SVideoWriter& w, AVStream*& stream,
                            const std::function<void(AVCodecContext*)>& setUp)
{
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec)
        VideoFails(std::string("no encoder ") + avcodec_get_name(id));
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c)
        VideoFails("out of memory");
    // One thread and the bit-exact flags: two runs write the same bytes.
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // Such a muxer wants the codec's setup data in the file header instead of the packets, and the
    // encoder has to know that before it opens.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    setUp(c);
    if (avcodec_open2(c, codec, nullptr) < 0)
    {
        avcodec_free_context(&c);
        VideoFails(std::string("the encoder ") + avcodec_get_name(id) + " refuses its settings");
    }
    stream = avformat_new_stream(w.format, nullptr);
    if (!stream)
    {
        avcodec_free_context(&c);
        VideoFails("out of memory");
    }
    // Only a wish: the muxer may pick another time base when it writes the header, which is why
    // Encode rescales each packet.
    stream->time_base = c->time_base;
    Check(avcodec_parameters_from_context(stream->codecpar, c), "stream parameters");
    return c;
}

// Sends a frame (null to drain) and writes every packet the encoder has.
void Encode(SVideoWriter& w, AVCodecContext* c, AVStream* stream, AVFrame* frame)
{
    Check(avcodec_send_frame(c, frame), "encoding");
    for (;;)
    {
        const int got = avcodec_receive_packet(c, w.packet);
        // EAGAIN means the encoder wants another frame first, the normal end after a picture or a
        // stretch of sound. EOF is the end after the null frame.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        Check(got, "encoding");
        // The encoder counts in its own ticks, 1/25 s for pictures. If the stream counts
        // milliseconds, picture 5 moves from tick 5 to tick 200.
        av_packet_rescale_ts(w.packet, c->time_base, stream->time_base);
        w.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so w.packet can be
        // reused without an unref.
        Check(av_interleaved_write_frame(w.format, w.packet), "writing a packet");
    }
}
// Frame f of the picture, width × height BGRA words, rows top first.
using FramePainter = std::function<void(int frame, std::vector<std::uint32_t>& picture)>;

// WMV2 at the fixed quantiser (smaller is finer) and, with `tone`, a 440 Hz tone in WMAv2, in an ASF container.
void WriteAsf(const std::filesystem::path& path, int seconds, int width, int height, bool tone, int quantiser,
              const FramePainter& paint)
{
    // YUV420P stores one colour sample for each 2 by 2 pixels, so both sides must be even.
    if (seconds < 1 || width < 16 || height < 16 || width % 2 || height % 2)
        VideoFails("the size or length is outside what the codec takes");
    // This sets the log level of the whole process, not just of this file.
    av_log_set_level(AV_LOG_QUIET);
    SVideoWriter w;
    // The container is named outright because the file name does not tell it: WriteFilms stores
    // ASF under .bik and .cp0.
    Check(avformat_alloc_output_context2(&w.format, nullptr, "asf", nullptr), "no ASF muxer");
    w.format->flags |= AVFMT_FLAG_BITEXACT;
    w.video = OpenEncoder(AV_CODEC_ID_WMV2, w, w.videoStream,
                          [&](AVCodecContext* c)
                          {
                              c->width = width;
                              c->height = height;
                              c->pix_fmt = AV_PIX_FMT_YUV420P;
                              c->time_base = AVRational{1, kVideoFramesPerSecond};
                              c->framerate = AVRational{kVideoFramesPerSecond, 1};
                              c->gop_size = kVideoFramesPerSecond;
                              c->max_b_frames = 0;
                              c->flags |= AV_CODEC_FLAG_QSCALE;
                              // With the flag above the encoder keeps to a quantiser instead of a
                              // bit rate. FFmpeg counts it in lambda units, hence the factor.
                              c->global_quality = FF_QP2LAMBDA * quantiser;
                          });
    if (tone)
        w.audio = OpenEncoder(AV_CODEC_ID_WMAV2, w, w.audioStream,
                              [](AVCodecContext* c)
                              {
                                  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
                                  c->sample_rate = kToneRate;
                                  av_channel_layout_default(&c->ch_layout, 1);
                                  c->bit_rate = 64000;
                                  // One tick per sample, so the pts of a sound frame is the index
                                  // of its first sample.
                                  c->time_base = AVRational{1, kToneRate};
                              });
    // Opened after the encoders, so settings that an encoder refuses throw before the file is
    // touched.
    Check(avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE), "the file cannot be opened");
    Check(avformat_write_header(w.format, nullptr), "writing the header");
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.frame || !w.packet)
        VideoFails("out of memory");

    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    w.scale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!w.scale)
        VideoFails("no colour conversion");
    const int frames = seconds * kVideoFramesPerSecond;
    const int samples = seconds * kToneRate;
    int sampleAt = 0;
    for (int f = 0; f < frames; ++f)
    {
        paint(f, picture);
        // One AVFrame serves pictures and sound in turn. The unref resets its fields and drops its
        // buffer, and an encoder that still needs the old data holds its own reference.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = width;
        w.frame->height = height;
        Check(av_frame_get_buffer(w.frame, 0), "out of memory");
        // A word 0xAARRGGBB lies in little-endian memory as B, G, R, A, the order the scaler was
        // told.
        const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(picture.data())};
        const int strides[1] = {width * 4};
        sws_scale(w.scale, source, strides, 0, height, w.frame->data, w.frame->linesize);
        w.frame->pts = f;
        Encode(w, w.video, w.videoStream, w.frame);
        // The tone keeps up with the pictures, so the muxer interleaves them evenly.
        while (w.audio && sampleAt < samples && sampleAt * kVideoFramesPerSecond < (f + 1) * kToneRate)
        {
            // With 1024 samples a frame, picture 0 asks for 882 samples and one frame is sent;
            // picture 1 asks for 1764, so a second brings the total to 2048.
            const int size = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_FLTP;
            w.frame->sample_rate = kToneRate;
            w.frame->nb_samples = size;
            Check(av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout), "out of memory");
            Check(av_frame_get_buffer(w.frame, 0), "out of memory");
            auto* out = reinterpret_cast<float*>(w.frame->data[0]);
            // Silence fills the last frame. Three seconds are 66150 samples, so at 1024 a frame
            // the 65th holds 614 samples of tone and 410 zeros.
            for (int i = 0; i < size; ++i, ++sampleAt)
                out[i] = sampleAt < samples ? static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979323846 * kToneHz *
                                                                                sampleAt / kToneRate))
                                            : 0.0f;
            // sampleAt has already moved past this frame, so its first sample lies size back.
            w.frame->pts = sampleAt - size;
            Encode(w, w.audio, w.audioStream, w.frame);
        }
    }
    // The encoders may hold frames back, so both are drained before the trailer ends the file.
    Encode(w, w.video, w.videoStream, nullptr);
    if (w.audio)
        Encode(w, w.audio, w.audioStream, nullptr);
    Check(av_write_trailer(w.format), "writing the trailer");
}

struct SFilmLook
{
    const char* name;
    int seconds;
    std::uint32_t skyTop;
    std::uint32_t horizon;
    std::uint32_t sun;
};

// Mixes channel by channel; t runs from 0 (from) to 1 (to), and the top byte is FF whatever the
// inputs hold. Red 0x1E toward 0xF8 at 0.35 gives 30 + 218 * 0.35 = 106.3, so 106.
std::uint32_t Blend(std::uint32_t from, std::uint32_t to, double t)
{
    std::uint32_t mixed = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        mixed |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return mixed;
}

// A sky of the film's colours over a sea whose waves roll, and a sun that rises across it.
void PaintFilmFrame(const SFilmLook& look, int width, int height, int frame, int frames,
                    std::vector<std::uint32_t>& picture)
{
    const int horizon = height * 3 / 5;
    // Runs from 0 on the first frame to 1 on the last; a film of one frame would divide by zero
    // and gets 0.
    const double t = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0.0;
    // At 320 by 180 the horizon is row 108, and the sun's centre moves from (80, 108) to (240,
    // 32.4) with a radius of 15.
    const double sunX = width * (0.25 + 0.5 * t);
    const double sunY = horizon - (horizon * 0.7) * t;
    const double radius = height / 12.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t colour = 0;
            if (y < horizon)
            {
                colour = Blend(look.skyTop, look.horizon, static_cast<double>(y) / horizon);
                const double dx = x - sunX;
                const double dy = y - sunY;
                // Only sky pixels are tested, so the sea hides whatever part of the sun is below
                // the horizon.
                if (dx * dx + dy * dy <= radius * radius)
                    colour = look.sun;
            }
            else
            {
                const double depth = static_cast<double>(y - horizon) / (height - horizon);
                colour = Blend(0xFF1E4E79u, 0xFF0B1F3Au, depth);
                // Crests are dashes 24 pixels long and 4 rows high, one in five along a band. The
                // frame number is added to x, so they slide left by 2 pixels a frame.
                if (((y - horizon) / 4 + (x + frame * 2) / 24) % 5 == 0)
                    colour = Blend(colour, look.horizon, 0.35);
            }
            picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                colour;
        }
}
} // namespace

void WriteVideo(const std::filesystem::path& path, int seconds, int width, int height, bool tone)
{
    // Solid red, green and blue, one second each, then round again; a fixed, fine quantiser keeps the solid
    // colours close to their values.
    const std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    // Frames 0 to 24 are red, 25 to 49 green, 50 to 74 blue, and frame 75 is red again.
    WriteAsf(path, seconds, width, height, tone, 2,
             [&](int frame, std::vector<std::uint32_t>& picture)
             { std::fill(picture.begin(), picture.end(), colours[(frame / kVideoFramesPerSecond) % 3]); });
}

void WriteFilms(const std::filesystem::path& folder)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 180;
    const SFilmLook looks[] = {{"trailer.bik", 3, 0xFF1A2A6Cu, 0xFFF8A65Bu, 0xFFFFE08Au},
                               {"intro.bik", 2, 0xFF2B6CB0u, 0xFFA8D8F0u, 0xFFFFF6C0u},
                               {"sound.cp0", 2, 0xFF2E1A47u, 0xFFC0587Au, 0xFFFF9A5Au}};
    for (const SFilmLook& look : looks)
    {
        const int frames = look.seconds * kVideoFramesPerSecond;
        // The painter holds look and frames by reference, which works because WriteAsf uses it
        // only until it returns.
        WriteAsf(folder / look.name, look.seconds, kWidth, kHeight, true, 6,
                 [&](int frame, std::vector<std::uint32_t>& picture)
                 { PaintFilmFrame(look, kWidth, kHeight, frame, frames, picture); });
    }
}
} // namespace NSampleWorld

namespace NSampleWorld
{
namespace
{
constexpr unsigned kQvmFrames = 6;
constexpr unsigned kQvmSamplesPerBlock = 65;

// Mono IMA ADPCM blocks of a square tone: full steps up and down in turn.
std::vector<std::uint8_t> QvmTone()
{
    // The four header bytes carry the first sample. The other 64 are nibbles, two to a byte, which
    // makes 32 bytes and a block of 36. Four bytes go up and four down, so a cycle lasts 16
    // samples.
    std::vector<std::uint8_t> block = {0x00, 0x00, 0x20, 0x00};
    for (unsigned i = 0; i < (kQvmSamplesPerBlock - 1) / 2; ++i)
        block.push_back((i / 4) % 2 == 0 ? 0x77 : 0xFF);
    return block;
}

std::string QvmVideo(std::uint32_t size, const NQvmWriter::CBytes& picture)
{
    NQvmWriter::SVideo video;
    video.width = size;
    video.height = size;
    // Every frame gets the same picture and the same sound block.
    video.frames.assign(kQvmFrames, {picture, QvmTone()});
    video.soundWord = NQvmWriter::ImaSoundWord(kQvmSamplesPerBlock, false);
    const std::vector<std::uint8_t> bytes = NQvmWriter::Write(video);
    return std::string(bytes.begin(), bytes.end());
}

std::string QvmFile(std::uint32_t rgb)
{
    return QvmVideo(32, NQvmWriter::SolidJpeg(32, 32, rgb));
}

// A portrait's face over the ground of its video's colour.
std::string QvmPortrait(std::int32_t portrait, std::uint32_t rgb)
{
    constexpr std::int32_t kSize = 64;
    const CPainting face = PaintFace(portrait, kSize, 0xFF000000u | rgb);
    // The mask drops the painting's top byte, so the writer receives plain 24-bit colour.
    return QvmVideo(
        kSize,
        NQvmWriter::Jpeg(kSize, kSize,
                         [&face](unsigned x, unsigned y)
                         { return face.At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) & 0xFFFFFFu; }));
}
} // namespace

std::map<std::string, std::string> QvmVideoFiles()
{
    std::map<std::string, std::string> files;
    // The start and loop videos of a pair show the same face; only the function that gives the
    // ground colour differs.
    for (std::int32_t pair = 0; pair < PortraitVideoTable::PairCount; ++pair)
    {
        files[PortraitVideoTable::StartVideo(pair)] = QvmPortrait(pair, PortraitStartColour(pair));
        files[PortraitVideoTable::LoopVideo(pair)] = QvmPortrait(pair, PortraitLoopColour(pair));
    }
    files["video/Aufstieg/Matrose.qvm"] = QvmFile(kRankUpVideoColour);
    files["video/Ereignisse/Hochzeit.qvm"] = QvmFile(kWeddingVideoColour);
    return files;
}
} // namespace NSampleWorld
