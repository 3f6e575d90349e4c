/*
 * Plays long streams and short samples through the Miles library and moves their volumes over
 * time. Play and fade calls mostly just record targets and steps. Update, run once a frame, moves
 * the current volumes towards them, closes finished streams and emits the signals. It visits only
 * channels marked playing and slots marked active. What is heard is a channel's or slot's own
 * volume scaled by a setting kept in the base class. Release has to run while the sound system and
 * the library's registry still exist, because open streams and sample counts are given back there.
 */
#include "Music.h"

#include "FrameCounter.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "SoundSample.h"
#include "W32Application.h"

#include <algorithm>
#include <cmath>

namespace
{
// Without a frame counter no time passes: sample fades stand still, while stream fades still get
// Update's minimum of 1 ms.
std::uint32_t FrameTime()
{
    return NK2dLib::g_pFrameCounter ? NK2dLib::g_pFrameCounter->GetFrameTime() : 0;
}

std::int32_t TotalTime()
{
    return NK2dLib::g_pFrameCounter ? static_cast<std::int32_t>(NK2dLib::g_pFrameCounter->GetTotalTime()) : 0;
}

// The digital driver the 2D library's application opened when it started sound.
HDIGDRIVER Driver()
{
    // The cast gives null when there is no application or it is not the Win32 one, and the streams
    // are then opened with a null driver.
    const auto* application = dynamic_cast<const NK2dLib::CW32Application*>(NK2dLib::g_pApplication);
    return application ? application->GetSoundDriver() : nullptr;
}

// Every index for -1, the one given when it is in range, none otherwise.
template <class TAction> void ForEach(std::int32_t index, std::int32_t count, TAction action)
{
    if (index == -1)
        for (std::int32_t i = 0; i < count; ++i)
            action(i);
    else if (index >= 0 && index < count)
        action(index);
}
} // namespace

CMusicPlayer& CMusicPlayer::Get()
{
    static CMusicPlayer player;
    return player;
}

CMusicPlayer::CMusicPlayer()
{
    // The qualified calls reach the base class only. This class's own versions would also walk the
    // streams and channels and set the samples' master volume.
    MusicPlayer::SetStreamVolume(80);
    MusicPlayer::SetSampleVolume(127);
    MusicPlayer::SetEffectVolume(127);
}

// The program releases the player while its sound system still runs; at the process's end nothing is left.
CMusicPlayer::~CMusicPlayer() = default;

void CMusicPlayer::Init()
{
    // Nothing of an earlier pass survives a second start.
    Release();
    // Only after Release, since overwriting the entries would lose their sample counts and open
    // stream handles.
    m_channels.fill(SChannel{});
    m_slots.fill(SSlot{});
    m_streamStartVolume = 0;
    m_silent = true;
    m_fadeRequested = false;
}

void CMusicPlayer::Release()
{
    // Can be run repeatedly: the sample and stream pointers are null after the first pass, so
    // nothing is given back twice.
    for (SChannel& channel : m_channels)
    {
        channel.nominal = 0;
        channel.target = 0;
        channel.playing = false;
        if (channel.sample)
            channel.sample->Stop();
        ReleaseSample(channel);
    }
    for (SSlot& slot : m_slots)
    {
        CloseStream(slot);
        slot.active = false;
        slot.pauseAfterFade = false;
    }
}

