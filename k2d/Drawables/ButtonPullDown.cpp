/*
 * Builds a control from five child elements and swaps between its closed view, the button, and its
 * open view, the list on its background. The drawable factory supplies the elements, either all
 * new in CreateInstance or from a stream in Load, where older formats have the rest made new.
 * OnCreate then connects the button's press to ToggleList and closes the list. The elements are
 * held through raw pointers, which DeleteElements clears on a reload or a failed build.
 */
#include "ButtonPullDown.h"

#include "Button.h"
#include "ByteReader.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "Static.h"
#include "VersionedFileException.h"

#include <cstdlib>

namespace NK2dLib
{
namespace
{
// The element in its role, or null; an element of another class is not kept.
template <class T> T* PullDownElement(CDrawable* element)
{
    T* kept = dynamic_cast<T*>(element);
    // A failed cast covers two cases: a null element, where delete does nothing, and one of
    // another class, such as a CStatic where a CButton belongs, which nobody would hold after
    // this.
    if (!kept)
        delete element;
    return kept;
}

template <class T> T* PullDownMade(const char* className, const std::string& name, CObject* parent)
{
    return PullDownElement<T>(g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable(className, name, parent)
                                                 : nullptr);
}
} // namespace

CButtonPullDown::CButtonPullDown(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CButtonPullDown::~CButtonPullDown() = default;

void CButtonPullDown::DeleteElements()
{
    delete m_background;
    delete m_button;
    delete m_up;
    delete m_down;
    delete m_list;
    // Nulled so that a second call is harmless: Load calls this before reading the elements and
    // again when that throws.
    m_background = nullptr;
    m_button = m_up = m_down = nullptr;
    m_list = nullptr;
}

CDrawable* CButtonPullDown::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    CDrawable* loaded = LoadDrawableInstance<CButtonPullDown>(windowName, parent, file);
    if (loaded)
        static_cast<CButtonPullDown*>(loaded)->OnLoaded();
    return loaded;
}

CDrawable* CButtonPullDown::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* pullDown = new CButtonPullDown(windowName, parent, -1);
    try
    {
        // The first element that cannot be made ends the creation.
        bool made = true;
        // After one failure the remaining calls do nothing: if the list fails, the button exists
        // and the other three slots stay null, which the check below turns into a null result. A
        // window named Menu gives its button the name Menu_btn.
        const auto make = [&]<class T>(T*& slot, const char* className, const char* suffix)
        {
            if (made)
                made = (slot = PullDownMade<T>(className, windowName + suffix, pullDown)) != nullptr;
        };
        make(pullDown->m_button, "CButton", "_btn");
        make(pullDown->m_list, "CListBox", "_lb");
        make(pullDown->m_background, "CStatic", "_bg");
        make(pullDown->m_up, "CButton", "_btnup");
        make(pullDown->m_down, "CButton", "_btndown");
    }
    catch (...)
    {
        pullDown->DeleteElements();
        delete pullDown;
        throw;
    }
    if (!pullDown->m_button || !pullDown->m_list || !pullDown->m_background || !pullDown->m_up || !pullDown->m_down)
    {
        pullDown->DeleteElements();
        delete pullDown;
        return nullptr;
    }
    pullDown->m_background->SendToBack();
    pullDown->SetFactoryCreated(true);
    pullDown->OnLoaded();
    return pullDown;
}

const std::string& CButtonPullDown::GetClassName() const
{
    static const std::string name = "CButtonPullDown";
    return name;
}

bool CButtonPullDown::LoadProperties(const char*)
{
    return false;
}

bool CButtonPullDown::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    const std::uint32_t version = stream.GetVersion();
    bool complete = true;
    try
    {
        // Read in full for old versions too, although they use none of it, because the element
        // records start right behind it.
        std::uint8_t block[kBlockSize] = {};
        stream.Read(block, kBlockSize);
        if (version >= kFlagsVersion)
        {
            CByteReader reader(block, kBlockSize);
            reader.Seek(260);
            m_flags = reader.U32();
        }
        DeleteElements();
        // Unlike in CreateInstance, a missing element does not end the work: the records follow
        // one another in the stream, so the later ones still have to be read in turn.
        const auto read = [&]<class T>(T*& slot)
        {
            slot = PullDownElement<T>(g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(this, stream) : nullptr);
            complete = complete && slot;
        };
        const auto make = [&]<class T>(T*& slot, const char* className, const char* suffix)
        {
            slot = PullDownMade<T>(className, m_windowName + suffix, this);
            complete = complete && slot;
        };
        // The calls follow the stored order and must keep it. A version 10 file holds button, list
        // and background, and its up and down buttons are made new.
        read(m_button);
        read(m_list);
        if (version >= kFlagsVersion)
            read(m_background);
        else
            make(m_background, "CStatic", "_bg");
        if (version >= kScrollButtonsVersion)
        {
            read(m_up);
            read(m_down);
        }
        else
        {
            make(m_up, "CButton", "_btnup");
            make(m_down, "CButton", "_btndown");
        }
    }
    catch (const CVersionedFileException&)
    {
        DeleteElements();
        return false;
    }
    catch (...)
    {
        DeleteElements();
        throw;
    }
    if (version >= kFlagsVersion && (m_flags & kFlagFitBackground) && m_background && m_list)
    {
        // A rectangle with swapped edges has a negative width, so -60 becomes 60 here.
        m_background->SetSize(std::abs(m_list->GetRect().Width()), std::abs(m_list->GetRect().Height()));
        m_background->SetPositionPt(m_list->GetPosition());
    }
    // Read or made after the list, the background would be drawn over it.
    if (m_background)
        m_background->SendToBack();
    // False when an element is missing, though those that did come stay in place.
    return complete;
}

bool CButtonPullDown::Save(CChunkStream&)
{
    return true;
}

void CButtonPullDown::ResetProperties() {}

void CButtonPullDown::CopyTo(CDrawable* other)
{
    // Comes before the cast, so a drawable of another class still receives the common part.
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CButtonPullDown*>(other);
    if (!target || target == this)
        return;
    const auto copy = [](CDrawable* from, CDrawable* to)
    {
        if (from && to)
            from->CopyTo(to);
    };
    copy(m_button, target->m_button);
    copy(m_up, target->m_up);
    copy(m_down, target->m_down);
    copy(m_list, target->m_list);
    copy(m_background, target->m_background);
    target->OnLoaded();
}

void CButtonPullDown::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    if (m_button)
        m_button->ConnectPressed(SigC::slot(*this, &CButtonPullDown::ToggleList), false);
    ShowList(false);
}

void CButtonPullDown::ShowList(bool open)
{
    // The button is shown exactly when the list is not; the up and down buttons are left as they
    // are.
    if (m_button)
        m_button->SetVisible(!open);
    if (m_list)
        m_list->SetVisible(open);
    if (m_background)
        m_background->SetVisible(open);
}

void CButtonPullDown::OnLoaded() {}

void CButtonPullDown::ToggleList()
{
    // A missing list counts as closed, so each press then asks for opening again.
    ShowList(!(m_list && m_list->IsVisible()));
}
} // namespace NK2dLib
