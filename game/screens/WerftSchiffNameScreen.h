#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CEditBox;
}
class CWerftSchiff;

// The shipyard's page for naming a ship: the ship in the picture, the arrows that step through the ships, the
// name's edit box and the confirm button; a text in their place when there is no ship to name.
class CWerftSchiffNameScreen : public ScreenController
{
public:
    static constexpr std::uint16_t ArrowRepeat = 70;

    explicit CWerftSchiffNameScreen(int argument = 1);

    // "scripts/Werft_Schiff_Name_800x600.screen" under the parent; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // These do nothing before the screen is loaded.
    void SetConfirmEnabled(bool enabled);
    void FocusNameEdit();
    // The picture, the arrows, the edit box with its ground and the info, or the text in their place.
    void ShowNaming(bool shown);
    // The caret goes back to the text's end when it stood beyond it.
    void SetName(const std::u16string& name);

    // Where the placeholder "S0000_Werft_Name_Liste_PH" stands in the screen; (0, 0) before Init.
    NK2dLib::CScreenPoint GetListAnchor() const;

    NK2dLib::CButton* GetLeftButton() const { return m_left; }
    NK2dLib::CButton* GetRightButton() const { return m_right; }
    NK2dLib::CButton* GetConfirmButton() const { return m_confirm; }
    NK2dLib::CEditBox* GetNameEdit() const { return m_edit; }
    NK2dLib::CDrawable* GetEditGround() const { return m_editGround; }
    NK2dLib::CDrawable* GetTextBox() const { return m_text; }
    CWerftSchiff* GetShipPicture() const { return m_ship; }
    NK2dLib::CDrawable* GetInfoBox() const { return m_info; }

    // The arrows (repeating while held) and the confirm button.
    SigC::Signal_ PreviousClicked;
    SigC::Signal_ NextClicked;
    SigC::Signal_ ConfirmClicked;
    // The edit box's end of editing.
    SigC::Signal_ NameEdited;

private:
    NK2dLib::CButton* m_left = nullptr;
    NK2dLib::CButton* m_right = nullptr;
    NK2dLib::CButton* m_confirm = nullptr;
    NK2dLib::CEditBox* m_edit = nullptr;
    NK2dLib::CDrawable* m_editGround = nullptr;
    NK2dLib::CDrawable* m_anchor = nullptr;
    NK2dLib::CDrawable* m_text = nullptr;
    CWerftSchiff* m_ship = nullptr;
    NK2dLib::CDrawable* m_info = nullptr;
};
