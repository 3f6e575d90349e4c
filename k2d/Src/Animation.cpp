/*
 * Compiles nine-cell animations from an ini description into a binary block, loads such blocks and
 * draws their frames at a chosen size. Loading keeps raw pointers into the file's bytes and builds
 * two tables: counted page references, indexed by the sequence number in each present cell, and
 * one layout per frame. The controller's timeline reports steps to OnFrame, which sets the current
 * frame and signals listeners. An override frame, set by pausing or stopping, takes precedence
 * over it in Draw. SetSize recomputes the layouts from the untouched cell records, so repeated
 * resizing does not accumulate error.
 */
#include "Animation.h"

#include "BaseResrc.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "FixedField.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "RenderData.h"
#include "ResourceFileNames.h"
#include "ResourceRef.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "ResrcUser.h"
#include "TexturePage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace NK2dLib
{
namespace
{
const char kAnimationTag[] = "SH_ANIM";
// Offset of the byte that marks a cell record as filled; it must agree with the field order
// BuildAnimationData writes: 4 + 260 + 36 bytes, then eight 4-byte fields, give 332.
constexpr std::uint32_t kPresentOffset = 332;

// Makes no bounds check of its own: callers pass offsets inside blocks whose extent ParseData has
// already verified.
std::int32_t CellWord(const std::uint8_t* cell, std::size_t offset)
{
    CByteReader reader(cell + offset, 4);
    return reader.I32();
}

// The first token of a text: blanks and tabs separate, a double-quoted token keeps its blanks.
std::string FirstAnimationToken(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string token;
    bool quoted = false;
    for (; *p; ++p)
    {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && (*p == ' ' || *p == '\t'))
            break;
        else
            token.push_back(*p);
    }
    return token;
}

// Gives back one count and deletes the page only when the registry reports that none is left.
// Without a registry the page is left alone.
void ReleasePage(CTexturePage* page)
{
    if (page && g_pNamedObjectRegistry && g_pNamedObjectRegistry->Release(page) == 0)
        delete page;
}
} // namespace

CAnimation::CAnimation(const std::string& name, CObject* parent, bool) : CObject(name, parent)
{
    ConnectController();
    m_controller.ConnectEnd(sigc::mem_fun(*this, &CAnimation::OnFinished));
}

// The cell list holds plain page pointers, so their counts must be given back here by
// ReleaseContent; the vector's own destructor would not do it.
CAnimation::~CAnimation()
{
    delete[] m_ownedBlock;
    m_ownedBlock = nullptr;
    ReleaseContent();
    m_frameChanged.clear();
    m_finished.clear();
}

const std::string& CAnimation::GetClassName() const
{
    static const std::string name = "CAnimation";
    return name;
}

void CAnimation::ConnectController()
{
    // Through the virtual slot, so that a derived class's OnFrame is the one called.
    m_controller.ConnectStepChanged([this](std::int32_t frame, bool hidden) { OnFrame(frame, hidden); });
}

// Pointers into the file's bytes are cleared before the file reference is dropped, so none of them
// outlives the data.
void CAnimation::ReleaseContent()
{
    for (const SCellPart& part : m_cellParts)
        ReleasePage(part.page);
    m_cellParts.clear();
    m_layout.clear();
    m_header = m_cells = m_sets = nullptr;
    m_data = nullptr;
    m_dataSize = 0;
    m_file.Reset();
}

// Leaves the loaded content and the finished listeners in place, but drops the frame-changed
// listeners. As Load calls this, such listeners have to be connected after loading, not before.
void CAnimation::Clear()
{
    delete[] m_ownedBlock;
    m_ownedBlock = nullptr;
    m_frameChanged.clear();
}

