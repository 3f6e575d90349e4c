#include "DrawableFactory.h"

#include "Button.h"
#include "ButtonPullDown.h"
#include "ByteReader.h"
#include "ChunkFile.h"
#include "ComboBox.h"
#include "Diagram.h"
#include "Drawable.h"
#include "EditBox.h"
#include "FixedField.h"
#include "ListBox.h"
#include "NotBuiltYet.h"
#include "ProgressBar.h"
#include "ProgressControl.h"
#include "Screen.h"
#include "Slider.h"
#include "Spinner.h"
#include "Static.h"
#include "StaticImg.h"
#include "TTipSimple.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "VersionedFileException.h"
#include "VideoQVM.h"

#include <array>
#include <utility>

namespace NK2dLib
{
namespace
{
const char kDefaultScriptFolder[] = "scripts\\";

// The library's classes in the order of their ids; the controls come with their own code.
constexpr std::array<const char*, 19> kLibraryClasses = {
    "CScreen",  "CStatic",    "CEditBox",     "CTextBox",         "CSlider",    "CSpinner",   "CListBox",
    "CButton",  "CComboBox",  "CProgressBar", "CProgressControl", "CDiagram",   "CStaticImg", "CButtonPullDown",
    "C3DScene", "CTextBoxEx", "CVideoQVM",    "CDrawable",        "CTTipSimple"};

// A class whose code is not there yet: a screen that names it does not load, and creating it says so.
CDrawable* LoadNotBuilt(const std::string&, CObject*, CChunkStream*)
{
    return nullptr;
}

template <std::size_t Id> CDrawable* CreateNotBuilt(const std::string&, CObject*)
{
    throw CNotBuiltYet(std::string(kLibraryClasses[Id]) + "::CreateInstance");
}

template <std::size_t... Ids> constexpr auto NotBuiltCreators(std::index_sequence<Ids...>)
{
    return std::array<CDrawableFactory::CreateCreator, sizeof...(Ids)>{&CreateNotBuilt<Ids>...};
}
} // namespace

CDrawableFactory::CDrawableFactory() : m_scriptFolder(kDefaultScriptFolder)
{
    static constexpr auto notBuilt = NotBuiltCreators(std::make_index_sequence<kLibraryClasses.size()>());
    for (std::uint32_t id = 0; id < kLibraryClasses.size(); ++id)
    {
        LoadCreator load = &LoadNotBuilt;
        CreateCreator create = notBuilt[id];
        if (id == 0)
        {
            load = &CScreen::LoadInstance;
            create = &CScreen::CreateInstance;
        }
        else if (id == 17)
        {
            load = &CDrawable::LoadInstance;
            create = &CDrawable::CreateInstance;
        }
        else if (id == 1)
        {
            load = &CStatic::LoadInstance;
            create = &CStatic::CreateInstance;
        }
        else if (id == 3)
        {
            load = &CTextBox::LoadInstance;
            create = &CTextBox::CreateInstance;
        }
        else if (id == 7)
        {
            load = &CButton::LoadInstance;
            create = &CButton::CreateInstance;
        }
        else if (id == 4)
        {
            load = &CSlider::LoadInstance;
            create = &CSlider::CreateInstance;
        }
        else if (id == 6)
        {
            load = &CListBox::LoadInstance;
            create = &CListBox::CreateInstance;
        }
        else if (id == 12)
        {
            load = &CStaticImg::LoadInstance;
            create = &CStaticImg::CreateInstance;
        }
        else if (id == 18)
        {
            load = &CTTipSimple::LoadInstance;
            create = &CTTipSimple::CreateInstance;
        }
        else if (id == 15)
        {
            load = &CTextBoxEx::LoadInstance;
            create = &CTextBoxEx::CreateInstance;
        }
        else if (id == 11)
        {
            load = &CDiagram::LoadInstance;
            create = &CDiagram::CreateInstance;
        }
        else if (id == 2)
        {
            load = &CEditBox::LoadInstance;
            create = &CEditBox::CreateInstance;
        }
        else if (id == 5)
        {
            load = &CSpinner::LoadInstance;
            create = &CSpinner::CreateInstance;
        }
        else if (id == 8)
        {
            load = &CComboBox::LoadInstance;
            create = &CComboBox::CreateInstance;
        }
        else if (id == 9)
        {
            load = &CProgressBar::LoadInstance;
            create = &CProgressBar::CreateInstance;
        }
        else if (id == 10)
        {
            load = &CProgressControl::LoadInstance;
            create = &CProgressControl::CreateInstance;
        }
        else if (id == 13)
        {
            load = &CButtonPullDown::LoadInstance;
            create = &CButtonPullDown::CreateInstance;
        }
        else if (id == 16)
        {
            load = &CVideoQVM::LoadInstance;
            create = &CVideoQVM::CreateInstance;
        }
        RegisterDrawableClass(kLibraryClasses[id], id, load, create);
    }
}

CDrawableFactory::~CDrawableFactory() = default;

bool CDrawableFactory::RegisterDrawableClass(const std::string& className, std::uint32_t classId, LoadCreator load,
                                             CreateCreator create)
{
    if (m_ids.count(classId) || m_classes.count(className))
        return false;
    m_ids.emplace(classId, className);
    m_classes.emplace(className, SCreators{load, create});
    return true;
}

CDrawable* CDrawableFactory::CreateDrawable(const std::string& className, const std::string& windowName,
                                            CObject* parent)
{
    auto it = m_classes.find(className);
    if (it == m_classes.end() || !it->second.create)
        return nullptr;
    return it->second.create(windowName, parent);
}

CDrawable* CDrawableFactory::CreateAndLoad(const std::string& className, const std::string& windowName, CObject* parent,
                                           CChunkStream& file)
{
    auto it = m_classes.find(className);
    if (it == m_classes.end() || !it->second.load)
        return nullptr;
    return it->second.load(windowName, parent, &file);
}

CDrawable* CDrawableFactory::CloneDrawable(const std::string& className, const std::string& windowName, CObject* parent,
                                           CDrawable* source)
{
    CDrawable* clone = CreateDrawable(className, windowName, parent);
    if (!clone)
        return nullptr;
    if (source)
        source->CopyTo(clone);
    clone->SetWindowName(windowName);
    return clone;
}

CDrawable* CDrawableFactory::CreateFromFile(CObject* parent, CChunkStream& file)
{
    const bool named = file.GetVersion() >= kNamedClassVersion;
    std::uint8_t record[kRecordSize] = {};
    try
    {
        file.Read(record, named ? kRecordSize : kOldRecordSize);
    }
    catch (const CVersionedFileException&)
    {
        return nullptr;
    }
    std::string className;
    std::string windowName;
    if (named)
    {
        const std::string replacement = FixedFieldText(record + 344, 72);
        className = replacement.empty() ? FixedFieldText(record + 16, 64) : replacement;
        windowName = FixedFieldText(record + 80, 264);
    }
    else
    {
        CByteReader reader(record + 12, 4);
        if (!GetClassNameById(reader.U32(), className))
            return nullptr;
        windowName = FixedFieldText(record + 16, 268);
    }
    return CreateAndLoad(className, windowName, parent, file);
}

CDrawable* CDrawableFactory::LoadScreenFile(const char* fileName, CObject* parent)
{
    if (!fileName)
        return nullptr;
    CChunkFile file;
    if (file.Open(fileName, CChunkStream::MODE_READ) ||
        file.Open((m_scriptFolder + fileName).c_str(), CChunkStream::MODE_READ))
        return CreateFromFile(parent, file);
    return nullptr;
}

bool CDrawableFactory::GetClassNameById(std::uint32_t classId, std::string& className) const
{
    auto it = m_ids.find(classId);
    if (it == m_ids.end())
        return false;
    className = it->second;
    return true;
}

std::int32_t CDrawableFactory::GetClassIdByName(const std::string& className) const
{
    std::int32_t found = -1;
    for (const auto& [id, name] : m_ids)
        if (name == className)
            found = static_cast<std::int32_t>(id);
    return found;
}

std::uint32_t CDrawableFactory::GetFreeClassId() const
{
    std::uint32_t id = 0;
    for (const auto& entry : m_ids)
    {
        if (entry.first != id)
            break;
        ++id;
    }
    return id;
}
} // namespace NK2dLib