void CMusicPlayer::Update()
{
    const std::uint32_t frameTime = FrameTime();
    for (std::int32_t i = 0; i < kChannels; ++i)
    {
        SChannel& channel = m_channels[static_cast<std::size_t>(i)];
        if (!channel.playing)
            continue;
        if (SampleFinishedNow(channel))
        {
            // Stopped before the signal, so a handler may start a new sound in this very channel.
            // In the other order that new sound would be stopped.
            StopSample(i);
            SampleFinished.emit(i);
            continue;
        }
        // One volume unit for each full 10 ms, the remainder being dropped: a 33 ms frame moves 3
        // units, a 16 ms frame 1 and a 9 ms frame none.
        const std::int32_t step = static_cast<std::int32_t>(frameTime / 10);
        const std::int32_t current = channel.current;
        const std::int32_t target = channel.target;
        // A rise ends at the nominal volume even if the target is higher: nominal 60 and target
        // 100 stop at 60. On arrival neither branch below applies any more, so the signal comes
        // once for a fade.
        const std::int32_t cap = std::min(target, static_cast<std::int32_t>(channel.nominal));
        if (current > target)
        {
            const std::int32_t next = std::max(current - step, target);
            ApplySampleVolume(i, next);
            if (next == target)
                SampleFadeFinished.emit(i);
        }
        else if (current < cap)
        {
            const std::int32_t next = std::min(current + step, cap);
            ApplySampleVolume(i, next);
            if (next == cap)
                SampleFadeFinished.emit(i);
        }
    }
    // A stream fades by its step a millisecond: a frame of no time still counts one.
    const std::uint32_t streamTime = frameTime == 0 ? 1 : frameTime;
    for (std::int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<std::size_t>(i)].active)
            UpdateSlot(i, streamTime);
}

// The two targets select the direction. A slot above fadeOutTarget falls, and one at or below it
// but under fadeInTarget rises. When both equal the current volume, it rests. Each fade call
// therefore sets the other direction's target out of the way, and each finished fade draws both
// together.
void CMusicPlayer::UpdateSlot(std::int32_t index, std::uint32_t frameTime)
{
    SSlot& slot = m_slots[static_cast<std::size_t>(index)];
    if (slot.stream && StreamFinishedNow(slot))
    {
        // As with samples, the slot is emptied before the signal so that a handler can refill it.
        // Returning at once keeps the old fade step from acting on the new stream.
        StopStream(index);
        StreamFinished.emit(index);
        return;
    }
    const float t = static_cast<float>(frameTime);
    bool finished = false;
    bool fadedOut = false;
    // A fade-in one unit short of its target counts as there.
    if (slot.current <= slot.fadeOutTarget && slot.current < slot.fadeInTarget &&
        slot.fadeInTarget - slot.current != 1.0f)
    {
        m_silent = false;
        m_fadeRequested = false;
        float next = 0.0f;
        // No duration means a jump to the target. A duration without a positive step rises by 0.1
        // percent a ms, so a 20 ms frame adds 2 percent.
        if (slot.fadeInDuration <= 0.0f)
            next = slot.fadeInTarget;
        else if (slot.fadeInStep <= 0.0f)
            next = slot.current + t * 0.1f;
        else
            next = std::min(slot.current + t * slot.fadeInStep, slot.fadeInTarget);
        if (next >= slot.fadeInTarget || next > slot.nominal)
        {
            next = slot.fadeInTarget;
            finished = true;
            // FadeStreamIn left this at 100. Lowering it to the volume reached puts the slot to
            // rest.
            slot.fadeOutTarget = next;
        }
        ApplyStreamVolume(index, next);
    }
    else if (slot.current > slot.fadeOutTarget)
    {
        m_silent = false;
        m_fadeRequested = false;
        float next = 0.0f;
        // From 80 to 0 in 1000 ms the step is 0.08, so a 20 ms frame goes from 80 to 78.4. Without
        // a duration or a positive step the target is reached in this frame.
        if (slot.fadeOutDuration <= 0.0f || slot.fadeOutStep <= 0.0f)
            next = slot.fadeOutTarget;
        else
            next = std::max(slot.current - t * slot.fadeOutStep, slot.fadeOutTarget);
        if (next <= slot.fadeOutTarget)
        {
            next = slot.fadeOutTarget;
            slot.fadeInTarget = next;
            slot.fadeOutTarget = next;
            // Set at the end of every fade-out, also one to a target above 0. The flag is shared
            // by all slots, and any slot that fades clears it again.
            m_silent = true;
            finished = true;
            fadedOut = true;
        }
        ApplyStreamVolume(index, next);
    }
    if (!finished)
        return;
    // A fade made for pausing emits no signal. The stream is held instead of closed, so that
    // PauseStreams can let it go on from the same place.
    if (!slot.pauseAfterFade)
        StreamFadeFinished.emit(index, fadedOut);
    else if (slot.stream && static_cast<U32>(AIL_stream_status(slot.stream)) == SMP_PLAYING)
        AIL_pause_stream(slot.stream, 1);
}

