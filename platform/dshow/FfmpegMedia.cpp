/*
 * Reads media files held in memory through FFmpeg. CFfmpegInput feeds the bytes to a demuxer
 * through its own read and seek callbacks, picks the streams and opens a decoder for one of them.
 * DecodeAudioAsWav runs such an input to its end at once and returns a WAV image. CVideoDecoder
 * gives another input to a thread, which fills a queue of frames a little ahead of the playing
 * position. Callers and that thread share the queue, the position and the pending seek under
 * m_lock, while the demuxer and decoder belong to the thread alone once it runs.
 */
#include "FfmpegMedia.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace NDShow
{
namespace
{
constexpr int kIoBufferSize = 32768;
// A picture larger than any display the game runs on is refused rather than decoded.
constexpr int kLargestPicture = 4096;
// How far ahead of the position the video is decoded.
constexpr double kDecodeAhead = 0.5;
// Decoded sound is held whole: at most an hour of it.
constexpr std::int64_t kMostAudioSeconds = 3600;

void QuietFfmpeg()
{
    // The static initialiser runs once per process, even when several threads open inputs
    // together.
    static const bool quiet = []
    {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

// Writes the low `bytes` bytes of the value, lowest first, as WAV wants: 44100 (0xAC44) in four
// bytes becomes 44 AC 00 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}
} // namespace

int CFfmpegInput::ReadPacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    const std::int64_t total = static_cast<std::int64_t>(self->m_bytes->size());
    const std::int64_t left = total - self->m_offset;
    // The end must be told as AVERROR_EOF; FFmpeg does not take a read of zero bytes as the end.
    if (left <= 0)
        return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buffer, self->m_bytes->data() + self->m_offset, static_cast<std::size_t>(n));
    self->m_offset += n;
    return n;
}

std::int64_t CFfmpegInput::SeekBytes(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<CFfmpegInput*>(opaque);
    const std::int64_t total = static_cast<std::int64_t>(self->m_bytes->size());
    // FFmpeg asks for the size through the seek callback; the read offset must not move for it.
    if (whence & AVSEEK_SIZE)
        return total;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = self->m_offset;
        break;
    case SEEK_END:
        base = total;
        break;
    default:
        return -1;
    }
    const std::int64_t to = base + offset;
    // Landing exactly on the end is allowed, and the next read then reports the end of file. A
    // refused seek leaves the offset as it was.
    if (to < 0 || to > total)
        return -1;
    self->m_offset = to;
    return to;
}

// Each early return after the object exists leaves the clean-up to the destructor, so a member
// must be either null or owned at that point.
std::unique_ptr<CFfmpegInput> CFfmpegInput::Open(Bytes bytes)
{
    QuietFfmpeg();
    if (!bytes || bytes->empty())
        return nullptr;
    std::unique_ptr<CFfmpegInput> input(new CFfmpegInput);
    input->m_bytes = std::move(bytes);
    // FFmpeg may free or replace this buffer itself, so it has to come from av_malloc.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return nullptr;
    input->m_io = avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), ReadPacket, nullptr, SeekBytes);
    if (!input->m_io)
    {
        // The buffer has no owner until the I/O context exists, so it is freed by hand here.
        av_free(buffer);
        return nullptr;
    }
    input->m_format = avformat_alloc_context();
    if (!input->m_format)
        return nullptr;
    input->m_format->pb = input->m_io;
    // Marks the I/O context as ours: closing the format leaves it alone and the destructor frees
    // it.
    input->m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&input->m_format, nullptr, nullptr, nullptr) < 0)
    {
        input->m_format = nullptr; // freed by the failed open
        return nullptr;
    }
    if (avformat_find_stream_info(input->m_format, nullptr) < 0)
        return nullptr;
    for (unsigned i = 0; i < input->m_format->nb_streams; ++i)
    {
        const AVCodecParameters* p = input->m_format->streams[i]->codecpar;
        // Streams without a decoder are passed over, so the first usable stream of each kind is
        // taken, which need not be the first in the file.
        if (!avcodec_find_decoder(p->codec_id))
            continue;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && input->m_video < 0 && p->width > 0 && p->height > 0 &&
            p->width <= kLargestPicture && p->height <= kLargestPicture)
            input->m_video = static_cast<int>(i);
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && input->m_audio < 0 && p->sample_rate > 0 &&
            p->ch_layout.nb_channels > 0)
            input->m_audio = static_cast<int>(i);
    }
    if (input->m_video < 0 && input->m_audio < 0)
        return nullptr;
    double duration = 0.0;
    // The container's duration counts in units of AV_TIME_BASE, a millionth of a second: 12500000
    // is 12.5 seconds. Without one, the longer of the two chosen streams counts, each in its own
    // time base.
    if (input->m_format->duration > 0 && input->m_format->duration != AV_NOPTS_VALUE)
        duration = static_cast<double>(input->m_format->duration) / AV_TIME_BASE;
    else
        for (int s : {input->m_video, input->m_audio})
            if (s >= 0)
            {
                const AVStream* stream = input->m_format->streams[s];
                if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
                    duration = std::max(duration, static_cast<double>(stream->duration) * av_q2d(stream->time_base));
            }
    // A stamp far beyond any real file's length is a broken one; a day is taken as the longest.
    input->m_duration = std::isfinite(duration) && duration > 0.0 ? std::min(duration, 86400.0) : 0.0;
    return input;
}

