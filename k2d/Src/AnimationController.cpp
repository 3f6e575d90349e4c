/*
 * Keeps a doubly linked chain of timed steps that ends in a marker embedded in the object, and
 * plays it with one timer at a time. AddStep and InsertStep build through PlaceStep, while
 * LoadTimeline and Assign link new steps straight in front of the marker and mark the cached
 * append point as stale. Playback enters through SetCurrentStep, which reports a step and starts
 * its timer; OnTimer then picks the following step by jump, direction and loop. The chain owns its
 * steps and Clear frees them. CTimerDurations stands apart and turns absolute times from an ini
 * section into durations.
 */
#include "AnimationController.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExceptionTimeScale.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "ResourceRef.h"
#include "TimerManager.h"
#include "k2d/Src/Messages.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace NK2dLib
{
CAnimationController::CAnimationController() : CObject("", nullptr), m_first(&m_end), m_last(&m_end)
{
    // The marker counts as an endless step, so reaching it starts no timer. Its value arrives at
    // step-changed slots as -1 when Start runs on an empty timeline.
    m_end.duration = SAnimationStep::kEndless;
    m_end.value = 0xFFFFFFFFu;
    m_end.hidden = 1;
}

CAnimationController::~CAnimationController()
{
    Clear();
}

// before must be a linked step or the end marker, and step must not be linked yet. The old
// neighbour is read from before->previous, so that link is overwritten last. Without a neighbour
// in front, step becomes m_first, which also covers an empty timeline.
void CAnimationController::LinkBefore(SAnimationStep* step, SAnimationStep* before)
{
    step->next = before;
    step->previous = before->previous;
    if (before->previous)
        before->previous->next = step;
    else
        m_first = step;
    before->previous = step;
}

// Compares addresses without reading through step. The end marker is not matched, so PlaceStep
// stores a jump to it as null.
bool CAnimationController::Owns(const SAnimationStep* step) const
{
    for (const SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
        if (s == step)
            return true;
    return false;
}

std::size_t CAnimationController::GetStepCount() const
{
    std::size_t count = 0;
    for (const SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
        ++count;
    return count;
}

// Durations 100, 50, endless, 30 give a start of 150, 2 steps passed and a finite total of 180.
// Finite steps behind an endless one, which a loaded timeline can have, count in the total only.
void CAnimationController::FindAppendPoint()
{
    m_appendAt = &m_end;
    m_appendStart = 0;
    m_appendPassed = 0;
    m_finiteTotal = 0;
    bool found = false;
    for (SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
    {
        if (s->duration == SAnimationStep::kEndless)
        {
            if (!found)
                m_appendAt = s;
            found = true;
            continue;
        }
        m_finiteTotal += s->duration;
        if (!found)
        {
            m_appendStart += s->duration;
            ++m_appendPassed;
        }
    }
    m_appendKnown = true;
}

SAnimationStep* CAnimationController::AddStep(std::uint32_t duration, std::uint32_t value, SAnimationStep* jump)
{
    if (!m_appendKnown)
        FindAppendPoint();
    // Past 32 bits the walk's sums wrap, and only the walk itself says where the step goes.
    if (m_finiteTotal > 0xFFFFFFFFu)
        return InsertStep(TotalDuration(), duration, value, jump);
    // The walk from the first step at the total time passes every finite step in front of the first endless one.
    const auto time = static_cast<std::uint32_t>(m_finiteTotal);
    // With steps 100, endless, 50 the start is 100 and the time 150, so a hidden step of 50 goes
    // in front of the endless one, followed by the new step.
    const auto start = static_cast<std::uint32_t>(m_appendStart);
    SAnimationStep* step = PlaceStep(m_appendAt, start, m_appendPassed, time, duration, value, jump);
    // The counters change only after PlaceStep has returned, so a refused step leaves the cached
    // append point valid.
    const std::uint32_t gap = time - start;
    if (gap > 0)
    {
        m_appendStart += gap;
        m_finiteTotal += gap;
        ++m_appendPassed;
    }
    if (duration == SAnimationStep::kEndless)
        m_appendAt = step;
    else
    {
        m_appendStart += duration;
        m_finiteTotal += duration;
        ++m_appendPassed;
    }
    return step;
}

SAnimationStep* CAnimationController::InsertStep(std::uint32_t time, std::uint32_t duration, std::uint32_t value,
                                                 SAnimationStep* jump)
{
    SAnimationStep* n = m_first;
    std::uint32_t start = 0;
    std::uint32_t passed = 0;
    // With steps of 100 and 50, time 200 passes both and stops at the marker with start 150,
    // leaving a gap of 50. Time 120 also ends with start 150, which is past it, and PlaceStep
    // refuses.
    while (n != &m_end && n->duration != SAnimationStep::kEndless && start <= time)
    {
        start += n->duration;
        n = n->next;
        ++passed;
    }
    // Cleared before placing, so the next AddStep searches again even if PlaceStep throws.
    m_appendKnown = false;
    return PlaceStep(n, start, passed, time, duration, value, jump);
}

SAnimationStep* CAnimationController::PlaceStep(SAnimationStep* n, std::uint32_t start, std::uint32_t passed,
                                                std::uint32_t time, std::uint32_t duration, std::uint32_t value,
                                                SAnimationStep* jump)
{
    const auto refuse = [&](std::uint32_t stepDuration)
    {
        CExceptionTimeScale refused;
        refused.stepsPassed = passed;
        refused.requestedTime = time;
        refused.stepDuration = stepDuration;
        throw refused;
    };
    // A time inside the step before n would split it; that is not offered.
    if (time < start)
        refuse(n->previous ? n->previous->duration : 0);
    // A walk that gets past the check above has stopped at the marker or at an endless step, so n
    // is endless here and only an endless duration is refused.
    if (n != &m_end && n->duration <= duration)
        refuse(n->duration);
    if (jump && !Owns(jump))
        jump = nullptr;
    if (time > start)
    {
        // The gap is linked first; the new step, linked in front of the same n, then lands behind
        // it.
        auto* gap = new SAnimationStep;
        gap->duration = time - start;
        gap->value = value;
        gap->hidden = 1;
        LinkBefore(gap, n);
    }
    auto* step = new SAnimationStep;
    step->duration = duration;
    step->value = value;
    step->jump = jump;
    LinkBefore(step, n);
    return step;
}

// Adds in 32 bits, so larger sums wrap; AddStep keeps a 64-bit total to notice that.
std::uint32_t CAnimationController::TotalDuration() const
{
    std::uint32_t total = 0;
    for (const SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
        if (s->duration != SAnimationStep::kEndless)
            total += s->duration;
    return total;
}

// The timer goes first, as it belongs to a step about to be freed. Connected slots stay, but step
// pointers handed out earlier become invalid.
void CAnimationController::Clear()
{
    KillStepTimer();
    m_current = nullptr;
    for (SAnimationStep* s = m_first; s && s != &m_end;)
    {
        SAnimationStep* next = s->next;
        delete s;
        s = next;
    }
    m_first = &m_end;
    m_end.previous = nullptr;
    m_end.next = nullptr;
    m_appendKnown = false;
    m_forward = true;
    m_loop = false;
    m_paused = false;
    m_running = false;
}

bool CAnimationController::SaveTimeline(std::uint8_t*& block, std::uint32_t& size) const
{
    // Jumps are stored as positions in the chain, since addresses mean nothing after loading. All
    // steps are numbered before the first record is written because a jump may lead forward.
    std::map<const SAnimationStep*, std::int32_t> indices;
    std::int32_t count = 0;
    for (const SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
        indices[s] = count++;
    CByteWriter out;
    out.U32(kHeaderSize);
    out.I32(count);
    out.U32(m_forward ? 1 : 0);
    out.U32(m_loop ? 1 : 0);
    out.Zeros(8);
    // Within a record, duration lies at offset 4, value at 8, hidden at 16 and the jump at 20. Two
    // steps make 24 + 2 * 32 = 88 bytes.
    for (const SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
    {
        out.U32(kStepRecordSize);
        out.U32(s->duration);
        out.U32(s->value);
        out.U32(s->spare);
        out.U32(s->hidden);
        out.I32(s->jump ? indices[s->jump] : -1);
        out.Zeros(8);
    }
    size = static_cast<std::uint32_t>(out.Data().size());
    block = new std::uint8_t[size];
    std::memcpy(block, out.Data().data(), size);
    return true;
}

const std::uint8_t* CAnimationController::LoadTimeline(const std::uint8_t* block, std::size_t size)
{
    Clear();
    if (!block || size < kHeaderSize)
        return nullptr;
    CByteReader header(block, kHeaderSize);
    // The size fields that open the header and each record are skipped, not checked.
    header.Skip(4);
    const std::uint32_t count = header.U32();
    const std::uint32_t forward = header.U32();
    const std::uint32_t loop = header.U32();
    // Every step must lie inside the block before anything is built from it.
    if (count > (size - kHeaderSize) / kStepRecordSize)
        return nullptr;
    // The count was checked by division because count * 32 could wrap in 32 bits: 88 bytes allow
    // (88 - 24) / 32 = 2 steps. Further bytes behind the records are accepted.
    const std::uint8_t* records = block + kHeaderSize;
    std::vector<SAnimationStep*> steps;
    steps.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CByteReader record(records + static_cast<std::size_t>(i) * kStepRecordSize, kStepRecordSize);
        record.Skip(4);
        auto* step = new SAnimationStep;
        step->duration = record.U32();
        step->value = record.U32();
        record.Skip(4);
        step->hidden = record.U32() == 1 ? 1 : 0;
        LinkBefore(step, &m_end);
        m_appendKnown = false;
        steps.push_back(step);
    }
    // Jumps need a second pass, as a record may name a step that comes later.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CByteReader record(records + static_cast<std::size_t>(i) * kStepRecordSize + 20, 4);
        const std::int32_t jump = record.I32();
        if (jump == -1)
            continue;
        if (jump < 0 || static_cast<std::uint32_t>(jump) >= count)
        {
            // Frees the steps built so far too, as they are already linked into the chain.
            Clear();
            return nullptr;
        }
        steps[i]->jump = steps[static_cast<std::size_t>(jump)];
    }
    m_forward = (forward & 1) != 0;
    m_loop = (loop & 1) != 0;
    return records + static_cast<std::size_t>(count) * kStepRecordSize;
}

void CAnimationController::Assign(const CAnimationController& other)
{
    // Without this, Clear would destroy the steps about to be copied.
    if (&other == this)
        return;
    Clear();
    std::map<const SAnimationStep*, SAnimationStep*> copies;
    for (const SAnimationStep* s = other.m_first; s && s != &other.m_end; s = s->next)
    {
        auto* step = new SAnimationStep;
        step->duration = s->duration;
        step->value = s->value;
        step->hidden = s->hidden;
        LinkBefore(step, &m_end);
        m_appendKnown = false;
        copies[s] = step;
    }
    // Translates each jump into this chain, so none is left pointing at a step the other object
    // owns.
    for (const SAnimationStep* s = other.m_first; s && s != &other.m_end; s = s->next)
        if (s->jump)
            copies[s]->jump = copies[s->jump];
    m_loop = other.m_loop;
    m_forward = other.m_forward;
    m_paused = false;
    m_running = false;
    // Slots connected to the end signal stay.
    m_stepChanged.clear();
}

// Playing backwards begins at the last step, m_end.previous. The pause flag is left alone, so a
// paused timeline reports its opening step and waits there.
void CAnimationController::Start()
{
    m_running = true;
    if (m_forward)
        SetCurrentStep(m_first);
    else
        SetCurrentStep(m_end.previous ? m_end.previous : &m_end);
}

// A null step emits nothing, so slots are not told of the stop. The position is not kept either:
// Start begins at an end of the chain again.
void CAnimationController::Stop()
{
    m_running = false;
    m_paused = false;
    SetCurrentStep(nullptr);
}

// With no timer running only the flag changes, and StartStepTimer hands it to the next timer.
void CAnimationController::SetPaused(bool paused)
{
    m_paused = paused;
    if (m_timer && g_pTimerManager)
        g_pTimerManager->PauseTimer(m_timer, paused);
}

// The first match wins, and a hidden gap carries the value of the step behind it, so the search
// can land on the gap. Without a match there is no current step.
void CAnimationController::GoToValue(std::uint32_t value)
{
    for (SAnimationStep* s = m_first; s && s != &m_end; s = s->next)
        if (s->value == value)
        {
            SetCurrentStep(s);
            return;
        }
    SetCurrentStep(nullptr);
}

void CAnimationController::KillStepTimer()
{
    if (m_timer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_timer);
    m_timer = nullptr;
}

// Overwrites m_timer, so the caller must have killed or forgotten the old timer.
void CAnimationController::StartStepTimer(std::uint32_t duration)
{
    if (duration == SAnimationStep::kEndless || !g_pTimerManager)
        return;
    m_timer = g_pTimerManager->AddTimer(this, duration, false, m_paused, 0xFFFFFFFFu);
}

// Killing the old timer first keeps its message from moving the new step on. This works without
// Start as well, but OnTimer then ignores the new timer because m_running is false.
SAnimationStep* CAnimationController::SetCurrentStep(SAnimationStep* step)
{
    KillStepTimer();
    m_current = nullptr;
    if (step)
    {
        m_stepChanged.emit(static_cast<std::int32_t>(step->value), step->hidden != 0);
        StartStepTimer(step->duration);
        m_current = step;
    }
    return m_current;
}

void CAnimationController::OnTimer(CTimerMessage& message)
{
    // Only the step timer moves the timeline; it is one-shot and gone once it has fired.
    if (message.GetTimer() != m_timer || !m_timer || !m_running || m_paused || !m_current)
        return;
    // Forgotten before any slot runs, so a timer found in m_timer afterwards was started by a
    // slot.
    m_timer = nullptr;
    SAnimationStep* c = m_current;
    SAnimationStep* next = nullptr;
    // A jump wins over both direction and loop.
    if (c->jump)
        next = c->jump;
    else if (m_forward)
    {
        next = c->next;
        if (!next)
        {
            m_current = nullptr;
            return;
        }
        // A forward loop skips the marker and so sends no end signal.
        if (m_loop && next == &m_end)
            next = m_first;
    }
    else
    {
        next = c->previous;
        if (!next)
        {
            // Playing backwards without a loop ends with no current step and no end signal.
            if (!m_loop)
            {
                m_current = nullptr;
                return;
            }
            next = m_end.previous ? m_end.previous : &m_end;
        }
    }
    // Set before the signals, so a slot sees the new step and any move it makes shows in the check
    // below.
    m_current = next;
    if (next == &m_end)
        m_endSignal.emit();
    else
        m_stepChanged.emit(static_cast<std::int32_t>(next->value), next->hidden != 0);
    // A slot may have moved the timeline meanwhile; the step it chose runs its own timer.
    if (m_current == next && !m_timer)
        StartStepTimer(next->duration);
}

SigC::Connection CAnimationController::ConnectStepChanged(const SigC::Slot2<void, std::int32_t, bool>& slot)
{
    return m_stepChanged.connect(slot);
}

SigC::Connection CAnimationController::ConnectEnd(const SigC::Slot0<void>& slot)
{
    return m_endSignal.connect(slot);
}

bool CTimerDurations::Load(const char* iniName, std::int32_t id)
{
    // Cleared before the checks, so a failed Load leaves no durations of an earlier one.
    m_durations.clear();
    CIniReader* reader = AcquireIniReader(iniName);
    CResourceRef held(reader);
    if (id < 0 || !reader)
        return false;
    char section[32];
    std::snprintf(section, sizeof section, "TIMER%d", id);
    const std::int32_t count = reader->GetInt(section, "Count", -1);
    // A count the library does not take fails as a missing one does; no durations are sized for it.
    if (count == -1 || count > kMaxDescribedEntries)
        return false;
    std::vector<char> times(4096);
    reader->GetString(section, "Times", "1", times.data(), static_cast<std::uint32_t>(times.size()));
    if (!times[0])
        return false;
    std::istringstream tokens(std::string(times.data()));
    std::uint32_t sum = 0;
    std::uint32_t previous = 0;
    // Count 3 with "100 250 400" gives 100, 150, 150. A token that is missing or not a number
    // repeats the previous duration and still adds it to the sum, so "100 x 300" gives 100, 100,
    // 100.
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::string token;
        unsigned time = 0;
        std::uint32_t duration = previous;
        if (tokens >> token && std::sscanf(token.c_str(), "%u", &time) == 1)
            duration = static_cast<std::uint32_t>(time) - sum;
        m_durations.push_back(duration);
        sum += duration;
        previous = duration;
    }
    return true;
}
} // namespace NK2dLib
