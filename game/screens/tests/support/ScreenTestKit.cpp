/*
 * Runs game screens without a display on top of the widget fixture. SetUp puts the kit's clock,
 * message sink, frame counter and message filter into the program's globals, and TearDown takes
 * them out before the fixture's own end. Tests mount layouts or the sample world, feed input
 * through the window manager and move time with Frame; what happens collects in the sink and the
 * two records, which tests read or empty. The layout check joins these: it opens a screen, closes
 * it, runs a frame and picks the binding complaints out of the sink's new lines.
 */
#include "ScreenTestKit.h"

#include "Clock.h"
#include "FrameCounter.h"
#include "LibraryGlobals.h"
#include "ResourceFileNames.h"
#include "ResrcStaticImage.h"
#include "WindowManager.h"

#include <algorithm>
#include <cctype>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

using namespace NK2dLib;

namespace
{
// Takes the dynamic type, so a derived screen reports its own name. If demangling fails, the raw
// type name is used. The demangled buffer comes from malloc, hence the free, which also accepts
// null.
std::string ClassName(const ScreenController& screen)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(screen).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(screen).name();
    std::free(demangled);
    // Cuts the scopes off: "Outer::CMyScreen" becomes "CMyScreen".
    if (const std::size_t colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

// Both parts must match: the "): control " of a binding line, and either " missing" at the very
// end or " is not a " anywhere. Other debugger output that merely mentions a control is passed
// over.
bool IsControlLine(const std::string& line)
{
    return line.find("): control ") != std::string::npos &&
           (line.ends_with(" missing") || line.find(" is not a ") != std::string::npos);
}
} // namespace

// Answers at once instead of waiting for a user; 1 is the platform's IDOK.
int CRecordingMessageSink::MessageBox(HWND, std::string_view text, std::string_view caption, UINT)
{
    boxes.push_back(std::string(caption) + ": " + std::string(text));
    return 1;
}

void CRecordingMessageSink::DebugOutput(std::string_view text)
{
    // Output may arrive in pieces, so text without a line end waits here. "ab" followed by "c\nd"
    // records the line "abc" and keeps "d" pending; a last line that never ends does not reach the
    // lines.
    m_pending += text;
    for (std::size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n'))
    {
        lines.push_back(m_pending.substr(0, end));
        m_pending.erase(0, end + 1);
    }
}

std::vector<std::string> CRecordingMessageSink::LinesWith(const std::string& part) const
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

std::vector<std::string> CRecordingMessageSink::ControlLines() const
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (IsControlLine(line))
            found.push_back(line);
    return found;
}

void CRecordingMessageSink::Clear()
{
    lines.clear();
    boxes.clear();
    m_pending.clear();
}

// Remembers which application it joined, because the global may point elsewhere by the time the
// record is destroyed.
CMessageRecord::CMessageRecord() : CObject("", nullptr), m_watched(g_pApplication)
{
    if (m_watched)
        m_watched->AddMessageFilter(this);
}

CMessageRecord::~CMessageRecord()
{
    // Unregisters only while the watched application is still the current one; otherwise the
    // stored pointer may no longer be valid and is not followed.
    if (m_watched && m_watched == g_pApplication)
        m_watched->RemoveMessageFilter(this);
}

// Runs for each message before its delivery, so a null target must be expected and is written as
// "null". The cast to a drawable relies on the IsDrawable test before it. Returning false lets the
// message travel on.
bool CMessageRecord::FilterMessage(CObject* target, CMessage& message)
{
    std::string name = "null";
    if (target)
        name = target->IsDrawable() ? static_cast<CDrawable*>(target)->GetWindowName() : target->GetClassName();
    entries.push_back(name + ":" + std::to_string(message.GetType()));
    return false;
}

std::vector<std::string> CMessageRecord::Of(std::uint32_t type) const
{
    // The colon belongs to the pattern: without it, type 5 would also match an entry ending in
    // ":15".
    const std::string ending = ":" + std::to_string(type);
    std::vector<std::string> found;
    for (const std::string& entry : entries)
        if (entry.ends_with(ending))
            found.push_back(entry);
    return found;
}

std::vector<std::string> CMessageRecord::Take()
{
    std::vector<std::string> taken;
    // The swap hands over the entries and leaves the record empty, so the next Take holds just
    // what came after this one.
    taken.swap(entries);
    return taken;
}

std::vector<std::string> CSlotRecord::Take()
{
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

std::vector<std::uint8_t> TestTextTable(const std::vector<STestText>& texts)
{
    // A number given twice reads as its last entry, so a test's own wording stands over a catalogue run that spans
    // it, whatever the order the sort would otherwise leave equal numbers in.
    std::vector<STestText> sorted = texts;
    // Ids are ordered as signed numbers, so 0xFFFFFFFF (-1) comes before 0. The sort has to be
    // stable: the pass below lets the later of two equal ids win, which means the caller's later
    // entry only if their order survives.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const STestText& a, const STestText& b)
                     { return static_cast<std::int32_t>(a.id) < static_cast<std::int32_t>(b.id); });
    std::vector<STestText> unique;
    for (const STestText& text : sorted)
        if (!unique.empty() && unique.back().id == text.id)
            unique.back() = text;
        else
            unique.push_back(text);
    sorted = std::move(unique);
    // The index of (id, offset, 0) words, then the UTF-16 texts one after the other.
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> body;
    // Appends the value as four bytes, lowest first: 0x01020304 becomes 04 03 02 01.
    const auto word = [](std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // Offsets count from the start of the whole table, and the index takes three words, 12 bytes,
    // per text. With texts 7 (no arguments) and 8 (two), the first offset is 24; "7" fills two
    // bytes, so the second is 26.
    const auto start = static_cast<std::uint32_t>(sorted.size() * 12);
    for (const STestText& text : sorted)
    {
        std::string wording = std::to_string(text.id);
        if (text.arguments > 0)
        {
            // Two arguments on id 8 give "8(%1,%2)".
            wording += "(";
            for (int k = 1; k <= text.arguments; ++k)
                wording += (k > 1 ? ",%" : "%") + std::to_string(k);
            wording += ")";
        }
        word(index, text.id);
        word(index, start + static_cast<std::uint32_t>(body.size()));
        word(index, 0);
        // The wording is plain ASCII, so a zero high byte makes each character a UTF-16 unit. No
        // terminator is written between texts.
        for (char c : wording)
        {
            body.push_back(static_cast<std::uint8_t>(c));
            body.push_back(0);
        }
    }
    index.insert(index.end(), body.begin(), body.end());
    return index;
}

void ScreenTestKit::SetUp()
{
    // Comes first, since the lines below already use the fixture's resource manager and file
    // names.
    GameWidgetFixture::SetUp();
    // The kit runs without the image library, so an image can tell its size only by throwing. The minimap
    // measures its backgrounds as it takes them (the sample world's sea, battle area and town maps): those stay
    // absent here, the other images are the engine's and load their pixels only when drawn.
    m_manager->absent = [](const std::string& name, unsigned type)
    {
        if (type != CResrcStaticImage::kTypeId)
            return false;
        // Names are compared in lower case with backslashes, so "Minimap/Town1" meets the pattern
        // "minimap\town" as well.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(c == '/' ? '\\' : std::tolower(c)); });
        for (const char* measured : {"sarnothminimap", "sarnothseabattlemap", "minimap\\town"})
            if (lower.find(measured) != std::string::npos)
                return true;
        return false;
    };
    // The clock and the sink are members of this fixture, so the platform layer holds plain
    // pointers to them until TearDown clears these.
    NWin32::SetClock(&m_clock);
    NWin32::SetMessageSink(&m_sink);
    m_frames = std::make_unique<CFrameCounter>();
    g_pFrameCounter = m_frames.get();
    m_frames->Reset();
    m_messages = std::make_unique<CMessageRecord>();
    // The game's fonts of fixed metrics, compiled where the layouts name them.
    WriteGameFonts();
    // Kept as a copy, because the next call replaces the name it was read from. The font checks
    // are EXPECT rather than ASSERT, so the old name is put back even when a font fails.
    const std::string before = g_pResourceFileNames->GetFontBaseName();
    g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
    for (std::int32_t pixels : {12, 13, 16})
        EXPECT_TRUE(g_pResourceFileNames->GetFontFileName(pixels, nullptr)) << "font " << pixels;
    g_pResourceFileNames->SetFontBaseName(before.c_str());
}

void ScreenTestKit::TearDown()
{
    // What the test destroyed is deleted by the frame's deferred work; the window manager's end would only name
    // a drawable that never joined the drawing order.
    g_pWindowManager->UpdateFrame();
    // Goes while the application is still there, so that its destructor can unregister the filter.
    m_messages.reset();
    m_application.UnloadStringTableFromMemory("ScreenTestKit");
    // The global is cleared before the counter dies, so it never points at a deleted object.
    g_pFrameCounter = nullptr;
    m_frames.reset();
    NWin32::SetMessageSink(nullptr);
    NWin32::SetClock(nullptr);
    GameWidgetFixture::TearDown();
}

// The table is registered under the same name that TearDown unloads. A failed ASSERT leaves only
// this function; the calling test runs on.
void ScreenTestKit::LoadTexts(const std::vector<STestText>& texts)
{
    const std::vector<std::uint8_t> table = TestTextTable(texts);
    ASSERT_TRUE(m_application.LoadStringTableFromMemory("ScreenTestKit", table.data(),
                                                        static_cast<std::uint32_t>(table.size())));
}

namespace
{
// Works on its own copy of the root, so the caller's description stays as it was. A root of the
// bare class "CDrawable" becomes a "CScreen"; a more specific class name is kept.
std::string ScreenBytes(SScreenDrawable root)
{
    root.isScreen = true;
    if (root.className == "CDrawable")
        root.className = "CScreen";
    const std::vector<std::uint8_t> bytes = WriteScreenFile(root);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

void ScreenTestKit::WriteLayout(const std::string& file, SScreenDrawable root)
{
    WriteFile(file, ScreenBytes(std::move(root)));
}

void ScreenTestKit::MountLayouts(const std::map<std::string, SScreenDrawable>& layouts)
{
    std::map<std::string, std::string> entries;
    for (const auto& [file, root] : layouts)
        entries[file] = ScreenBytes(root);
    Mount(entries);
}

void ScreenTestKit::MountScreens(const std::vector<NSampleWorld::SScreenLayout>& screens)
{
    MountSampleWorld(NSampleWorld::ScreenFiles(screens));
}

// Replaces the mounted archive as a whole, so an earlier patch is gone after the next call. The
// order matters: the application lets go of the old container before it is released, and gets the
// new one once its archives are appended.
void ScreenTestKit::MountSampleWorld(const std::map<std::string, std::string>& patch)
{
    // A screen closed since the last frame still holds its pictures until the deferred deletion, and the resource
    // manager refuses a new archive while anything is open.
    if (g_pWindowManager)
        g_pWindowManager->UpdateFrame();
    m_application.SetArchive(nullptr);
    if (m_archive)
        arc_ReleaseContainer(m_archive);
    const std::filesystem::path world = VENDRAL_SAMPLE_WORLD;
    std::vector<std::string> archives = {(world / "smain.cpr").string(), (world / "sloca.cpr").string()};
    if (!patch.empty())
    {
        // Zipped beside the test's other files under a name of its own.
        const std::string name = "screenkit" + std::to_string(++m_patches) + ".cpr";
        // MountZip is called here for the file it writes; its container is released at once and
        // the file is appended by name below. The counter gives each patch a fresh name:
        // "screenkit1.cpr", then "screenkit2.cpr".
        arc_ReleaseContainer(MountZip(name, patch));
        archives.push_back(name);
    }
    m_archive = arc_CreateContainerEx("ScreenTestKit", 4);
    for (const std::string& archive : archives)
        EXPECT_EQ(arc_AppendArchive(m_archive, archive.c_str()), 1) << archive;
    m_application.SetArchive(m_archive);
    // Read after the new archive is set, since the part map's path lies inside it.
    EXPECT_TRUE(g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
}

std::vector<std::string> ScreenTestKit::LayoutProblems(const std::function<ScreenController*()>& make,
                                                       const SLayoutCheck& check)
{
    // Marks where this check's output begins, so complaints of screens opened earlier in the test
    // are not counted again.
    const std::size_t before = m_sink.lines.size();
    std::vector<std::string> problems;
    {
        // The screen lives only in this block, so it is deleted before the frame below does the
        // deferred work.
        std::unique_ptr<ScreenController> screen(make());
        screen->Init(check.parent);
        if (check.ownLayout && !screen->GetScreen())
            problems.push_back("(" + ClassName(*screen) + "): the screen's layout did not load");
        screen->Close();
    }
    // Runs the deferred deletion without moving the clock. Lines written during this frame still
    // count, because the loop reads the size afterwards.
    Frame(0);
    for (std::size_t i = before; i < m_sink.lines.size(); ++i)
    {
        if (IsControlLine(m_sink.lines[i]))
            problems.push_back(m_sink.lines[i]);
    }
    return problems;
}

// Mounts the plain sample world first, which drops a test's own patch; to check patched layouts,
// call LayoutProblems directly.
void ScreenTestKit::ExpectCompleteLayout(const std::function<ScreenController*()>& make, const SLayoutCheck& check)
{
    MountSampleWorld();
    for (const std::string& problem : LayoutProblems(make, check))
        ADD_FAILURE() << problem;
}

// The clock moves before the frame runs, so timers due within the step fire in this very frame.
void ScreenTestKit::Frame(std::uint32_t milliseconds)
{
    m_clock.Advance(milliseconds);
    m_application.RunFrame();
}

void ScreenTestKit::MoveMouse(const CScreenPoint& point)
{
    // Drawables created since the last frame join the drawing order first, so that the pointer can meet them.
    g_pWindowManager->UpdateFrame();
    g_pWindowManager->OnMouseMove(point);
}

// The button call carries no point, so the pointer has to be moved there first.
void ScreenTestKit::Press(const CScreenPoint& point)
{
    MoveMouse(point);
    g_pWindowManager->OnLeftButtonDown();
}

void ScreenTestKit::Release(const CScreenPoint& point)
{
    MoveMouse(point);
    g_pWindowManager->OnLeftButtonUp();
}

// Release moves the mouse again and so updates the window manager once more: a drawable created by
// the press can already lie under the pointer at the release.
void ScreenTestKit::Click(const CScreenPoint& point)
{
    Press(point);
    Release(point);
}

// Starts from the drawable's own coordinates, (50, 20) for one of 100 x 40, and converts that
// point to the display.
CScreenPoint ScreenTestKit::Middle(const CDrawable& drawable)
{
    CScreenPoint point(drawable.GetRect().Width() / 2, drawable.GetRect().Height() / 2);
    drawable.LocalToScreen(point);
    return point;
}

void ScreenTestKit::KeyUp(std::uint32_t key)
{
    g_pWindowManager->OnKeyUp(key, 1, 0);
}

// Key codes of letters are their capitals and those of digits their characters, so "a1\n" sends
// 65, 49 and 13. Each key is released before the next goes down.
void ScreenTestKit::Type(const std::string& keys)
{
    for (char c : keys)
    {
        const std::uint32_t key =
            c == '\n' ? 13u : static_cast<std::uint32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        g_pWindowManager->OnKeyDown(key, 1, 0);
        g_pWindowManager->OnKeyUp(key, 1, 0);
    }
}

namespace NScreenKit
{
SScreenDrawable Plain(const std::string& className, const std::string& name, const SRect& rect)
{
    return NSampleWorld::NLayout::Plain(className.c_str(), name, rect);
}

// The format must take exactly one int. A result longer than 95 characters is cut off.
std::string Numbered(const char* format, int number)
{
    char name[96];
    std::snprintf(name, sizeof name, format, number);
    return name;
}
} // namespace NScreenKit