// The block is laid out as header, timeline, separator, nine cell records per frame, separator,
// and one set record per frame. ParseData expects exactly this order.
std::uint8_t* CAnimation::BuildAnimationData(const char* iniName, std::int32_t id, std::uint32_t& size)
{
    CIniReader* reader = AcquireIniReader(iniName);
    CResourceRef held(reader);
    if (!reader || id < 0)
        return nullptr;
    char section[32];
    std::snprintf(section, sizeof section, "ANIM%d", id);
    char timers[512] = {};
    char timerIds[64] = {};
    reader->GetString(section, "Timers", "1", timers, sizeof timers);
    reader->GetString(section, "TimerIDs", "0", timerIds, sizeof timerIds);
    if (!timers[0] || !timerIds[0])
        return nullptr;
    // Stays 0 when the text does not start with a number.
    std::int32_t timerId = 0;
    std::sscanf(timerIds, "%d", &timerId);
    CTimerDurations durations;
    if (!durations.Load(FirstAnimationToken(timers).c_str(), timerId))
        return nullptr;
    // A missing Count reads as -1 and is refused below, while an explicit 0 builds a valid block
    // without frames.
    const std::int32_t count = reader->GetInt(section, "Count", -1);
    // No frame is sized before the count is one the description can hold.
    if (count < 0 || (count > 0 && !IsDescribedCount(*reader, count)))
        return nullptr;

    CAnimationController timeline;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(count) * 9 * kCellRecordSize, 0);
    std::uint32_t filled = 0;
    for (std::int32_t frame = 0; frame < count; ++frame)
    {
        const std::size_t s = static_cast<std::size_t>(frame);
        // Frames beyond the duration list, or whose duration is not positive as a signed number,
        // become endless. With three frames and durations 100 and 0, the steps are 100, endless,
        // endless.
        const bool finite = s < durations.GetCount() && static_cast<std::int32_t>(durations[s]) > 0;
        timeline.AddStep(finite ? durations[s] : SAnimationStep::kEndless, static_cast<std::uint32_t>(frame), nullptr);

        char key[32];
        std::snprintf(key, sizeof key, "Frame%d", frame);
        std::vector<char> description(4096);
        reader->GetString(section, key, "0 0 0 0 0 0 0 0", description.data(),
                          static_cast<std::uint32_t>(description.size()));
        std::string rest(description.data());
        // An entry's place in the comma-separated list is its cell number, and entries after the
        // ninth are ignored.
        for (int cell = 0; cell < 9 && !rest.empty(); ++cell)
        {
            const std::size_t comma = rest.find(',');
            const std::string one = rest.substr(0, comma);
            rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
            std::int32_t pageId = 0, partIndex = 0, x = 0, y = 0, width = 0, height = 0;
            // The fifth and eighth numbers are read and discarded: "3 5 0 0 0 16 24 0" means page
            // 3, part 5, at 0,0, sized 16 by 24. Numbers missing at the end stay 0.
            std::sscanf(one.c_str(), "%d %d %d %d %*d %d %d %*d", &pageId, &partIndex, &x, &y, &width, &height);

            char pageFile[CResourceFileNames::kPathSize] = {};
            // Skipping leaves the record all zeros, so its present byte is 0 and the cell takes no
            // sequence number.
            if (!g_pResourceFileNames || !g_pResourceFileNames->GetTexturePageFileName(pageId, pageFile) ||
                !g_pNamedObjectRegistry)
                continue;
            auto* found = g_pNamedObjectRegistry->AcquireAs<CTexturePage>(pageFile, 0);
            CResourceRef page(found);
            const std::string partName = found->GetPartFileName(partIndex);

            // The write order fixes the offsets that the rest of the class reads: name at 4, part
            // index at 300, sequence at 304, x, y, width and height at 308 to 320, the two mode
            // words at 324 and 328, present byte at 332. Changing a field's size here breaks those
            // reads.
            CByteWriter record;
            record.U32(kCellRecordSize);
            char name[kCellNameSize] = {};
            // Longer names are cut to 259 bytes, so the zeroed buffer still ends the text.
            std::memcpy(name, partName.data(), std::min<std::size_t>(partName.size(), kCellNameSize - 1));
            record.Bytes(name, sizeof name);
            record.Zeros(36);
            record.I32(partIndex);
            // Counts filled cells across all frames, not within one. ParseData appends its page
            // entries in the same order, so this number is the cell's position in that list.
            record.U32(filled++);
            record.I32(x);
            record.I32(y);
            record.I32(width);
            record.I32(height);
            // Both mode words are 0, so a cell built here has draw mode 0 and its full size counts
            // towards the minimum size.
            record.U32(0);
            record.U32(0);
            record.U8(1);
            record.Zeros(11);
            // Records run frame by frame: frame 2, cell 4 is record 22 and starts at byte 7568.
            std::memcpy(cells.data() + (s * 9 + static_cast<std::size_t>(cell)) * kCellRecordSize, record.Data().data(),
                        kCellRecordSize);
        }
    }

    std::uint8_t* steps = nullptr;
    std::uint32_t stepsSize = 0;
    timeline.SaveTimeline(steps, stepsSize);
    // Takes ownership of the buffer SaveTimeline allocated, so it is freed even if a later write
    // throws.
    const std::unique_ptr<std::uint8_t[]> stepsHeld(steps);

    CByteWriter out;
    // Eight bytes include the terminating zero, which keeps the next field at offset 8.
    out.Bytes(kAnimationTag, 8);
    out.U32(kHeaderSize);
    out.I32(count);
    // These zeros are the default width and height. ParseData hands them to SetSize, where 0 by 0
    // equals the freshly reset display size, so the cells keep their natural layout.
    out.I32(0);
    out.I32(0);
    out.Zeros(8);
    out.Bytes(steps, stepsSize);
    // A separator starts with its own length, which ParseData checks on the first one.
    out.U32(kSeparatorSize);
    out.Zeros(8);
    out.Bytes(cells.data(), cells.size());
    out.U32(kSeparatorSize);
    out.Zeros(8);
    for (std::int32_t frame = 0; frame < count; ++frame)
    {
        out.U32(kSetRecordSize);
        out.Zeros(8);
    }
    size = static_cast<std::uint32_t>(out.Data().size());
    auto* block = new std::uint8_t[size];
    std::memcpy(block, out.Data().data(), size);
    return block;
}

