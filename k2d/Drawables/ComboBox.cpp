/*
 * Joins an edit box, a button and a list box over one animated background, with the button opening
 * and closing the list. The parts come from the factory, from an ini section that names a
 * definition file and id for each, or from consecutive records in a stream; the last two routes
 * end with ConnectButton, since the click is bound to one particular button object. While m_loaded
 * is zero, drawing, playing and stopping the background are skipped. A part that could not be had
 * stays null, and the code using the parts checks for that.
 */
#include "ComboBox.h"

#include "Button.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "EditBox.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "RenderData.h"
#include "ResourceFileNames.h"
#include "VersionedFileException.h"

#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kComboBoxSource[] = "K2d\\ComboBox.cpp";
const char kComboBoxNoBackground[] = "-none-";

// Two numbers of a "%d %d" key; what does not parse stays at the default's -1.
std::pair<std::int32_t, std::int32_t> ComboBoxPair(CIniReader& reader, const char* section, const char* key)
{
    // A lone "120" gives 120 and -1, and a missing key gives -1 twice.
    char text[64] = {};
    reader.GetString(section, key, "-1 -1", text, sizeof text);
    int first = -1;
    int second = -1;
    std::sscanf(text, "%d %d", &first, &second);
    return {first, second};
}

std::string ComboBoxString(CIniReader& reader, const char* section, const char* key, const char* defaultValue)
{
    char text[CResourceFileNames::kPathSize] = {};
    reader.GetString(section, key, defaultValue, text, sizeof text);
    return text;
}

// The element in its role, or null; an element of another class is not kept.
template <class T> T* ComboBoxElement(CDrawable* element)
{
    T* kept = dynamic_cast<T*>(element);
    if (!kept)
        delete element;
    return kept;
}
} // namespace

CComboBox::CComboBox(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_background("", this)
{
}

CComboBox::~CComboBox() = default;

CDrawable* CComboBox::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CComboBox>(windowName, parent, file);
}

CDrawable* CComboBox::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* combo = new CComboBox(windowName, parent, -1);
    combo->SetFactoryCreated(true);
    // Without a factory the combo box is returned with its three parts null, where the button
    // pull-down returns null itself.
    if (!g_pDrawableFactory)
        return combo;
    try
    {
        // For a window named Lobby the edit box is called Lobby_edit here but Lobby_editbox when
        // built from properties, which matters to a lookup by name.
        combo->m_edit =
            ComboBoxElement<CEditBox>(g_pDrawableFactory->CreateDrawable("CEditBox", windowName + "_edit", combo));
        combo->m_button =
            ComboBoxElement<CButton>(g_pDrawableFactory->CreateDrawable("CButton", windowName + "_button", combo));
        combo->m_list =
            ComboBoxElement<CListBox>(g_pDrawableFactory->CreateDrawable("CListBox", windowName + "_listbox", combo));
    }
    catch (...)
    {
        delete combo;
        throw;
    }
    return combo;
}

CDrawable* CComboBox::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile)
{
    return CreateDrawableWithProperties<CComboBox>(windowName, parent, definitionId, iniFile);
}

const std::string& CComboBox::GetClassName() const
{
    static const std::string name = "CComboBox";
    return name;
}

void CComboBox::DeleteElements()
{
    delete m_button;
    delete m_edit;
    delete m_list;
    m_button = nullptr;
    m_edit = nullptr;
    m_list = nullptr;
}

// Needed once for each new button: the old connection goes with the deleted button, and connecting
// the same one twice would toggle the list twice per click, leaving it as it was.
void CComboBox::ConnectButton()
{
    if (m_button)
        m_button->ConnectClicked(SigC::slot(*this, &CComboBox::OnButtonClicked), false);
}

