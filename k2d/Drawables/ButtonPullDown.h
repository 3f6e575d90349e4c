#pragma once

#include "Drawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CListBox;
class CStatic;

// A button that opens a list in its own place: pressed, it disappears and the list appears over its
// background. Closing the list and what the up and down buttons do are left to the screen that owns it.
class CButtonPullDown : public CDrawable
{
public:
    static constexpr std::uint32_t kBlockSize = 268;
    // Bit 0 of the flags: the background takes the list's size and position when loaded.
    static constexpr std::uint32_t kFlagFitBackground = 1;
    // From this format version the block's flags are read and the background is stored.
    static constexpr std::uint32_t kFlagsVersion = 9;
    // From this format version the up and down buttons are stored too.
    static constexpr std::uint32_t kScrollButtonsVersion = 12;

    CButtonPullDown(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CButtonPullDown() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    // A pull-down cannot be described by an ini definition.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    // The elements in the order button, up button, down button, list, background; not the flags.
    void CopyTo(CDrawable* other) override;
    void OnCreate(CCreateMessage& message) override;
    virtual void ShowList(bool open);
    // Called after creation, loading and copying.
    virtual void OnLoaded();

    void ToggleList();

    CStatic* GetBackground() const { return m_background; }
    CButton* GetButton() const { return m_button; }
    CButton* GetUpButton() const { return m_up; }
    CButton* GetDownButton() const { return m_down; }
    CListBox* GetList() const { return m_list; }
    std::uint32_t GetFlags() const { return m_flags; }

private:
    void DeleteElements();

    CStatic* m_background = nullptr;
    CButton* m_button = nullptr;
    CButton* m_up = nullptr;
    CButton* m_down = nullptr;
    CListBox* m_list = nullptr;
    std::uint32_t m_flags = 0;
};
} // namespace NK2dLib
