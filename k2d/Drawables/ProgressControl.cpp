/*
 * Builds a progress bar with two buttons and turns their clicks into whole steps of the bar's
 * pixel value. LoadInstance reads the three elements from the stream and CreateInstance makes them
 * by class name; either one hands out a control only when all three are there. OnCreate connects
 * the buttons, whose clicks end in Step, which takes the step count and fill width from the bar
 * and gives it a new value. A half-built control is taken apart with DeleteElements before it is
 * deleted.
 */
#include "ProgressControl.h"

#include "Button.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "LibraryGlobals.h"
#include "ProgressBar.h"
#include "VersionedFileException.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace NK2dLib
{
namespace
{
const char kProgressControlSource[] = "K2d\\ProgressControl.cpp";

// The text must hold exactly one %s, which takes the window name.
void ProgressControlTrace(int line, const char* text, const std::string& windowName)
{
    DebugPrint(g_pErrorLog, kProgressControlSource, line, text, windowName.c_str());
}

// The element in its role, or null; an element of another class is not kept.
template <class T> T* ProgressControlElement(CDrawable* element)
{
    // A null element passes through as null. One of the wrong class is deleted here, because the
    // caller keeps only the returned pointer.
    T* kept = dynamic_cast<T*>(element);
    if (!kept)
        delete element;
    return kept;
}
} // namespace

CProgressControl::CProgressControl(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CProgressControl::~CProgressControl() = default;

void CProgressControl::DeleteElements()
{
    delete m_increase;
    delete m_decrease;
    delete m_bar;
    // The pointers are cleared so that a second call has nothing left to delete.
    m_increase = m_decrease = nullptr;
    m_bar = nullptr;
}

CDrawable* CProgressControl::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    auto* control = new CProgressControl(windowName, parent, -1);
    // Stays false until the control's own part has loaded, so a failure before that ends in the
    // cleanup below.
    bool complete = false;
    try
    {
        if (!file || !control->Load(*file))
            ProgressControlTrace(__LINE__, "(%s): Couldn't load ProgressControl Properties!\n", windowName);
        else
        {
            complete = true;
            // Reads the next drawable from the stream with the control as its parent. A failure is
            // traced and marks the control incomplete, but the remaining reads still run.
            const auto read = [&](const char* text) -> CDrawable*
            {
                CDrawable* element = g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(control, *file) : nullptr;
                if (!element)
                {
                    ProgressControlTrace(__LINE__, text, windowName);
                    complete = false;
                }
                return element;
            };
            // The elements are stored as decrease button, bar, increase button, right after the
            // control's block; the reads must keep this order.
            control->m_decrease =
                ProgressControlElement<CButton>(read("(%s): Couldn't load ProgressControl Element DecreaseButton!\n"));
            control->m_bar = ProgressControlElement<CProgressBar>(
                read("(%s): Couldn't load ProgressControl Element ProgressBar!\n"));
            control->m_increase =
                ProgressControlElement<CButton>(read("(%s): Couldn't load ProgressControl Element IncreaseButton!\n"));
            // An element of the wrong class was dropped without clearing the flag, hence the null
            // checks.
            complete = complete && control->m_decrease && control->m_bar && control->m_increase;
        }
    }
    catch (const CVersionedFileException&)
    {
        // A versioned file exception counts as an incomplete control: the cleanup below runs and
        // the caller gets null.
        complete = false;
    }
    catch (...)
    {
        // Other exceptions go on to the caller, who never receives the control, so it is deleted
        // here first.
        control->DeleteElements();
        delete control;
        throw;
    }
    if (!complete)
    {
        control->DeleteElements();
        delete control;
        return nullptr;
    }
    control->SetFactoryCreated(true);
    return control;
}

CDrawable* CProgressControl::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* control = new CProgressControl(windowName, parent, -1);
    bool complete = true;
    // Elements are named after the control: for "volume" they are "volume_bin", "volume_pb" and
    // "volume_bde".
    const auto make = [&](const char* className, const char* suffix, const char* text) -> CDrawable*
    {
        CDrawable* element =
            g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable(className, windowName + suffix, control) : nullptr;
        if (!element)
        {
            ProgressControlTrace(__LINE__, text, windowName);
            complete = false;
        }
        return element;
    };
    try
    {
        control->m_increase = ProgressControlElement<CButton>(
            make("CButton", "_bin", "(%s): Couldn't create ProgressControl Element IncreaseButton!\n"));
        control->m_bar = ProgressControlElement<CProgressBar>(
            make("CProgressBar", "_pb", "(%s): Couldn't create ProgressControl Element ProgressBar!\n"));
        control->m_decrease = ProgressControlElement<CButton>(
            make("CButton", "_bde", "(%s): Couldn't create ProgressControl Element DecreaseButton!\n"));
    }
    catch (...)
    {
        control->DeleteElements();
        delete control;
        throw;
    }
    // The flag covers elements the factory did not deliver, the null checks those of an unexpected
    // class.
    if (!complete || !control->m_increase || !control->m_bar || !control->m_decrease)
    {
        control->DeleteElements();
        delete control;
        return nullptr;
    }
    control->SetFactoryCreated(true);
    return control;
}