bool CComboBox::LoadProperties(const char* iniFile)
{
    CResourceRef held;
    try
    {
        // Held until the method ends, because the reader below is taken from this resource.
        held = AcquireDefinitionFile(iniFile);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kComboBoxSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return false;
    }
    CIniReader* reader = DefinitionReader(held);
    if (!reader)
        return false;
    // The longest result is "Combobox-2147483648", 19 characters and the terminator, so 32 is
    // enough.
    char section[32];
    std::snprintf(section, sizeof section, "Combobox%d", m_definitionId);
    const auto [width, height] = ComboBoxPair(*reader, section, "Size");
    // A missing Size reads as -1 -1 and so becomes 1 by 1, while a missing Pos is passed on as -1,
    // -1.
    SetSize(std::abs(width), std::abs(height));
    const auto [x, y] = ComboBoxPair(*reader, section, "Pos");
    SetPosition(x, y);

    const std::string base = ComboBoxString(*reader, section, "Backfile", "PRF_DEF_FILENAME");
    const std::int32_t index = reader->GetInt(section, "Background", 1);
    char fileName[CResourceFileNames::kPathSize] = {};
    // An index of -1 means no background and skips the file lookup; a missing key gives 1.
    if (index != -1 && CResourceFileNames::EnsureAnimationFile(base.c_str(), index, fileName))
    {
        m_background.Clear();
        LoadAnimationFile(m_background, fileName);
        // Takes its size from the rectangle, so the SetSize above has to come first.
        m_background.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
        m_backgroundName = fileName;
        m_loaded = 1;
        StartShownBackground();
    }

    m_editFile = ComboBoxString(*reader, section, "EditFile", "default.ini");
    m_buttonFile = ComboBoxString(*reader, section, "BtnFile", "default.ini");
    m_listFile = ComboBoxString(*reader, section, "ListFile", "default.ini");
    m_editId = reader->GetInt(section, "EditID", 0);
    m_buttonId = reader->GetInt(section, "ButtonID", 0);
    m_listId = reader->GetInt(section, "ListID", 0);

    DeleteElements();
    // An element whose definition file cannot be read stays null, as one whose record yields nothing.
    const auto make = [this]<class T>(T*& slot, const char* suffix, std::int32_t id, const std::string& file)
    {
        // Caught for each part on its own, so one missing file is logged and the others are still
        // made; an exception of another type leaves the method.
        try
        {
            slot = ComboBoxElement<T>(T::CreateWithProperties(m_windowName + suffix, this, id, file.c_str()));
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kComboBoxSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(),
                       file.c_str());
        }
    };
    make(m_edit, "_editbox", m_editId, m_editFile);
    make(m_button, "_button", m_buttonId, m_buttonFile);
    make(m_list, "_listbox", m_listId, m_listFile);
    ConnectButton();
    return true;
}

bool CComboBox::Load(CChunkStream& stream)
{
    try
    {
        if (!CDrawable::Load(stream))
            return false;
        std::uint8_t record[kRecordSize] = {};
        stream.Read(record, kRecordSize);
        // The name starts after the record's first four bytes, which are not used here.
        m_backgroundName = FixedFieldText(record + 4, kNameSize);
        // For the marker name, the background and m_loaded keep the values they had.
        if (m_backgroundName != kComboBoxNoBackground)
        {
            m_background.Clear();
            // A failed load leaves 0 here, so OnDraw, OnShow and OnHide pass the background by.
            m_loaded = LoadAnimationFile(m_background, m_backgroundName.c_str()) ? 1 : 0;
            m_background.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
            StartShownBackground();
        }
        DeleteElements();
        const auto read = [&]() -> CDrawable*
        { return g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(this, stream) : nullptr; };
        // Each call takes the next record, so the order of these three lines is that of the stored
        // data.
        m_edit = ComboBoxElement<CEditBox>(read());
        m_button = ComboBoxElement<CButton>(read());
        m_list = ComboBoxElement<CListBox>(read());
    }
    catch (const CVersionedFileException&)
    {
        // The combo box is deleted next; its elements go first, as the load made them.
        DeleteElements();
        return false;
    }
    catch (...)
    {
        DeleteElements();
        throw;
    }
    // Comes after the records, when the new button is in place. A null part does not make the load
    // fail, unlike in the pull-down.
    ConnectButton();
    return true;
}

bool CComboBox::Save(CChunkStream&)
{
    return true;
}

void CComboBox::ResetProperties() {}

void CComboBox::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CComboBox*>(other);
    if (!target || target == this)
        return;
    // Goes along with the background copied below, so that the target draws it only if there is
    // one; file names and ids are not copied.
    target->m_loaded = m_loaded;
    if (m_button && target->m_button)
        m_button->CopyTo(target->m_button);
    if (m_edit && target->m_edit)
        m_edit->CopyTo(target->m_edit);
    if (m_list && target->m_list)
        m_list->CopyTo(target->m_list);
    target->m_background.CopyFrom(m_background);
}

void CComboBox::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    if (!m_loaded)
        return;
    CRenderData* context = message.GetRenderData();
    if (!context)
        return;
    // Set to full white so that a colour left by earlier drawing does not tint the background.
    context->SetColor(0xFFFFFFFFu);
    m_background.Draw(*context, CScreenPoint(0, 0));
}

void CComboBox::OnShow(CMessage&)
{
    // The IsPlaying check keeps a repeated show from starting a running animation again.
    if (m_loaded && !m_background.IsPlaying())
        m_background.Play(true);
}

void CComboBox::StartShownBackground()
{
    // The common record shows the combo box before its background is there, and drawing does not start it:
    // without this a shown combo box would never show its background.
    if (IsVisible() && m_loaded && !m_background.IsPlaying())
        m_background.Play(true);
}

void CComboBox::OnHide(CMessage&)
{
    if (m_loaded && m_background.IsPlaying())
        m_background.Stop();
}

void CComboBox::OnButtonClicked()
{
    // A list-box record that yielded nothing leaves only the end of editing.
    if (m_list)
        m_list->SetVisible(!m_list->IsVisible());
    // Runs whether the click opened or closed the list.
    CEditBox::NotifyEdit(this);
}
} // namespace NK2dLib
