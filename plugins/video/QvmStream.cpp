/*
 * Plays a video from bytes in memory by mapping a millisecond clock to a frame number. Open checks
 * the file, finds the header and frame table and sizes the cache; Play fills that cache through
 * Reset, and UpdateImage then asks the clock for the frame and hands its JPEG bytes to the client.
 * The clock is one start time, which seeking, pausing and rate changes shift so that the wanted
 * frame comes out. Data that cannot be read or decoded leads to a Reset, which starts again at
 * frame 0.
 */
#include "QvmStream.h"

#include "BaseException.h"
#include "CountedRef.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageBase.h"
#include "JpgResource.h"
#include "QvmFile.h"
#include "QvmSound.h"
#include "Timer.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Resets of every stream in the process; only the debugger text shows it.
int s_qvmResets = 0;

void QvmDebugLine(const char* format, auto... values)
{
    char line[128];
    std::snprintf(line, sizeof line, format, values...);
    OutputDebugStringA(line);
}
} // namespace

CQvmStream::CQvmStream(const void* data, std::uint32_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(size)
{
}

CQvmStream::~CQvmStream()
{
    if (m_periodRequested)
        timeEndPeriod(1);
}

std::uint32_t CQvmStream::FrameCount() const
{
    return m_header ? NQvm::ReadWord(m_header + 16) : 0;
}

// Entries begin with the frame's position, followed by its picture size.
std::uint32_t CQvmStream::FramePosition(int frame) const
{
    return NQvm::ReadWord(m_table + NQvm::kTableEntrySize * frame);
}

std::uint32_t CQvmStream::PictureSize(int frame) const
{
    return NQvm::ReadWord(m_table + NQvm::kTableEntrySize * frame + 4);
}

// The table holds one entry more than there are frames, so the last frame's length can be taken
// the same way.
std::uint32_t CQvmStream::FrameLength(int frame) const
{
    return FramePosition(frame + 1) - FramePosition(frame);
}

std::uint32_t CQvmStream::Now() const
{
    return m_paused ? m_pauseTime : timeGetTime();
}

// Returns the next count bytes and moves past them. When fewer are left it returns null and moves
// to the end of the data.
const std::uint8_t* CQvmStream::Take(std::uint32_t count)
{
    const std::uint8_t* p = m_data + m_readOffset;
    QvmDebugLine("offset: %x . %p\n", m_readOffset, static_cast<const void*>(p));
    // The sum is made in 64 bits, as a large count could wrap in 32 and pass the test.
    if (std::uint64_t{m_readOffset} + count > m_size)
    {
        m_readOffset = m_size;
        return nullptr;
    }
    m_readOffset += count;
    // Touching one byte a page brings a mapped file's pages in now rather than while a frame is drawn.
    volatile std::uint8_t sink = 0;
    for (std::uint32_t i = 0; i < count; i += 1024)
        sink = sink + p[i];
    return p;
}

bool CQvmStream::Open(std::uint32_t cacheTimeMs)
{
    if (!NQvm::CheckFile(m_data, m_size))
        return false;
    m_readOffset = 0;
    m_readFrame = -1;
    m_header = Take(NQvm::kHeaderSize);
    const std::uint32_t frames = NQvm::ReadWord(m_header + 16);
    m_table = Take(NQvm::kTableEntrySize * frames + NQvm::kTableEntrySize);
    m_cacheTime = std::max<std::uint32_t>(cacheTimeMs, 250);
    // SetFrameRate returns early for an unchanged rate unless the cache is empty, so it has to be
    // emptied here to be built anew for this file.
    m_cache.clear();
    // Capping the word before the cast keeps a huge value from turning negative; SetFrameRate
    // narrows it further to 1 to 200.
    SetFrameRate(static_cast<int>(std::min<std::uint32_t>(NQvm::ReadWord(m_header + 12), 1000)));
    return true;
}

int CQvmStream::CurrentFrame() const
{
    const auto frames = static_cast<std::int64_t>(FrameCount());
    if (frames == 0)
        return 0;
    // The unsigned difference read as signed survives a wrap of the millisecond counter and is
    // negative during the start delay, which gives frame 0. With a start of 1000, a delay of 50
    // and 66 ms a frame, frame 1 begins at 1116.
    const auto elapsed = static_cast<std::int32_t>(Now() - m_startTime - m_startDelay);
    std::int64_t frame = elapsed / m_msPerFrame;
    if (frame < 0)
        return 0;
    // Past the end a looping video wraps, so of 30 frames number 31 becomes 1; any other holds its
    // last frame.
    if (frame >= frames)
        frame = m_loop ? frame % frames : frames - 1;
    return static_cast<int>(frame);
}

// Solves CurrentFrame's formula for the start time. The pause time moves too, because a paused
// clock reads it and resuming measures from it.
void CQvmStream::Seek(int frame)
{
    const std::uint32_t clock = timeGetTime();
    m_pauseTime = clock;
    m_startTime = clock - m_startDelay - static_cast<std::uint32_t>(frame * m_msPerFrame);
}

void CQvmStream::SetFrameRate(int framesPerSecond)
{
    const int fps = std::clamp(framesPerSecond, 1, 200);
    const int remembered = CurrentFrame();
    if (fps == m_fps && !m_cache.empty())
        return;
    m_fps = fps;
    // With at least as many slots as frames, each frame has a slot to itself. At 15 frames a
    // second, 250 ms would ask for just 3.
    const std::uint32_t count =
        std::max<std::uint32_t>(m_cacheTime * static_cast<std::uint32_t>(fps) / 1000, FrameCount());
    // Whole milliseconds: 15 frames a second give 66. The upper limit of 200 keeps this at 5 or
    // more, so CurrentFrame never divides by zero.
    m_msPerFrame = 1000 / fps;
    // References handed out by LoadFrame and GetFrame end here, along with the decoded sound.
    m_cache.clear();
    m_cache.resize(count);
    // The frame was read with the old duration; seeking to it with the new one keeps the position
    // across the change.
    Seek(remembered);
    QvmDebugLine("New speed %d %d\n", remembered, CurrentFrame());
}

// Moves the read offset to the start of the frame by adding up the lengths in between, and records
// it as read. The caller must then take the whole frame, or the next seek starts from a wrong
// offset. Reading in order adds nothing.
void CQvmStream::SeekStream(int frame)
{
    const auto first = static_cast<std::uint32_t>(NQvm::FirstFrameOffset(FrameCount()));
    // The read offset stands at the end of the read frame, so that frame itself can only be read again from
    // the start.
    if (frame == 0 || m_readFrame >= frame)
    {
        m_readOffset = first;
        m_readFrame = -1;
    }
    for (int i = m_readFrame + 1; i < frame; ++i)
        m_readOffset += FrameLength(i);
    m_readFrame = frame;
}

const SQvmFrame& CQvmStream::LoadFrame(int frame)
{
    static const SQvmFrame s_none;
    const auto frames = static_cast<int>(FrameCount());
    if (frames == 0 || m_cache.empty())
        return s_none;
    // Wraps in both directions: of 30 frames, 31 becomes 1 and -1 becomes 29.
    frame = (frame % frames + frames) % frames;
    SQvmFrame& slot = m_cache[static_cast<std::size_t>(frame) % m_cache.size()];
    if (slot.index == frame)
        return slot;
    SeekStream(frame);
    // The slot counts as empty until everything has been read, so a frame that fails is tried
    // again at the next request. The PCM buffer is kept for reuse; pcmBytes tells how much of it
    // is valid.
    slot.index = -1;
    slot.picture = nullptr;
    slot.pictureSize = 0;
    slot.sound = nullptr;
    slot.soundSize = 0;
    slot.pcmBytes = 0;
    const std::uint32_t pictureSize = PictureSize(frame);
    const std::uint32_t length = FrameLength(frame);
    const std::uint8_t* picture = Take(pictureSize);
    const std::uint32_t soundSize = length >= pictureSize ? length - pictureSize : 0;
    const std::uint8_t* sound = picture && soundSize ? Take(soundSize) : nullptr;
    if (!picture || (soundSize && !sound) || length < pictureSize)
    {
        // The frame stays empty, which the picture update answers with a reset of its own.
        if (!m_inReset)
            Reset();
        return slot;
    }
    slot.picture = picture;
    slot.pictureSize = pictureSize;
    if (sound)
    {
        slot.sound = sound;
        slot.soundSize = soundSize;
        slot.pcmBytes = NQvm::DecodeSound(NQvm::ReadWord(m_header + 24), sound, soundSize, slot.pcm);
    }
    slot.index = frame;
    return slot;
}

// Numbers past the last frame wrap in LoadFrame, and frames already cached cost only the lookup.
void CQvmStream::Preload(int first, int count)
{
    for (int i = 0; i < count; ++i)
        LoadFrame(first + i);
}

void CQvmStream::Reset()
{
    ++s_qvmResets;
    QvmDebugLine("\n#Crashes Prevented: %d", s_qvmResets);
    m_framesShown = 0;
    m_framesSkipped = 0;
    // No frame number equals -1, so the next update shows its picture even if the same frame was
    // shown before the reset.
    m_lastShown = -1;
    if (!m_periodRequested)
    {
        timeBeginPeriod(1);
        m_periodRequested = true;
    }
    m_startTime = timeGetTime();
    // Only the outermost reset clears the flag, also when an exception such as a failed allocation
    // passes through.
    const bool outer = !m_inReset;
    m_inReset = true;
    try
    {
        Preload(0, static_cast<int>(m_cache.size()));
    }
    catch (...)
    {
        m_inReset = !outer;
        throw;
    }
    m_inReset = !outer;
}

const SQvmFrame& CQvmStream::GetFrame(int frame)
{
    const SQvmFrame& entry = LoadFrame(frame);
    // Going from frame 3 to frame 6 skips two. A loop back to the start gives a negative number
    // and is not counted.
    const int skipped = frame - m_lastShown - 1;
    if (skipped > 0)
    {
        m_framesSkipped += skipped;
        QvmDebugLine("skipped %d Frames / %d Total\n", skipped, m_framesSkipped);
    }
    return entry;
}

void CQvmStream::Play(int loop)
{
    m_loop = loop == 1;
    m_startDelay = 50;
    Reset();
    m_playing = true;
    Pause(false);
}

void CQvmStream::Stop()
{
    // The clock runs on; UpdateImage just stops delivering pictures.
    m_playing = false;
}

void CQvmStream::Pause(bool pause)
{
    if (pause == m_paused)
        return;
    const std::uint32_t now = timeGetTime();
    if (pause)
    {
        m_pauseTime = now;
        m_paused = true;
    }
    else
    {
        // Moving the start by the length of the pause resumes at the same frame: a start of 1000
        // with a pause from 1500 to 2500 becomes 2000.
        m_startTime += now - m_pauseTime;
        m_paused = false;
    }
}

void CQvmStream::GetInfo(SQvmInfo* info) const
{
    if (!info)
        return;
    *info = SQvmInfo{};
    if (!m_header)
        return;
    info->width = NQvm::ReadWord(m_header + 4);
    info->height = NQvm::ReadWord(m_header + 8);
    info->frames = FrameCount();
    info->framesPerSecond = static_cast<std::uint32_t>(m_fps);
    info->durationMs = static_cast<std::uint32_t>(std::uint64_t{info->frames} * 1000 / info->framesPerSecond);
    info->fileSize = m_size;
}

int CQvmStream::GetPosition(int unit) const
{
    if (!m_header)
        return 0;
    if (unit == UNIT_FRAMES)
        return CurrentFrame();
    if (unit == UNIT_MILLISECONDS)
        return static_cast<int>(std::int64_t{CurrentFrame()} * 1000 / m_fps);
    return 0;
}

void CQvmStream::SetPosition(int value, int unit)
{
    if (!m_header)
        return;
    std::int64_t frame = 0;
    if (unit == UNIT_FRAMES)
        frame = value;
    else if (unit == UNIT_MILLISECONDS)
        frame = std::int64_t{value} * m_fps / 1000;
    // At 15 frames a second 2000 ms is frame 30, which a video of 30 frames limits to 29. An
    // unknown unit has left frame at 0.
    frame = std::clamp<std::int64_t>(frame, 0, std::int64_t{FrameCount()} - 1);
    Seek(static_cast<int>(frame));
    Preload(CurrentFrame(), static_cast<int>(m_cache.size()));
}

int CQvmStream::UpdateImage(IVyrClient* client, CImageBase* target)
{
    if (!m_playing || !client || !target)
        return 2;
    const int frame = CurrentFrame();
    if (frame == m_lastShown)
        return 1;
    const SQvmFrame& entry = GetFrame(frame);
    ++m_framesShown;
    // A JFIF file has its marker text at byte 6, after the start marker, the segment marker and
    // the length; ten bytes are needed to compare it.
    if (!entry.picture || entry.pictureSize < 10 || std::memcmp(entry.picture + 6, "JFIF", 4) != 0)
    {
        Reset();
        return 1;
    }
    try
    {
        auto picture = CRef<CJpgResource>::Adopt(client->CreateJpgResourceData(entry.picture, entry.pictureSize));
        target->Assign(picture.Get());
    }
    catch (IVyrException* e)
    {
        e->Release();
        Reset();
        return 1;
    }
    catch (CBaseException* e)
    {
        e->Delete();
        Reset();
        return 1;
    }
    catch (...)
    {
        Reset();
        return 1;
    }
    // Set only after success, so a frame whose picture failed is not taken for shown.
    m_lastShown = frame;
    return 0;
}