bool CAnimation::WriteAnimationFile(const char* iniName, std::int32_t id, std::FILE* file)
{
    std::uint32_t size = 0;
    const std::unique_ptr<std::uint8_t[]> block(BuildAnimationData(iniName, id, size));
    if (!block || !file)
        return false;
    // Written as a single item, so a partial write returns 0 and counts as failure.
    return std::fwrite(block.get(), size, 1, file) == 1;
}

bool CAnimation::Load(const char* fileName)
{
    Clear();
    ReleaseContent();
    m_currentFrame = -1;
    m_overrideFrame = -1;
    if (!g_pResrcManager || !fileName)
        return false;
    // The reference stays in m_file because parsing copies none of the cell data; the pointers
    // remain good only while the file is held.
    auto* file = static_cast<CResrcUser*>(m_file.Acquire(fileName, CResrcUser::kTypeId, nullptr));
    if (!file)
        return false;
    const bool parsed = ParseData(static_cast<const std::uint8_t*>(file->Data()), file->Size());
    if (!parsed)
        ReleaseContent();
    return parsed;
}

// The bytes are not copied, so a caller passing its own buffer must keep it alive as long as this
// animation, or a copy made from it, uses them.
bool CAnimation::ParseData(const std::uint8_t* data, std::size_t size)
{
    // ReleaseContent is not used here because it would also drop m_file, which Load has just
    // filled and whose bytes are about to be parsed.
    for (const SCellPart& part : m_cellParts)
        ReleasePage(part.page);
    m_cellParts.clear();
    m_layout.clear();
    m_header = m_cells = m_sets = nullptr;
    m_data = nullptr;
    m_dataSize = 0;
    // The new layout is the cells' natural one, so the display size it was made for goes with the old data: a
    // later SetSize to the old size lays the new cells out.
    m_displayWidth = 0;
    m_displayHeight = 0;

    // Undoes a partial parse, including the timeline, which may already have been loaded when a
    // later check fails.
    const auto fail = [this]
    {
        for (const SCellPart& part : m_cellParts)
            ReleasePage(part.page);
        m_cellParts.clear();
        m_layout.clear();
        m_header = m_cells = m_sets = nullptr;
        m_data = nullptr;
        m_dataSize = 0;
        m_controller.Clear();
        return false;
    };
    // The size test comes first so that the tag and header reads stay inside the data. Only the
    // seven letters are compared, not the eighth byte.
    if (!data || size < kHeaderSize || std::memcmp(data, kAnimationTag, 7) != 0)
        return fail();
    CByteReader header(data, kHeaderSize);
    header.Skip(8);
    const std::uint32_t headerSize = header.U32();
    const std::int32_t frames = header.I32();
    const std::int32_t defaultWidth = header.I32();
    const std::int32_t defaultHeight = header.I32();
    if (headerSize != kHeaderSize || frames < 0)
        return fail();

    const std::uint8_t* end = data + size;
    // The returned pointer is the first byte behind the timeline, where the separator must stand.
    const std::uint8_t* separator = m_controller.LoadTimeline(data + kHeaderSize, size - kHeaderSize);
    if (!separator)
        return fail();
    // Everything behind the timeline must lie inside the file before any of it is read.
    const std::uint64_t cellBytes = static_cast<std::uint64_t>(frames) * 9 * kCellRecordSize;
    // Computed in 64 bits so that a huge frame count cannot wrap. One frame needs 12 + 3096 + 12 +
    // 12 = 3132 bytes.
    const std::uint64_t needed =
        kSeparatorSize + cellBytes + kSeparatorSize + static_cast<std::uint64_t>(frames) * kSetRecordSize;
    // The length is tested before the separator is read, so a block that ends right after the
    // timeline is refused without reading past it.
    if (needed > static_cast<std::uint64_t>(end - separator) || CellWord(separator, 0) != kSeparatorSize)
        return fail();
    const std::uint8_t* cells = separator + kSeparatorSize;
    const std::uint8_t* sets = cells + cellBytes + kSeparatorSize;

    // One page entry will be added per present cell, so this count is the limit for sequence
    // numbers. The second pass compares them unsigned, which refuses negative values too. With 5
    // present cells, 0 to 4 pass.
    std::uint32_t present = 0;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(frames) * 9; ++i)
        if (cells[i * kCellRecordSize + kPresentOffset] == 1)
            ++present;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(frames) * 9; ++i)
    {
        const std::uint8_t* cell = cells + i * kCellRecordSize;
        if (cell[kPresentOffset] == 1 && static_cast<std::uint32_t>(CellWord(cell, 304)) >= present)
            return fail();
    }

    // Set before the loop below, since Cell computes its addresses from m_cells.
    m_data = data;
    m_dataSize = size;
    m_header = data;
    m_cells = cells;
    m_sets = sets;
    m_layout.assign(static_cast<std::size_t>(frames), SFrameLayout{});
    // A failed part lookup can throw midway; pages already counted are released before the
    // exception goes on to the caller.
    try
    {
        for (std::int32_t frame = 0; frame < frames; ++frame)
            for (int c = 0; c < 9; ++c)
            {
                const std::uint8_t* cell = Cell(frame, c);
                SFrameLayout& layout = m_layout[static_cast<std::size_t>(frame)];
                if (cell[kPresentOffset] != 1)
                    continue;
                // The part is found again by name through the part map; the index stored in the
                // record at 300 is not used.
                const std::string partName = FixedFieldText(cell + 4, kCellNameSize);
                CTexturePage* page = nullptr;
                std::uint32_t index = 0;
                if (g_pPartMap)
                    g_pPartMap->FindPart(page, partName.c_str(), &index);
                // Added even when the page is null, because skipping it would shift the positions
                // that later sequence numbers refer to.
                AddCellPart(page, static_cast<std::int32_t>(index));
                // The list took its own count, so the one that came with the lookup is given back.
                ReleasePage(page);
                layout.present[c] = 1;
                layout.x[c] = CellWord(cell, 308);
                layout.y[c] = CellWord(cell, 312);
                layout.w[c] = CellWord(cell, 316);
                layout.h[c] = CellWord(cell, 320);
            }
    }
    catch (...)
    {
        fail();
        throw;
    }
    // The result is ignored on purpose of the load's outcome: a default size below the minimum
    // leaves the natural layout, and the load still succeeds.
    SetSize(defaultWidth, defaultHeight);
    return true;
}