void CMusicPlayer::SetStreamVolume(std::uint32_t volume)
{
    MusicPlayer::SetStreamVolume(static_cast<std::uint8_t>(volume));
    // The nominal volume is in percent: a setting of 80 with nominal 50 gives 80 x 50 x 0.01 = 40.
    for (const SSlot& slot : m_slots)
        if (slot.stream)
            AIL_set_stream_volume(slot.stream, static_cast<S32>(std::lround(static_cast<double>(GetStreamVolume()) *
                                                                            slot.nominal * 0.01)));
}

void CMusicPlayer::SetSampleVolume(std::uint32_t volume)
{
    // The setting is stored first because ApplySampleVolume reads it back. That call also sets the
    // current volume to the nominal one, so a fade under way goes on from there.
    MusicPlayer::SetSampleVolume(static_cast<std::uint8_t>(volume));
    NK2dLib::CSoundSample::SetMasterVolume(static_cast<std::uint8_t>(volume));
    for (std::int32_t i = 0; i < kChannels; ++i)
        if (m_channels[static_cast<std::size_t>(i)].sample)
            ApplySampleVolume(i, m_channels[static_cast<std::size_t>(i)].nominal);
}

void CMusicPlayer::SetEffectVolume(std::uint32_t volume)
{
    // The value is unsigned, so a negative argument arrives as a huge number and is ignored too.
    // No stream is touched here: slots 2 and 3 take the new setting the next time their volume is
    // applied.
    if (volume < 128)
        MusicPlayer::SetEffectVolume(volume);
}

std::int32_t CMusicPlayer::GetStreamLength(const std::string& file)
{
    // A separate stream is opened just for measuring and closed without being started, so the
    // slots are not disturbed.
    HSTREAM stream = AIL_open_stream(Driver(), file.c_str(), 0);
    if (!stream)
        return 0;
    S32 total = 0;
    AIL_stream_ms_position(stream, &total, nullptr);
    AIL_close_stream(stream);
    return total;
}

// A given slot is refused while its stream is unfinished, whereas -1 takes the free slot with the
// lowest number. The new file is opened before the old stream is closed.
std::int32_t CMusicPlayer::PlayStream(std::int32_t slot, const std::string& file, std::uint32_t volume, bool loop)
{
    std::int32_t chosen = -2;
    if (slot != -1)
    {
        if (slot < 0 || slot >= kSlots)
            return -2;
        SSlot& given = m_slots[static_cast<std::size_t>(slot)];
        if (given.stream && !StreamFinishedNow(given))
            return -2;
        // With a given slot an empty name opens nothing. It only marks the slot active again,
        // provided a finished stream is still there.
        if (file.empty())
        {
            if (!given.stream)
                return -2;
            given.active = true;
            return slot;
        }
        chosen = slot;
    }
    else
    {
        if (file.empty())
            return -2;
        for (std::int32_t i = 0; i < kSlots && chosen == -2; ++i)
        {
            const SSlot& candidate = m_slots[static_cast<std::size_t>(i)];
            if (!candidate.stream || StreamFinishedNow(candidate))
                chosen = i;
        }
        if (chosen == -2)
            return -2;
    }
    // A file that does not open leaves the slot as it was.
    HSTREAM stream = AIL_open_stream(Driver(), file.c_str(), 0);
    if (!stream)
        return -2;
    SSlot& target = m_slots[static_cast<std::size_t>(chosen)];
    // The finished piece there is closed, or every one would keep its stream and its source.
    CloseStream(target);
    target.stream = stream;
    // Set before the start, so the first moment is not heard at another volume.
    AIL_set_stream_volume(stream, m_streamStartVolume);
    // Converts 0 to 127 into whole percent: 127 gives 100, and 64 gives 6400 / 127 = 50.
    target.current = static_cast<float>(m_streamStartVolume * 100 / 127);
    AIL_start_stream(stream);
    // With both targets at the volume, the next updates bring the slot there: from a start volume
    // of 0 and a volume of 80, it rises to 80. A slot found through -1 keeps the targets it had.
    if (slot != -1)
    {
        target.fadeInTarget = static_cast<float>(volume);
        target.fadeOutTarget = static_cast<float>(volume);
    }
    // For Miles a loop count of 0 means repeating without end.
    if (loop)
        AIL_set_stream_loop_count(stream, 0);
    target.active = true;
    return chosen;
}

