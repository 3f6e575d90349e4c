#pragma once

// The ship and captain entries', the dice's and the scroller's world without a device: the recording fixture with
// the entries' parts on two pages of solid colours and the ship types' tooltip texts in a text table. Drawables made
// with Make are created in the window manager and deleted before it; a log filter writes down the mouse and drag
// messages they get.

#include "k2d/Src/Messages.h"

#include "ByteWriter.h"
#include "EntryParts.h"
#include "GameWidgetFixture.h"
#include "WindowManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Writes down "window:type" for the mouse button and drag messages of the drawables it filters.
class CMessageLog : public NK2dLib::CObject
{
public:
    CMessageLog() : NK2dLib::CObject("log", nullptr) {}
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override
    {
        const std::uint32_t type = message.GetType();
        if (type == NK2dLib::MSG_BUTTONDOWN || type == NK2dLib::MSG_BUTTONUP || type == NK2dLib::MSG_DRAGOVER ||
            type == NK2dLib::MSG_DRAGLEAVE || type == NK2dLib::MSG_DROP)
            lines.push_back(static_cast<NK2dLib::CDrawable*>(target)->GetWindowName() + ":" + std::to_string(type));
        return false;
    }
    std::vector<std::string> lines;
};

class EntriesFixture : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        WriteEntryPages();
        // The ship types' tooltips, "Typ 00" to "Typ 13", six characters each.
        CByteWriter table;
        for (std::uint32_t i = 0; i < 14; ++i)
        {
            table.U32(4289 + i);
            table.U32(14 * 12 + 12 * i);
            table.U32(0);
        }
        for (int i = 0; i < 14; ++i)
        {
            const std::string text = ShipTooltip(i);
            for (char c : text)
                table.U16(static_cast<std::uint16_t>(c));
        }
        ASSERT_TRUE(m_application.LoadStringTableFromMemory("ships", table.Data().data(),
                                                            static_cast<std::uint32_t>(table.Size())));
    }
    void TearDown() override
    {
        m_owned.clear();
        GameWidgetFixture::TearDown();
    }

    static std::string ShipTooltip(int type)
    {
        return "Typ " + std::string(type < 10 ? "0" : "") + std::to_string(type);
    }

    // A drawable of the fixture's, created at (x, y) and taken into the z-order, its messages logged.
    template <class T> T* Make(const std::string& name, std::int32_t x, std::int32_t y)
    {
        auto* drawable = new T(name, nullptr, -1);
        m_owned.emplace_back(drawable);
        drawable->Create();
        drawable->SetPosition(x, y);
        drawable->AddMessageFilter(&m_log);
        NK2dLib::g_pWindowManager->UpdateFrame();
        return drawable;
    }
    // A flag that turns true when the object is deleted; it lives as long as the fixture.
    bool* Watch(NK2dLib::CObject* object)
    {
        m_watched.push_back(std::make_unique<bool>(false));
        object->add_destroy_notify_callback(m_watched.back().get(),
                                            [](void* flag) -> void*
                                            {
                                                *static_cast<bool*>(flag) = true;
                                                return nullptr;
                                            });
        return m_watched.back().get();
    }

    // "BlitRect" of an entry part at (x, y), stretched to width x height or at its own size.
    static std::string PartBlit(std::size_t index, std::int32_t x, std::int32_t y, std::int32_t width = -1,
                                std::int32_t height = -1)
    {
        const SEntryPart& part = EntryParts()[index];
        return Blit(x, y, width < 0 ? part.width : width, height < 0 ? part.height : height, EntryPartLeft(index),
                    part.width, part.height);
    }
    static std::string ShipBlit(int type, std::int32_t x, std::int32_t y)
    {
        return Blit(x, y, ShipPictureWidth(type), ShipPictureHeight(type), ShipPictureLeft(type),
                    ShipPictureWidth(type), ShipPictureHeight(type));
    }
    static std::string Blit(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::int32_t sourceX, std::int32_t sourceWidth, std::int32_t sourceHeight)
    {
        return "BlitRect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
               std::to_string(height) + " " + std::to_string(sourceX) + " 0 " + std::to_string(sourceWidth) + " " +
               std::to_string(sourceHeight);
    }

    CMessageLog m_log;
    // Deleted before the window manager.
    std::vector<std::unique_ptr<NK2dLib::CDrawable>> m_owned;
    std::vector<std::unique_ptr<bool>> m_watched;
};
