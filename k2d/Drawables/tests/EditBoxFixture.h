#pragma once

#include "ControlFixture.h"
#include "EditBox.h"
#include "LibraryGlobals.h"
#include "TimerManager.h"

#include <memory>
#include <string>
#include <vector>

// Edit boxes over the fixed-advance font: every measured character is kAdvance pixels wide, a run's top the
// font's ascent (12) and its bottom its descent (-4). The box's signals go to the log as "started",
// "finished", "changed" and "cancelled".
class EditBoxFixture : public ControlFixture
{
protected:
    static constexpr std::int32_t kAdvance = 8;

    void SetUp() override
    {
        ControlFixture::SetUp();
        m_renderer.measuredBounds = RECT{0, 0, 0, 16};
        m_renderer.measureAdvance = kAdvance;
    }

    std::unique_ptr<NK2dLib::CEditBox> Make(const std::u16string& text = u"", std::int32_t width = 100,
                                            std::int32_t height = 20, const char* name = "eb")
    {
        auto box = std::make_unique<NK2dLib::CEditBox>(name, nullptr, -1);
        box->SetSize(width, height);
        box->ResetProperties();
        box->SetFont(Font());
        box->text = text;
        box->caretIndex = static_cast<std::uint32_t>(text.size());
        Listen(*box);
        return box;
    }
    void Listen(NK2dLib::CEditBox& box)
    {
        box.ConnectEditStarted([this] { signals.push_back("started"); });
        box.ConnectEditFinished([this] { signals.push_back("finished"); });
        box.ConnectTextChanged([this] { signals.push_back("changed"); });
        box.EditCancelled.connect([this] { signals.push_back("cancelled"); });
    }

    static void Key(NK2dLib::CDrawable& box, std::uint32_t virtualKey)
    {
        NK2dLib::CKeyMessage message(NK2dLib::MSG_KEYDOWN, virtualKey, 1, 0);
        box.HandleMessage(message);
    }
    // Letters and digits by their keys (letters come lower case), the rest by name.
    static void Type(NK2dLib::CDrawable& box, const std::string& keys)
    {
        for (char c : keys)
            Key(box, static_cast<std::uint32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    static std::uint8_t Focus(NK2dLib::CDrawable& box, bool gained)
    {
        NK2dLib::CFocusMessage message(gained ? NK2dLib::MSG_SETFOCUS : NK2dLib::MSG_KILLFOCUS);
        box.HandleMessage(message);
        return message.accepted;
    }

    std::vector<std::string> signals;
};
