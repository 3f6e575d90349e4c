/*
 * Keeps the drawable classes in two maps, id to name and name to creators, and turns a class name
 * or a file record into a new drawable. The constructor fills both maps from a fixed table, and
 * later registrations go through the same method. Loading a screen file opens it, reads one class
 * record, resolves the class name and hands the same stream to that class's load creator, which
 * reads on from there. Ids matter only for older records, since creation itself looks classes up
 * by name.
 */
#include "DrawableFactory.h"

#include "3DScene.h"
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

namespace NK2dLib
{
namespace
{
// Ends in a separator because file names are appended to it directly.
const char kDefaultScriptFolder[] = "scripts\\";

struct SLibraryClass
{
    const char* name;
    CDrawableFactory::LoadCreator load;
    CDrawableFactory::CreateCreator create;
};

// The library's classes in the order of their ids.
const std::array<SLibraryClass, 19> kLibraryClasses = {{
    {"CScreen", &CScreen::LoadInstance, &CScreen::CreateInstance},
    {"CStatic", &CStatic::LoadInstance, &CStatic::CreateInstance},
    {"CEditBox", &CEditBox::LoadInstance, &CEditBox::CreateInstance},
    {"CTextBox", &CTextBox::LoadInstance, &CTextBox::CreateInstance},
    {"CSlider", &CSlider::LoadInstance, &CSlider::CreateInstance},
    {"CSpinner", &CSpinner::LoadInstance, &CSpinner::CreateInstance},
    {"CListBox", &CListBox::LoadInstance, &CListBox::CreateInstance},
    {"CButton", &CButton::LoadInstance, &CButton::CreateInstance},
    {"CComboBox", &CComboBox::LoadInstance, &CComboBox::CreateInstance},
    {"CProgressBar", &CProgressBar::LoadInstance, &CProgressBar::CreateInstance},
    {"CProgressControl", &CProgressControl::LoadInstance, &CProgressControl::CreateInstance},
    {"CDiagram", &CDiagram::LoadInstance, &CDiagram::CreateInstance},
    {"CStaticImg", &CStaticImg::LoadInstance, &CStaticImg::CreateInstance},
    {"CButtonPullDown", &CButtonPullDown::LoadInstance, &CButtonPullDown::CreateInstance},
    {"C3DScene", &C3DScene::LoadInstance, &C3DScene::CreateInstance},
    {"CTextBoxEx", &CTextBoxEx::LoadInstance, &CTextBoxEx::CreateInstance},
    {"CVideoQVM", &CVideoQVM::LoadInstance, &CVideoQVM::CreateInstance},
    {"CDrawable", &CDrawable::LoadInstance, &CDrawable::CreateInstance},
    {"CTTipSimple", &CTTipSimple::LoadInstance, &CTTipSimple::CreateInstance},
}};
} // namespace

CDrawableFactory::CDrawableFactory() : m_scriptFolder(kDefaultScriptFolder)
{
    // The id is the position in the table, so CScreen is 0 and CTTipSimple is 18. Old records
    // store these numbers, so inserting or reordering entries would make them load as other
    // classes.
    for (std::uint32_t id = 0; id < kLibraryClasses.size(); ++id)
        RegisterDrawableClass(kLibraryClasses[id].name, id, kLibraryClasses[id].load, kLibraryClasses[id].create);
}

CDrawableFactory::~CDrawableFactory() = default;

bool CDrawableFactory::RegisterDrawableClass(const std::string& className, std::uint32_t classId, LoadCreator load,
                                             CreateCreator create)
{
    // Both keys are tested before either map is touched, so a refusal cannot leave an id without
    // its creators.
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
    // Registration accepts null creators, so a known class may still lack this one.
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
    // Uses the virtual call, so an override that refuses a class also refuses its clones.
    CDrawable* clone = CreateDrawable(className, windowName, parent);
    if (!clone)
        return nullptr;
    if (source)
        source->CopyTo(clone);
    // Set after the copy, so the requested name holds whatever CopyTo did to it.
    clone->SetWindowName(windowName);
    return clone;
}

CDrawable* CDrawableFactory::CreateFromFile(CObject* parent, CChunkStream& file)
{
    const bool named = file.GetVersion() >= kNamedClassVersion;
    std::uint8_t record[kRecordSize] = {};
    try
    {
        // Only this read is guarded. The old layout fills the first 284 bytes and leaves the rest
        // zero.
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
        // The named layout is class at 16, window name at 80 and replacement class at 344, ending
        // at 416. A non-empty replacement wins over the class.
        const std::string replacement = FixedFieldText(record + 344, 72);
        className = replacement.empty() ? FixedFieldText(record + 16, 64) : replacement;
        windowName = FixedFieldText(record + 80, 264);
    }
    else
    {
        // The old layout has the class id at 12 and the window name from 16 to 284.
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
    // The folder is tried only if the plain name does not open. A file that opens but yields no
    // drawable ends the search.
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
    // Names are unique across ids, so at most one entry matches; -1 means none.
    for (const auto& [id, name] : m_ids)
        if (name == className)
            found = static_cast<std::int32_t>(id);
    return found;
}

std::uint32_t CDrawableFactory::GetFreeClassId() const
{
    std::uint32_t id = 0;
    // The map is sorted by id, so the first mismatch is the lowest gap: 0, 1, 3 gives 2, and 0 to
    // 18 gives 19.
    for (const auto& entry : m_ids)
    {
        if (entry.first != id)
            break;
        ++id;
    }
    return id;
}
} // namespace NK2dLib