const std::uint8_t* CAnimation::Cell(std::int32_t frame, int cell) const
{
    return m_cells + (static_cast<std::size_t>(frame) * 9 + static_cast<std::size_t>(cell)) * kCellRecordSize;
}

// Does nothing when the source has no data or is this object. Listeners are not copied, and the
// current frame starts at 0 instead of -1.
void CAnimation::CopyFrom(const CAnimation& other)
{
    if (m_ownedBlock || !other.m_data || &other == this)
        return;
    ReleaseContent();
    if (other.m_file.Get() && g_pResrcManager)
        m_file = CEngineResrcRef(g_pResrcManager->AddRef(other.m_file.Get()));
    m_data = other.m_data;
    m_dataSize = other.m_dataSize;
    m_header = other.m_header;
    m_cells = other.m_cells;
    m_sets = other.m_sets;
    m_layout = other.m_layout;
    m_overrideFrame = other.m_overrideFrame;
    m_displayWidth = other.m_displayWidth;
    m_displayHeight = other.m_displayHeight;
    m_currentFrame = 0;
    // Goes through AddCellPart so that this list holds its own page counts and either animation
    // can be destroyed first.
    for (const SCellPart& part : other.m_cellParts)
        AddCellPart(part.page, part.index);
    m_controller.Assign(other.m_controller);
    // Connected again after the assignment so that steps call OnFrame on this object.
    ConnectController();
}

