/*
 * Builds a screen's controls from one of two sources: an ini file, whose sections are handed to
 * the control classes by kind, or a binary stream, from which the drawable factory makes the
 * children one after another. Either way the screen is passed as the parent. Copying goes through
 * the factory as well, while saving reports failure. The string table is loaded and unloaded with
 * the screen's own lifetime, and hit tests are refused so that the controls answer for themselves.
 */
#include "Screen.h"

#include "Application.h"
#include "Button.h"
#include "ComboBox.h"
#include "DrawableFactory.h"
#include "EditBox.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "NamedObjectRegistry.h"
#include "ResourceFileNames.h"
#include "ResourceRef.h"
#include "Slider.h"
#include "Static.h"
#include "TextBox.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <sstream>
#include <vector>

namespace NK2dLib
{
namespace
{
const char kScreenSource[] = "K2d\\Screen.cpp";

// A control described by an ini section: each class reads its own section when it is created.
using PropertiesCreator = CDrawable* (*)(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                         const char* iniFile);

// In processing order; the statics of "ANIM" sections are sent to the back of their siblings.
const struct
{
    const char* kind;
    PropertiesCreator create;
} kKinds[] = {
    {"BUTTON", &CButton::CreateWithProperties},   {"SLIDER", &CSlider::CreateWithProperties},
    {"TEXTBOX", &CTextBox::CreateWithProperties}, {"EDITBOX", &CEditBox::CreateWithProperties},
    {"LISTBOX", &CListBox::CreateWithProperties}, {"COMBOBOX", &CComboBox::CreateWithProperties},
    {"ANIM", &CStatic::CreateWithProperties},
};

constexpr std::uint32_t kListLength = 8192;
} // namespace

CScreen::CScreen(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_textTableName(name)
{
    if (g_pApplication)
        g_pApplication->LoadStringTable(m_textTableName.c_str());
}

CScreen::~CScreen()
{
    if (g_pApplication)
        g_pApplication->UnloadStringTable(m_textTableName.c_str());
}

CDrawable* CScreen::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CScreen>(windowName, parent, file);
}

CDrawable* CScreen::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CScreen>(windowName, parent);
}

const std::string& CScreen::GetClassName() const
{
    static const std::string name = "CScreen";
    return name;
}

bool CScreen::LoadProperties(const char* iniFile)
{
    if (!g_pNamedObjectRegistry || !iniFile)
        return false;
    CIniReader* reader = nullptr;
    try
    {
        reader = g_pNamedObjectRegistry->AcquireAs<CIniReader>(iniFile, 0);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kScreenSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return false;
    }
    CResourceRef held(reader);
    bool result = true;

    const std::string textureList = "TEXLIST" + std::to_string(m_definitionId);
    // A missing or zero count skips the texture lists. With a positive count a missing list makes
    // the result false, but the size and the controls are still read.
    const std::int32_t count = reader->GetInt(textureList.c_str(), "Count", 0);
    if (count > 0)
    {
        std::vector<char> files(kListLength);
        std::vector<char> ids(kListLength);
        const bool hasFiles = reader->Lookup(textureList.c_str(), "Files", files.data(), kListLength);
        const bool hasIds = reader->Lookup(textureList.c_str(), "IDs", ids.data(), kListLength);
        if (!hasFiles || !hasIds)
            result = false;
        else
        {
            std::istringstream tokens(std::string(ids.data()));
            std::string token;
            // Stops at the count or at the end of the IDs, whichever comes first: a count of 3
            // with the IDs "12 15" makes two requests.
            for (std::int32_t i = 0; i < count && tokens >> token; ++i)
                if (g_pResourceFileNames)
                    g_pResourceFileNames->GetTexturePageFileName(std::atoi(token.c_str()), nullptr);
        }
    }

    SetPosition(0, 0);
    const std::string screen = "SCREEN" + std::to_string(m_definitionId);
    char size[64] = {};
    // "800 600" gives 800 by 600; a lone "800" leaves the height at 0. A missing size makes the
    // result false without stopping the load.
    if (reader->Lookup(screen.c_str(), "Size", size, sizeof size))
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::sscanf(size, "%d %d", &width, &height);
        SetSize(width, height);
    }
    else
        result = false;

    for (const auto& kind : kKinds)
    {
        std::vector<std::string> sections;
        reader->ListSections(kind.kind, sections);
        const std::size_t kindLength = std::strlen(kind.kind);
        for (const std::string& section : sections)
        {
            std::int32_t id = 0;
            // The number follows the kind directly: "BUTTON12" is read from its seventh character
            // on and gives 12. A section with no number there belongs to no control and is passed
            // over.
            if (std::sscanf(section.c_str() + kindLength, "%d", &id) != 1)
                continue;
            const std::string number = std::to_string(id);
            DebugPrint(g_pErrorLog, kScreenSource, __LINE__, "%s ID %s\n", section.c_str(), number.c_str());
            // The file name in front keeps equal sections of different files apart. The number is
            // written anew from the parsed id, so "BUTTON007" in "a.ini" becomes "a.iniBUTTON7".
            const std::string windowName = iniFile + std::string(kind.kind) + number;
            const bool isStatic = std::strcmp(kind.kind, "ANIM") == 0;
            if (isStatic)
            {
                char position[64] = {};
                std::int32_t x = 0;
                std::int32_t y = 0;
                // A static without a position, with an unreadable one or at exactly 0 0 is not
                // created; the default "0 0" leads a missing entry to the same test.
                reader->GetString(section.c_str(), "Pos", "0 0", position, sizeof position);
                if (std::sscanf(position, "%d %d", &x, &y) != 2 || (x == 0 && y == 0))
                    continue;
            }
            CDrawable* control = kind.create(windowName, this, id, iniFile);
            if (isStatic && control)
                control->SendToBack();
        }
    }
    return result;
}

// The screen record is read and dropped, which moves the stream on to the child count. Without a
// factory a count above zero fails at the first child.
bool CScreen::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize];
    stream.Read(record, kRecordSize);
    std::uint32_t count = 0;
    stream >> count;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CDrawable* child = g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(this, stream) : nullptr;
        if (!child)
            return false;
        DebugPrint(g_pErrorLog, kScreenSource, __LINE__, "%s: Created Drawable type %s.\n", GetClassName().c_str(),
                   child->GetClassName().c_str());
    }
    return true;
}

bool CScreen::Save(CChunkStream& /*stream*/)
{
    return false;
}

void CScreen::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    if (!other || !m_children || !g_pDrawableFactory)
        return;
    // Iterates over a copy, because cloning creates drawables under another parent and may change
    // child lists on the way.
    const std::list<CObject*> children = *m_children;
    for (CObject* child : children)
        if (child->IsDrawable())
        {
            auto* drawable = static_cast<CDrawable*>(child);
            g_pDrawableFactory->CloneDrawable(drawable->GetClassName(),
                                              other->GetWindowName() + drawable->GetWindowName(), other, drawable);
        }
}

// With hit at 0 the window manager's HitTest passes over the screen. Its controls are entries of
// their own in the window order and are tested separately, so they can still be found.
void CScreen::OnHitTest(CHitTestMessage& message)
{
    message.hit = 0;
}
} // namespace NK2dLib
