#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CButton;
class CEditBox;
class CTextBox;
class CTextBoxEx;
} // namespace NK2dLib
class CDynamicImg;

// The second new-game screen (menu 5): the player's first and last name (the chosen nation's defaults at first),
// one of two attribute values and a logo among the 64 x 64 bitmaps of "logos\". "PM_Weiter" writes them into the
// game information block, copies the logo to the player's picture and opens the game start of the new game;
// "PM_Zurueck" returns to the scenario and nation choice. Tab moves between the two name edits.
class CPrivateSpielEinstellungenScreen : public ScreenController
{
public:
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    void OnBack();
    void OnContinue();
    void OnAttributeDec();
    void OnAttributeInc();
    void OnLogoPrev();
    void OnLogoNext();
    void OnFirstNameFocus();
    void OnLastNameFocus();
    // Always true: empty names become the defaults.
    bool Apply();

    const std::u16string& GetFirstName() const { return m_firstName; }
    const std::u16string& GetLastName() const { return m_lastName; }
    std::int32_t GetAttribute() const { return m_attribute; }
    std::int32_t GetLogoIndex() const { return m_logoIndex; }
    const std::vector<std::string>& GetLogos() const { return m_logos; }
    // The default names of the nation whose scenario record the game information block holds.
    static std::u16string DefaultFirstName();
    static std::u16string DefaultLastName();

private:
    void ScanLogos();
    void LoadFromGameInfo();
    void ShowLogo();
    void UpdateAttributeControls();
    void ApplyDefaultNames();
    static void SetEditText(NK2dLib::CEditBox* edit, const std::u16string& text);

    std::u16string m_firstName;
    std::u16string m_lastName;
    std::int32_t m_attribute = 1;
    std::int32_t m_logoIndex = 0;
    std::vector<std::string> m_logos;
    NK2dLib::CTextBoxEx* m_attributeDescription = nullptr;
    NK2dLib::CTextBox* m_attributeName = nullptr;
    CDynamicImg* m_logoImage = nullptr;
    CDynamicImg* m_logoImageOther = nullptr;
    NK2dLib::CEditBox* m_firstNameEdit = nullptr;
    NK2dLib::CEditBox* m_lastNameEdit = nullptr;
    NK2dLib::CButton* m_attributeIncButton = nullptr;
    NK2dLib::CButton* m_attributeDecButton = nullptr;
    bool m_filtering = false;
};