// Both frames are reset before Start, so a step delivered during the call is not overwritten.
// Until a step arrives, Draw shows nothing.
void CAnimation::Play(bool forward)
{
    m_currentFrame = -1;
    m_overrideFrame = -1;
    m_controller.SetForward(forward);
    m_controller.Start();
}

// The override pins frame 0 on screen until Play, resuming or a new Load lifts it.
void CAnimation::Stop()
{
    m_controller.Stop();
    m_currentFrame = 0;
    m_overrideFrame = 0;
}

// Pausing freezes the frame shown now. If that is -1, a hidden step, no override results. Resuming
// returns control to the timeline.
void CAnimation::SetPaused(bool paused)
{
    m_controller.SetPaused(paused);
    m_overrideFrame = paused ? m_currentFrame : -1;
}

void CAnimation::SetLoop(bool loop)
{
    m_controller.SetLoop(loop);
}

void CAnimation::SetCurrentFrame(std::int32_t frame)
{
    // Works because BuildAnimationData gives each step its frame number as value. The number is
    // not range-checked here; Draw ignores frames outside the list.
    m_controller.GoToValue(static_cast<std::uint32_t>(frame));
    m_currentFrame = frame;
    // Keeps a paused or stopped animation showing the chosen frame: paused on 5, a call with 2
    // shows 2.
    if (m_overrideFrame != -1)
        m_overrideFrame = frame;
}

std::int32_t CAnimation::GetCurrentFrame() const
{
    return m_overrideFrame != -1 ? m_overrideFrame : m_currentFrame;
}

std::int32_t CAnimation::GetFrameCount() const
{
    return m_header ? static_cast<std::int32_t>(m_layout.size()) : 0;
}

bool CAnimation::IsPlaying() const
{
    return m_controller.IsRunning();
}

bool CAnimation::IsForward() const
{
    return m_controller.IsForward();
}

void CAnimation::GetSize(CScreenRect& out) const
{
    out = GetFrameRect();
}

CScreenRect CAnimation::GetFrameRect() const
{
    CScreenRect rect;
    if (m_header)
    {
        rect.right = CellWord(m_header, 16);
        rect.bottom = CellWord(m_header, 20);
    }
    return rect;
}