// Emits no signal, unlike a stream that Update finds finished. The slot's volumes and fade targets
// stay as they are.
void CMusicPlayer::StopStream(std::int32_t slot)
{
    ForEach(slot, kSlots,
            [this](std::int32_t i)
            {
                SSlot& s = m_slots[static_cast<std::size_t>(i)];
                CloseStream(s);
                s.active = false;
            });
}

void CMusicPlayer::FadeStreamIn(std::int32_t slot, float target, float duration)
{
    const float capped = std::min(target, 100.0f);
    ForEach(slot, kSlots,
            [&](std::int32_t i)
            {
                SSlot& s = m_slots[static_cast<std::size_t>(i)];
                s.fadeInTarget = capped;
                s.fadeInDuration = duration;
                // The highest volume possible, so UpdateSlot cannot take the slot for one that has
                // to fall. A slot already at or above the fade-in target stays where it is,
                // without a signal.
                s.fadeOutTarget = 100.0f;
                // From 20 to 80 in 3000 ms this is 60 / 3000 = 0.02 percent a ms. Without a
                // duration the step is not used, as UpdateSlot jumps.
                s.fadeInStep = duration > 0.0f ? (capped - s.current) / duration : capped - s.current;
            });
}

void CMusicPlayer::FadeStreamOut(std::int32_t slot, float target, float duration)
{
    const float capped = std::min(target, 100.0f);
    ForEach(slot, kSlots,
            [&](std::int32_t i)
            {
                SSlot& s = m_slots[static_cast<std::size_t>(i)];
                s.fadeOutTarget = capped;
                s.fadeOutDuration = duration;
                // With 0 here no volume lies below the fade-in target, so UpdateSlot cannot raise
                // the slot during the fade-out.
                s.fadeInTarget = 0.0f;
                s.fadeOutStep = duration > 0.0f ? (s.current - capped) / duration : s.current - capped;
                // Among all slots, one already below the target goes there at once.
                if (slot == -1 && s.fadeOutStep < 0.0f)
                    s.fadeOutDuration = 0.0f;
            });
}

void CMusicPlayer::PauseStreams(std::int32_t slot, bool pause, float duration)
{
    if (pause)
    {
        // Only the fade starts here. The stream is held later by UpdateSlot, when the fade ends
        // and it finds the flag set.
        FadeStreamOut(slot, 0.0f, duration);
        ForEach(slot, kSlots, [this](std::int32_t i) { m_slots[static_cast<std::size_t>(i)].pauseAfterFade = true; });
        return;
    }
    ForEach(slot, kSlots,
            [&](std::int32_t i)
            {
                SSlot& s = m_slots[static_cast<std::size_t>(i)];
                FadeStreamIn(i, s.nominal, duration);
                // Cleared, or the end of the fade-in would pause the stream again.
                s.pauseAfterFade = false;
                if (s.stream && !StreamFinishedNow(s))
                    AIL_pause_stream(s.stream, 0);
            });
}