CFfmpegInput::~CFfmpegInput()
{
    // The format goes before the I/O context it reads through. The buffer is freed through m_io
    // because FFmpeg may have swapped the one given in Open for another.
    avcodec_free_context(&m_decoder);
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io)
    {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int CFfmpegInput::Width() const
{
    return m_video >= 0 ? m_format->streams[m_video]->codecpar->width : 0;
}

int CFfmpegInput::Height() const
{
    return m_video >= 0 ? m_format->streams[m_video]->codecpar->height : 0;
}

// Expects that no decoder has been opened on this input yet. On failure a context that was
// allocated stays in m_decoder for the destructor to free.
bool CFfmpegInput::OpenDecoder(int stream)
{
    if (stream < 0)
        return false;
    const AVCodecParameters* p = m_format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    if (!codec)
        return false;
    m_decoder = avcodec_alloc_context3(codec);
    if (!m_decoder || avcodec_parameters_to_context(m_decoder, p) < 0)
        return false;
    // Decoding on one thread keeps what a frame holds the same on every machine.
    m_decoder->thread_count = 1;
    if (avcodec_open2(m_decoder, codec, nullptr) < 0)
        return false;
    m_decoded = stream;
    // The demuxer may then skip the packets of the other streams. Readers still compare
    // stream_index, since discarding is only a request.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        m_format->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
}

// Needs a successful OpenDecoder, which sets m_decoded. With a time base of 1/1000 and a stream
// starting at 500, timestamp 2500 gives 2.0 seconds. A missing stamp gives 0.
double CFfmpegInput::Seconds(std::int64_t timestamp) const
{
    const AVStream* stream = m_format->streams[m_decoded];
    if (timestamp == AV_NOPTS_VALUE)
        return 0.0;
    // In doubles: a file's stamps may lie anywhere in 64 bits.
    const double start = stream->start_time != AV_NOPTS_VALUE ? static_cast<double>(stream->start_time) : 0.0;
    const double seconds = (static_cast<double>(timestamp) - start) * av_q2d(stream->time_base);
    return std::isfinite(seconds) ? seconds : 0.0;
}

std::vector<std::uint8_t> DecodeAudioAsWav(const Bytes& bytes)
{
    std::unique_ptr<CFfmpegInput> input = CFfmpegInput::Open(bytes);
    if (!input || !input->OpenDecoder(input->AudioStream()))
        return {};
    AVCodecContext* decoder = input->Decoder();
    const int rate = decoder->sample_rate;
    // Mono stays mono; anything with more than two channels is mixed down to stereo.
    const int channels = std::min(decoder->ch_layout.nb_channels, 2);
    if (rate <= 0 || rate > 384000 || channels <= 0)
        return {};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    SwrContext* resample = nullptr;
    // The rate is the same on both sides, so only the sample format and the channel layout are
    // converted.
    if (swr_alloc_set_opts2(&resample, &outLayout, AV_SAMPLE_FMT_S16, rate, &decoder->ch_layout, decoder->sample_fmt,
                            rate, 0, nullptr) < 0 ||
        swr_init(resample) < 0)
    {
        swr_free(&resample);
        av_channel_layout_uninit(&outLayout);
        return {};
    }
    std::vector<std::int16_t> samples;
    // Counts single samples, not frames: at 44100 Hz in stereo, 3600 * 44100 * 2 = 317520000.
    const std::size_t most = static_cast<std::size_t>(kMostAudioSeconds * rate * channels);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::int16_t> converted;
    // Takes out every frame the decoder has ready. Running it after each packet keeps the decoder
    // able to accept the next one.
    auto drain = [&]
    {
        while (avcodec_receive_frame(decoder, frame) == 0)
        {
            // An upper bound on what the conversion can give; only the n frames really written are
            // appended.
            const int room = swr_get_out_samples(resample, frame->nb_samples);
            if (room > 0)
            {
                converted.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
                auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
                const int n = swr_convert(resample, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                          frame->nb_samples);
                if (n > 0 && samples.size() < most)
                    samples.insert(samples.end(), converted.begin(),
                                   converted.begin() + static_cast<std::ptrdiff_t>(n) * channels);
            }
            av_frame_unref(frame);
        }
    };
    while (packet && frame && av_read_frame(input->Format(), packet) >= 0 && samples.size() < most)
    {
        // A packet the decoder rejects is skipped, so a damaged spot does not end the sound.
        if (packet->stream_index == input->DecodedStream())
            if (avcodec_send_packet(decoder, packet) >= 0)
                drain();
        av_packet_unref(packet);
    }
    if (packet && frame)
    {
        // A null packet tells the decoder that no more input comes, and it then hands out the
        // frames it was still holding back.
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resample);
    av_channel_layout_uninit(&outLayout);
    // The limit is checked before a whole frame is appended, so the last one may run past it.
    if (samples.size() > most)
        samples.resize(most);

    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> wav;
    // The header takes 44 bytes. The RIFF size below leaves out its own first 8, hence 36 plus the
    // data.
    wav.reserve(44 + dataBytes);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    PutWord(wav, 36 + dataBytes, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutWord(wav, 16, 4);
    PutWord(wav, 1, 2);
    PutWord(wav, static_cast<std::uint32_t>(channels), 2);
    PutWord(wav, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per sample frame: 44100 Hz in stereo gives 176400 and 4.
    PutWord(wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
    PutWord(wav, static_cast<std::uint32_t>(channels * 2), 2);
    PutWord(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutWord(wav, dataBytes, 4);
    for (std::int16_t s : samples)
        PutWord(wav, static_cast<std::uint16_t>(s), 2);
    return wav;
}

std::unique_ptr<CVideoDecoder> CVideoDecoder::Open(const Bytes& bytes)
{
    std::unique_ptr<CFfmpegInput> input = CFfmpegInput::Open(bytes);
    if (!input || !input->OpenDecoder(input->VideoStream()))
        return nullptr;
    std::unique_ptr<CVideoDecoder> video(new CVideoDecoder);
    video->m_width = input->Width();
    video->m_height = input->Height();
    video->m_input = std::move(input);
    // Started last, once all that Run reads is in place. The raw pointer stays good because moving
    // the unique_ptr does not move the object, and the destructor joins the thread.
    video->m_thread = std::thread([raw = video.get()] { raw->Run(); });
    return video;
}

CVideoDecoder::~CVideoDecoder()
{
    {
        // Set under the lock so that the thread cannot miss it between testing m_quit and going to
        // sleep.
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // DecodeOne uses the scaler, so it may be freed only after the join.
    sws_freeContext(m_scale);
}

// Called by Run without the lock, so it must not touch the queue or the position. It asks the
// decoder for a frame first and feeds it one more packet only when none came, as one packet may
// yield no frame or several.
bool CVideoDecoder::DecodeOne(SFrame& out)
{
    AVCodecContext* decoder = m_input->Decoder();
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool got = false;
    while (frame && packet && !got)
    {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0)
        {
            got = true;
            break;
        }
        if (received == AVERROR_EOF)
            break;
        // After the end of the file was signalled there is nothing left to feed, so any failure to
        // get a frame ends the stream.
        if (m_draining)
            break;
        if (av_read_frame(m_input->Format(), packet) < 0)
        {
            // The end of the file is not yet the end of the video: the loop goes on to collect the
            // frames still inside the decoder.
            m_draining = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == m_input->DecodedStream())
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
    }
    if (got)
    {
        // The picture is scaled to the stream's own size, whatever size a frame comes in.
        m_scale = sws_getCachedContext(m_scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       m_width, m_height, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                       nullptr, nullptr);
        out.time = m_input->Seconds(frame->best_effort_timestamp);
        // Opaque black, four bytes a pixel, which remains the picture if no scaler can be made for
        // the frame's format.
        out.pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0xFF000000u);
        if (m_scale && frame->width > 0 && frame->height > 0)
        {
            std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(out.pixels.data())};
            const int strides[1] = {m_width * 4};
            sws_scale(m_scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return got;
}

// The thread's loop: serve a pending seek, sleep when enough is decoded, or else decode one frame.
// The lock is held throughout except around the slow FFmpeg calls, so whatever the callers may
// change has to be looked at again after each relock.
void CVideoDecoder::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_quit)
    {
        if (m_seekTo >= 0.0)
        {
            const double to = m_seekTo;
            // Cleared before the lock is released, so that a seek arriving during this one is seen
            // on the next pass and not lost.
            m_seekTo = -1.0;
            m_frames.clear();
            m_ended = false;
            m_draining = false;
            AVFormatContext* format = m_input->Format();
            const AVStream* stream = format->streams[m_input->DecodedStream()];
            const double start = stream->start_time != AV_NOPTS_VALUE ? static_cast<double>(stream->start_time) : 0.0;
            const double base = av_q2d(stream->time_base);
            // The reverse of Seconds: 2.0 seconds at a time base of 1/1000 with a start of 500
            // gives 2500.
            const double target = base > 0.0 ? start + to / base : start;
            guard.unlock();
            // Just under the 64-bit limit, as converting a larger double to an integer is
            // undefined. BACKWARD goes to a key frame at or before the target, and the frames
            // between it and the target are dropped as they are decoded.
            if (std::isfinite(target) && std::fabs(target) < 9.0e18)
                av_seek_frame(format, m_input->DecodedStream(), static_cast<std::int64_t>(target),
                              AVSEEK_FLAG_BACKWARD);
            // Discards frames from the old place and lets a decoder that was drained to its end
            // take packets again.
            avcodec_flush_buffers(m_input->Decoder());
            guard.lock();
            continue;
        }
        // At position 10.0 with nothing further wanted, decoding pauses once the newest frame is
        // at 10.5 or later.
        const double horizon = std::max(m_position, m_wanted) + kDecodeAhead;
        if (m_ended || (!m_frames.empty() && m_frames.back().time >= horizon))
        {
            m_changed.wait(guard);
            continue;
        }
        guard.unlock();
        SFrame frame;
        const bool got = DecodeOne(frame);
        guard.lock();
        if (m_seekTo >= 0.0)
            continue; // decoded before the seek: thrown away
        if (got)
        {
            m_frames.push_back(std::move(frame));
            // Frames already overtaken by a later one are dropped here too, so the queue does not
            // grow while decoding catches up after a seek.
            while (m_frames.size() >= 2 && m_frames[1].time <= m_position)
                m_frames.pop_front();
        }
        else
            m_ended = true;
        m_changed.notify_all();
    }
}

bool CVideoDecoder::FrameAt(double position, std::vector<std::uint32_t>& pixels)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Moving the position also moves the decoding horizon, hence the notify below that wakes the
    // thread.
    m_position = position;
    // With frames at 0.00, 0.04 and 0.08 and a position of 0.05, the first is dropped and 0.04 is
    // shown. One frame is kept, so the last picture stays after the end.
    while (m_frames.size() >= 2 && m_frames[1].time <= position)
        m_frames.pop_front();
    m_changed.notify_all();
    // A frame stamped a hair after the position is still the one to show.
    if (m_frames.empty() || m_frames.front().time > position + 1e-6)
        return false;
    pixels = m_frames.front().pixels;
    return true;
}

void CVideoDecoder::Seek(double position)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A negative m_seekTo means that no seek is pending, so the target is held at zero or above.
    // The thread does the seek itself, since it uses the demuxer without the lock.
    m_seekTo = std::max(position, 0.0);
    m_position = m_seekTo;
    // An earlier wait for a later time would otherwise keep the horizon far ahead of the new
    // position.
    m_wanted = 0.0;
    m_changed.notify_all();
}

bool CVideoDecoder::WaitUntilDecoded(double seconds, double timeoutSeconds)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Raises the horizon past `seconds`; without it the thread could sleep half a second beyond
    // the position and the wait would time out.
    m_wanted = seconds;
    m_changed.notify_all();
    // A pending seek counts as not decoded, because the queue still holds frames from the old
    // place. The result is false on timeout.
    return m_changed.wait_for(
        guard, std::chrono::duration<double>(timeoutSeconds),
        [&] { return m_seekTo < 0.0 && (m_ended || (!m_frames.empty() && m_frames.back().time >= seconds)); });
}

bool CVideoDecoder::Ended()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ended;
}
} // namespace NDShow