// For each frame, takes the widest row and the tallest column of cells that have a fixed size on
// that axis. A row of 10, a cell with a horizontal mode bit, and 10 counts as 20. The result stays
// between 0 and kNoMinimum.
void CAnimation::GetMinimumSize(CScreenRect& out) const
{
    std::int32_t minimumWidth = kNoMinimum;
    std::int32_t minimumHeight = kNoMinimum;
    for (std::int32_t frame = 0; m_cells && frame < static_cast<std::int32_t>(m_layout.size()); ++frame)
    {
        std::int64_t widest = 0;
        std::int64_t tallest = 0;
        for (int line = 0; line < 3; ++line)
        {
            std::int64_t rowWidth = 0;
            std::int64_t columnHeight = 0;
            for (int i = 0; i < 3; ++i)
            {
                // Natural sizes of the cells: what the current size made of the edges does not count.
                const std::uint8_t* rowCell = Cell(frame, line * 3 + i);
                if (rowCell[kPresentOffset] == 1 && (CellWord(rowCell, 324) & 3) == 0)
                    rowWidth += CellWord(rowCell, 316);
                const std::uint8_t* columnCell = Cell(frame, i * 3 + line);
                if (columnCell[kPresentOffset] == 1 && (CellWord(columnCell, 328) & 12) == 0)
                    columnHeight += CellWord(columnCell, 320);
            }
            widest = std::max(widest, rowWidth);
            tallest = std::max(tallest, columnHeight);
        }
        minimumWidth = static_cast<std::int32_t>(std::min<std::int64_t>(minimumWidth, widest));
        minimumHeight = static_cast<std::int32_t>(std::min<std::int64_t>(minimumHeight, tallest));
    }
    out = CScreenRect();
    out.right = minimumWidth;
    out.bottom = minimumHeight;
}

bool CAnimation::SetSize(std::int32_t width, std::int32_t height)
{
    // An unchanged size returns before the minimum is computed, which keeps per-draw calls through
    // SetSizeAndDraw cheap.
    if (width == m_displayWidth && height == m_displayHeight)
        return true;
    CScreenRect minimum;
    GetMinimumSize(minimum);
    // Minimums are not below 0, so negative sizes are refused here and the previous layout stays.
    if (width < minimum.right || height < minimum.bottom)
        return false;
    m_displayWidth = width;
    m_displayHeight = height;
    if (!m_cells)
        return false;
    for (std::size_t frame = 0; frame < m_layout.size(); ++frame)
    {
        SFrameLayout& layout = m_layout[frame];
        // Only middle columns and rows are resized below, so these outer widths and heights are
        // still the natural ones after earlier resizing.
        const std::int32_t left = std::max({layout.w[0], layout.w[3], layout.w[6]});
        const std::int32_t right = std::max({layout.w[2], layout.w[5], layout.w[8]});
        const std::int32_t top = std::max({layout.h[0], layout.h[1], layout.h[2]});
        const std::int32_t bottom = std::max({layout.h[6], layout.h[7], layout.h[8]});
        // Cell sizes come from the file: differences are taken in 64 bits and kept in range.
        const auto difference = [](std::int64_t value) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
        };
        // With width 100, a left column of 10 and a right one of 20, the middle becomes 70.
        const std::int32_t middleWidth = difference(std::int64_t(width) - left - right);
        const std::int32_t middleHeight = difference(std::int64_t(height) - top - bottom);
        for (int c = 0; c < 9; ++c)
        {
            const std::uint8_t* cell = Cell(static_cast<std::int32_t>(frame), c);
            const std::int32_t x = CellWord(cell, 308);
            const std::int32_t y = CellWord(cell, 312);
            const std::int32_t w = CellWord(cell, 316);
            const std::int32_t h = CellWord(cell, 320);
            const int column = c % 3;
            const int row = c / 3;
            layout.present[c] = cell[kPresentOffset] == 1 ? 1 : 0;
            // The right column and bottom row are anchored to the far edge: at width 100, a cell
            // 20 wide goes to x 80. Other cells keep the position from their record.
            layout.x[c] = column == 2 ? difference(std::int64_t(width) - w) : x;
            layout.y[c] = row == 2 ? difference(std::int64_t(height) - h) : y;
            layout.w[c] = column == 1 ? middleWidth : w;
            layout.h[c] = row == 1 ? middleHeight : h;
        }
    }
    return true;
}

// The corners may come in either order: left 50 and right 10 give width 40.
bool CAnimation::SetSizeFromCorners(const CScreenRect& rect)
{
    return SetSize(std::abs(rect.right - rect.left), std::abs(rect.bottom - rect.top));
}

void CAnimation::SetSizeAndDraw(CRenderData& renderData, std::int32_t width, std::int32_t height,
                                const CScreenPoint& position)
{
    // A refused size is not reported; the animation is then drawn with its previous layout.
    SetSize(width, height);
    Draw(renderData, position);
}