// A given channel is taken over even while its sound plays. With -1 the first channel without a
// playing sample is used, and stealing is tried only if there is none.
std::int32_t CMusicPlayer::PlaySample(std::int32_t channel, const std::string& file, std::int32_t volume,
                                      std::int32_t pan, bool steal)
{
    std::int32_t chosen = -2;
    if (channel != -1)
    {
        if (channel < 0 || channel >= kChannels)
            return -2;
        chosen = channel;
    }
    else
    {
        for (std::int32_t i = 0; i < kChannels && chosen == -2; ++i)
        {
            const SChannel& candidate = m_channels[static_cast<std::size_t>(i)];
            if (!candidate.sample || SampleFinishedNow(candidate))
                chosen = i;
        }
        if (chosen == -2 && steal)
        {
            // The sound that started last gives way; of sounds started at once, the one placed last.
            std::int32_t latest = -1;
            // Starting from -1 and comparing with >= finds a channel even when all start times are
            // -1. With 500, 900 and 900 the third is taken.
            for (std::int32_t i = 0; i < kChannels; ++i)
                if (m_channels[static_cast<std::size_t>(i)].startTime >= latest)
                {
                    latest = m_channels[static_cast<std::size_t>(i)].startTime;
                    chosen = i;
                }
        }
        if (chosen == -2)
            return -2;
    }
    NK2dLib::NamedObjectRegistry* registry = NK2dLib::g_pNamedObjectRegistry;
    if (!registry)
        return -2;
    // Looked up before the channel changes: a file that does not load throws and leaves it as it was.
    auto* sample = registry->AcquireAs<NK2dLib::CSoundSample>(file.c_str(), 0);
    SChannel& target = m_channels[static_cast<std::size_t>(chosen)];
    // Stopped explicitly, because giving back one count does not end a sound that others still
    // hold. As the new sample was acquired first, an object used for both keeps a count
    // throughout.
    if (target.sample && !SampleFinishedNow(target))
        target.sample->Stop();
    ReleaseSample(target);
    target.sample = sample;
    // After the start: the sample would start at its own volume times the master otherwise.
    sample->Play();
    ApplySampleVolume(chosen, volume);
    target.startTime = TotalTime();
    sample->SetPan(pan);
    target.playing = true;
    // Nominal, target and current volume now agree, so Update sees no fade and emits no fade
    // signal.
    target.nominal = static_cast<std::uint8_t>(volume);
    target.target = static_cast<std::uint8_t>(volume);
    return chosen;
}

// Emits nothing itself; Update adds the signal for sounds that ended on their own. The start time
// of -1 makes the channel the last choice for stealing.
void CMusicPlayer::StopSample(std::int32_t channel)
{
    ForEach(channel, kChannels,
            [this](std::int32_t i)
            {
                SChannel& c = m_channels[static_cast<std::size_t>(i)];
                if (c.sample)
                    c.sample->Stop();
                c.startTime = -1;
                c.target = 0;
                c.playing = false;
            });
}

void CMusicPlayer::SetSamplePan(std::int32_t channel, std::int32_t pan)
{
    ForEach(channel, kChannels,
            [&](std::int32_t i)
            {
                NK2dLib::CSoundSample* sample = m_channels[static_cast<std::size_t>(i)].sample;
                if (sample && sample->GetPan() != pan)
                    sample->SetPan(pan);
            });
}

// An unfinished fade ends here without its signal, as current and target become equal.
void CMusicPlayer::SetSampleVolumeNow(std::int32_t channel, std::int32_t volume)
{
    ForEach(channel, kChannels,
            [&](std::int32_t i)
            {
                SChannel& c = m_channels[static_cast<std::size_t>(i)];
                c.nominal = static_cast<std::uint8_t>(volume);
                c.target = static_cast<std::uint8_t>(volume);
                ApplySampleVolume(i, volume);
            });
}

