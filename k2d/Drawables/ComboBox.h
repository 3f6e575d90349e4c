#pragma once

#include "Animation.h"
#include "Drawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CEditBox;
class CListBox;

// An edit box, a button and a list box over an optional background animation: the button shows and hides
// the list. Taking a choice of the list into the edit box is left to the screen that owns it.
class CComboBox : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 268;
    static constexpr std::uint32_t kNameSize = 264;

    CComboBox(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CComboBox() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    // The three elements without definitions; the button is not connected.
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    const std::string& GetClassName() const override;
    // The "Combobox<id>" section: place, background and the definitions of the three elements.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // Combo boxes are never written back.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnShow(CMessage& message) override;
    void OnHide(CMessage& message) override;

    void OnButtonClicked();

    CButton* GetButton() const { return m_button; }
    CEditBox* GetEditBox() const { return m_edit; }
    CListBox* GetListBox() const { return m_list; }
    CAnimation& GetBackground() { return m_background; }
    const std::string& GetBackgroundName() const { return m_backgroundName; }
    bool IsLoaded() const { return m_loaded != 0; }
    std::int32_t GetEditId() const { return m_editId; }
    std::int32_t GetButtonId() const { return m_buttonId; }
    std::int32_t GetListId() const { return m_listId; }
    const std::string& GetEditFile() const { return m_editFile; }
    const std::string& GetButtonFile() const { return m_buttonFile; }
    const std::string& GetListFile() const { return m_listFile; }

private:
    void ConnectButton();
    void StartShownBackground();
    void DeleteElements();

    CAnimation m_background;
    std::int32_t m_editId = 0;
    std::int32_t m_buttonId = 0;
    std::int32_t m_listId = 0;
    std::string m_editFile;
    std::string m_buttonFile;
    std::string m_listFile;
    std::string m_backgroundName;
    CButton* m_button = nullptr;
    CEditBox* m_edit = nullptr;
    CListBox* m_list = nullptr;
    std::uint8_t m_loaded = 0;
};
} // namespace NK2dLib