void CAnimation::Draw(CRenderData& renderData, const CScreenPoint& position)
{
    // A negative override means none. If the current frame is negative as well, nothing is drawn.
    const std::int32_t frame = m_overrideFrame >= 0 ? m_overrideFrame : m_currentFrame;
    if (frame < 0 || frame >= GetFrameCount() || !m_cells)
        return;
    const SFrameLayout& layout = m_layout[static_cast<std::size_t>(frame)];
    const CScreenPoint& origin = renderData.GetOrigin();
    for (int c = 0; c < 9; ++c)
    {
        if (!layout.present[c])
            continue;
        const std::uint8_t* cell = Cell(frame, c);
        const std::int32_t horizontal = CellWord(cell, 324);
        const std::int32_t vertical = CellWord(cell, 328);
        // Bits 1 and 4 select mode 1 and win over bits 2 and 8, which select mode 2. One mode
        // serves both axes of the cell.
        std::uint32_t mode = 0;
        if ((horizontal & 1) || (vertical & 4))
            mode = 1;
        else if ((horizontal & 2) || (vertical & 8))
            mode = 2;
        const auto sequence = static_cast<std::size_t>(static_cast<std::uint32_t>(CellWord(cell, 304)));
        if (sequence >= m_cellParts.size() || !m_cellParts[sequence].page)
            continue;
        // Places and sizes come from the file: summed in 64 bits and kept to the 32-bit range.
        const auto fit = [](std::int64_t value)
        {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                                      std::numeric_limits<std::int32_t>::max()));
        };
        // Sizes are passed as magnitudes, taken in 64 bits: -2147483648 has no positive 32-bit
        // counterpart and ends as 2147483647.
        DrawTextureRect(m_cellParts[sequence].page, m_cellParts[sequence].index, renderData.GetRenderer2D(),
                        fit(std::int64_t{layout.x[c]} + origin.x + position.x),
                        fit(std::int64_t{layout.y[c]} + origin.y + position.y),
                        fit(std::llabs(std::int64_t{layout.w[c]})), fit(std::llabs(std::int64_t{layout.h[c]})), mode);
    }
}

SigC::Connection CAnimation::ConnectFrameChanged(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_frameChanged.connect(slot);
}

SigC::Connection CAnimation::ConnectFinished(const SigC::Slot0<void>& slot)
{
    return m_finished.connect(slot);
}

// A hidden step is stored and signalled as -1, so listeners must be ready for that value.
void CAnimation::OnFrame(std::int32_t frame, bool hidden)
{
    m_currentFrame = hidden ? -1 : frame;
    m_frameChanged.emit(m_currentFrame);
}

void CAnimation::OnFinished()
{
    m_finished.emit();
}

// The page may be null; the entry is still added and keeps its position.
std::size_t CAnimation::AddCellPart(CTexturePage* page, std::int32_t index)
{
    if (page && g_pNamedObjectRegistry)
        g_pNamedObjectRegistry->AddRef(page);
    m_cellParts.push_back(SCellPart{page, index});
    return m_cellParts.size() - 1;
}

CTexturePage* CAnimation::GetCellPage(std::size_t position) const
{
    return position < m_cellParts.size() ? m_cellParts[position].page : nullptr;
}

std::int32_t CAnimation::GetCellPartIndex(std::size_t position) const
{
    return position < m_cellParts.size() ? m_cellParts[position].index : -1;
}

void CAnimation::PingPages()
{
    if (!g_pResrcManager)
        return;
    for (const SCellPart& part : m_cellParts)
    {
        if (!part.page)
            continue;
        CBaseResrc* resource = part.page->m_isTexture ? static_cast<CBaseResrc*>(part.page->GetTexture())
                                                      : static_cast<CBaseResrc*>(part.page->GetImage());
        if (!resource)
            continue;
        // The extra count keeps the resource alive during Ping and is given back right after.
        g_pResrcManager->AddRef(resource);
        resource->Ping();
        g_pResrcManager->Release(resource);
    }
}
} // namespace NK2dLib