const std::string& CProgressControl::GetClassName() const
{
    static const std::string name = "CProgressControl";
    return name;
}

bool CProgressControl::LoadProperties(const char*)
{
    return true;
}

bool CProgressControl::Load(CChunkStream& stream)
{
    try
    {
        if (!CDrawable::Load(stream))
            return false;
        std::uint8_t block[kBlockSize];
        // The block's content is not used; reading it moves the stream on to the first element.
        stream.Read(block, kBlockSize);
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    return true;
}

bool CProgressControl::Save(CChunkStream&)
{
    return true;
}

void CProgressControl::ResetProperties() {}

void CProgressControl::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CProgressControl*>(other);
    if (!target || target == this)
        return;
    // Each element is copied into its counterpart, so the target keeps its own objects, and a pair
    // with one side absent is left out.
    if (m_increase && target->m_increase)
        m_increase->CopyTo(target->m_increase);
    if (m_decrease && target->m_decrease)
        m_decrease->CopyTo(target->m_decrease);
    if (m_bar && target->m_bar)
        m_bar->CopyTo(target->m_bar);
}

void CProgressControl::OnDraw(CDrawMessage&) {}

void CProgressControl::OnCreate(CCreateMessage&)
{
    // Clicks have no effect on the bar until this has run.
    if (m_increase)
        m_increase->ConnectClicked(SigC::slot(*this, &CProgressControl::OnIncrease), false);
    if (m_decrease)
        m_decrease->ConnectClicked(SigC::slot(*this, &CProgressControl::OnDecrease), false);
}

void CProgressControl::OnIncrease()
{
    Step(1);
}

void CProgressControl::OnDecrease()
{
    Step(-1);
}

double CProgressControl::StepOfValue(std::int32_t value, std::int32_t width, std::int32_t steps)
{
    // With 10 steps over a width of 200, a value of 47 gives 2.35 and step 2, while 50 gives 2.5
    // and step 3. The starting value of -1 gives -0.05 and becomes step 0. The width must not be
    // zero, which Step checks.
    const double exact = static_cast<double>(steps) / static_cast<double>(width) * static_cast<double>(value);
    const double whole = std::trunc(exact);
    return exact - whole >= 0.5 ? whole + 1.0 : whole;
}

void CProgressControl::Step(std::int32_t direction)
{
    if (!m_bar)
        return;
    const CScreenRect& fill = m_bar->GetFillRect();
    const std::int32_t width = std::abs(fill.right - fill.left);
    const std::int32_t steps = m_bar->GetStepCount();
    // Without a width or steps there is no step to take; dividing by either would run the value off to infinity.
    if (width == 0 || steps == 0)
        return;
    // The pixel value is turned into a step, moved by one and turned back: with width 200 and 10
    // steps, a value of 40 is step 2, and an increase leads to step 3 and value 60.
    const double target = StepOfValue(m_bar->GetValue(), width, steps) + direction;
    // A step outside the range leaves the bar as it is: from step 10 of 10 an increase would give
    // 11 and is ignored.
    if (target < m_bar->GetLowest() || target > steps)
        return;
    // The fraction is cut off here, and the rounding in StepOfValue makes up for it: with width
    // 100 and 3 steps, step 1 becomes 33, which reads back as 0.99 and rounds to 1.
    const double value = std::trunc(static_cast<double>(width) / static_cast<double>(steps) * target);
    // Converting a double outside the 32-bit range to an integer is undefined, so the limits are
    // tested before the cast.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return;
    m_bar->SetValue(static_cast<std::int32_t>(value));
}
} // namespace NK2dLib