// The nominal volume is left alone, so a gradual rise still stops there. With now set the volume
// is applied directly, without that limit, and no fade signal follows.
void CMusicPlayer::FadeSampleTo(std::int32_t channel, std::int32_t volume, bool now)
{
    ForEach(channel, kChannels,
            [&](std::int32_t i)
            {
                m_channels[static_cast<std::size_t>(i)].target = static_cast<std::uint8_t>(volume);
                if (now)
                    ApplySampleVolume(i, volume);
            });
}

bool CMusicPlayer::IsSampleDone(std::int32_t channel) const
{
    // Unlike the calls that act on channels, this takes no -1: it answers false, as for any other
    // index out of range.
    if (channel < 0 || channel >= kChannels)
        return false;
    const SChannel& c = m_channels[static_cast<std::size_t>(channel)];
    return !c.playing || SampleFinishedNow(c);
}

// An empty slot counts as done, also after StopStream. A paused stream does not.
bool CMusicPlayer::IsStreamDone(std::int32_t slot) const
{
    if (slot < 0 || slot >= kSlots)
        return false;
    const SSlot& s = m_slots[static_cast<std::size_t>(slot)];
    return !s.stream || StreamFinishedNow(s);
}

void CMusicPlayer::ApplySampleVolume(std::int32_t channel, std::int32_t volume)
{
    if (channel < 0 || channel >= kChannels)
        return;
    SChannel& c = m_channels[static_cast<std::size_t>(channel)];
    // Whole-number arithmetic: a setting of 64 and a volume of 100 give 6400 / 127 = 50. The
    // current volume below is kept even without a handle, so fades still run to their end.
    if (c.sample && c.sample->GetHandle())
        AIL_set_sample_volume(c.sample->GetHandle(), static_cast<S32>(GetSampleVolume()) * volume / 127);
    c.current = static_cast<std::uint8_t>(volume);
}

void CMusicPlayer::ApplyStreamVolume(std::int32_t slot, float volume)
{
    if (slot < 0 || slot >= kSlots)
        return;
    SSlot& s = m_slots[static_cast<std::size_t>(slot)];
    const float capped = std::min(std::min(volume, 100.0f), s.nominal);
    if (s.stream && !StreamFinishedNow(s))
    {
        // Both settings run from 0 to 127 and the slot's volume is in percent: 80 and 50 percent
        // give 40 for the stream.
        const double scale = slot < 2 ? GetStreamVolume() : GetEffectVolume();
        AIL_set_stream_volume(s.stream, static_cast<S32>(std::lround(scale * capped * 0.01)));
    }
    s.current = capped;
}

// The stream must not be null, which every caller checks first. Only SMP_DONE counts, so a paused
// stream still occupies its slot.
bool CMusicPlayer::StreamFinishedNow(const SSlot& slot) const
{
    return static_cast<U32>(AIL_stream_status(slot.stream)) == SMP_DONE;
}

bool CMusicPlayer::SampleFinishedNow(const SChannel& channel) const
{
    // A sample that does not play (done, paused, or silent without a driver) has finished for the channel.
    return !channel.sample || channel.sample->GetStatus() != SMP_PLAYING;
}

// Gives back the channel's one count and deletes the sample when that was the last. It does not
// stop the sound, so callers do that before.
void CMusicPlayer::ReleaseSample(SChannel& channel)
{
    NK2dLib::CSoundSample* sample = channel.sample;
    channel.sample = nullptr;
    // Without the registry the library has stopped, and its registry destroyed what it held.
    if (sample && NK2dLib::g_pNamedObjectRegistry && NK2dLib::g_pNamedObjectRegistry->Release(sample) == 0)
        delete sample;
}

// Does nothing on an empty slot. The active flag is left to the caller, since PlayStream goes on
// to use the slot while StopStream and Release retire it.
void CMusicPlayer::CloseStream(SSlot& slot)
{
    if (slot.stream)
        AIL_close_stream(slot.stream);
    slot.stream = nullptr;
}
