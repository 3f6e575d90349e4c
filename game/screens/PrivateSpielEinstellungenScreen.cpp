/*
 * Lets the player set a first and last name, one of two attributes and a picture from the logos
 * folder. Init wires the controls, scans the folder and copies the current values from
 * g_SaveGameInfo into members, and the handlers change only those members and the controls.
 * OnContinue writes the result back through Apply, while OnBack drops the names; both choose the
 * next menu before they emit the closed signal. Between Init and Close the screen is also a
 * message filter of the application, which lets Tab move between the two name fields.
 */
#include "PrivateSpielEinstellungenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "CountedRef.h"
#include "DynamicImg.h"
#include "EditBox.h"
#include "FindFile.h"
#include "GameSetup.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageBase.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "SaveGameInfo.h"
#include "ScreenText.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextIds.h"
#include "WindowManager.h"

#include <algorithm>

namespace
{
constexpr std::uint32_t kContinueCaptionId = NTextIds::MenuContinue;
constexpr std::uint32_t kRefusedCharactersId = NTextIds::RefusedNameCharacters;
// This id and the next are bases to which the attribute's number is added: attribute 2 shows the
// texts at base + 2.
constexpr std::uint32_t kAttributeNameId = NTextIds::AttributeNames;
constexpr std::uint32_t kAttributeDescriptionId = NTextIds::AttributeDescriptions;
constexpr std::uint32_t kTabKey = 9;

// Empty without an application object, so callers need no check of their own.
std::u16string PlayerText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

MenuNavigator* PlayerNavigator()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetMenuNavigator() : nullptr;
}

NK2dLib::CDrawable* FocusedDrawable()
{
    if (!NK2dLib::g_pWindowManager)
        return nullptr;
    // The index is tested for being negative before it is cast; otherwise -1 would turn into a
    // huge unsigned number. An index outside the order counts as no focus.
    const std::int32_t index = NK2dLib::g_pWindowManager->GetFocusIndex();
    const std::vector<NK2dLib::CDrawable*>& order = NK2dLib::g_pWindowManager->GetZOrder();
    return index >= 0 && static_cast<std::size_t>(index) < order.size() ? order[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// 64 x 64 pixels, read by the image library; a file it refuses is no logo.
bool IsLogoPicture(const std::string& path)
{
    // Without graphics no file passes, so the logo list stays empty.
    IVyrClient* vyr = NK2dLib::g_pGraphics ? NK2dLib::g_pGraphics->VyrInterface() : nullptr;
    if (!vyr)
        return false;
    try
    {
        // Loaded only to check the size; ShowLogo loads the file again for display.
        const auto picture = CRef<CImageBase>::Adopt(vyr->LoadImageFile(path.c_str()));
        return picture && picture->Width() == 64 && picture->Height() == 64;
    }
    catch (IVyrException* error)
    {
        // The exception is caught as a pointer and ends here, so it is released before the refusal
        // becomes a plain false.
        error->Release();
        return false;
    }
}
} // namespace

// The text comes from the chosen setup record. The focus handler compares against it to recognise
// a name the player has not changed.
std::u16string CPrivateSpielEinstellungenScreen::DefaultFirstName()
{
    return PlayerText(GameSetupTable::Get(g_SaveGameInfo.setupRecord).firstText);
}

std::u16string CPrivateSpielEinstellungenScreen::DefaultLastName()
{
    return PlayerText(GameSetupTable::Get(g_SaveGameInfo.setupRecord).secondText);
}

void CPrivateSpielEinstellungenScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "PrivateSpielEinstellungen_800x600.screen"))
        return;
    if (auto* back = FindControl<NK2dLib::CButton>("PM_Zurueck"))
        back->ConnectClicked(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnBack), false);
    if (auto* next = FindControl<NK2dLib::CButton>("PM_Weiter"))
    {
        next->ConnectClicked(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnContinue), false);
        next->SetText(PlayerText(kContinueCaptionId));
    }
    m_attributeDescription = FindControl<NK2dLib::CTextBoxEx>("PM_EigenschaftBeschreibung");
    m_attributeName = FindControl<NK2dLib::CTextBox>("PM_AkEigenschaft");
    m_attributeDecButton = FindControl<NK2dLib::CButton>("PM_EigenschaftDec");
    if (m_attributeDecButton)
        m_attributeDecButton->ConnectClicked(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnAttributeDec),
                                             false);
    m_attributeIncButton = FindControl<NK2dLib::CButton>("PM_EigenschaftInc");
    if (m_attributeIncButton)
        m_attributeIncButton->ConnectClicked(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnAttributeInc),
                                             false);
    if (auto* previous = FindControl<NK2dLib::CButton>("PM_FlaggeDec"))
        previous->ConnectClicked(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnLogoPrev), false);
    if (auto* next = FindControl<NK2dLib::CButton>("PM_FlaggeInc"))
        next->ConnectClicked(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnLogoNext), false);
    m_logoImage = FindControl<CDynamicImg>("PM_DynImg");
    m_logoImageOther = FindControl<CDynamicImg>("PM_DynImg2");
    // Two images take turns in ShowLogo, one fading in while the other fades out, so both get the
    // same fade time.
    for (CDynamicImg* image : {m_logoImage, m_logoImageOther})
        if (image)
            image->SetFadeTime(750);
    if (NK2dLib::g_pApplication)
    {
        NK2dLib::g_pApplication->AddMessageFilter(this);
        // Remembers the registration, so Close removes the filter only if it was added.
        m_filtering = true;
    }

    // The scan has to come first: LoadFromGameInfo looks up the saved picture's name in m_logos to
    // find its index.
    ScanLogos();
    LoadFromGameInfo();

    std::u16string refused = PlayerText(kRefusedCharactersId);
    // Hyphen and apostrophe are taken off the refused list, so a name like Anne-Marie can be
    // typed.
    refused.erase(std::remove_if(refused.begin(), refused.end(), [](char16_t c) { return c == u'-' || c == u'\''; }),
                  refused.end());
    m_firstNameEdit = FindControl<NK2dLib::CEditBox>("PM_VornameEdit");
    m_lastNameEdit = FindControl<NK2dLib::CEditBox>("PM_NachnameEdit");
    if (m_firstNameEdit)
    {
        m_firstNameEdit->refusedChars = refused;
        SetEditText(m_firstNameEdit, m_firstName);
        m_firstNameEdit->ConnectEditStarted(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnFirstNameFocus));
    }
    if (m_lastNameEdit)
    {
        m_lastNameEdit->refusedChars = refused;
        SetEditText(m_lastNameEdit, m_lastName);
        m_lastNameEdit->ConnectEditStarted(SigC::slot(*this, &CPrivateSpielEinstellungenScreen::OnLastNameFocus));
    }
    ShowLogo();
    UpdateAttributeControls();
}

void CPrivateSpielEinstellungenScreen::Close()
{
    // The application is checked again, since it may be gone by now.
    if (m_filtering && NK2dLib::g_pApplication)
        NK2dLib::g_pApplication->RemoveMessageFilter(this);
    m_filtering = false;
    m_logos.clear();
    // The control pointers are dropped before the base class closes the screen. The handlers test
    // them for null, and with m_logos empty ShowLogo returns at once.
    m_firstNameEdit = m_lastNameEdit = nullptr;
    m_logoImage = m_logoImageOther = nullptr;
    m_attributeDescription = nullptr;
    m_attributeName = nullptr;
    m_attributeIncButton = m_attributeDecButton = nullptr;
    ScreenController::Close();
}

void CPrivateSpielEinstellungenScreen::SetEditText(NK2dLib::CEditBox* edit, const std::u16string& text)
{
    if (!edit)
        return;
    edit->text = text;
    // Keeps the caret inside the new text: at 12 it moves to 5 when a text of five characters is
    // set, while a caret at 3 stays.
    edit->caretIndex = std::min<std::uint32_t>(edit->caretIndex, static_cast<std::uint32_t>(text.size()));
}

// Rebuilds the list of usable pictures, stored as names without folder and ending. The path is
// relative, so it depends on the current directory.
void CPrivateSpielEinstellungenScreen::ScanLogos()
{
    m_logos.clear();
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA("logos\\*.bmp", &found);
    // With no matching file there is no search handle, and neither the loop nor FindClose may run.
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            // In a do-while loop, continue jumps to the condition, so the search still moves on to
            // the next entry.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string name = found.cFileName;
            // Cuts off the four characters of ".bmp": "lion.bmp" becomes "lion". A file named just
            // ".bmp" is left out, as its name would be empty.
            if (name.size() > 4)
                names.push_back(name.substr(0, name.size() - 4));
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Sorted, so that stepping through the logos doesn't depend on the order in which the file
    // system lists them.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (IsLogoPicture("logos\\" + name + ".bmp"))
            m_logos.push_back(name);
}

void CPrivateSpielEinstellungenScreen::LoadFromGameInfo()
{
    m_attribute = g_SaveGameInfo.setupA;
    // An empty saved name means none was chosen yet, so the setup record's default stands in; the
    // same goes for the last name.
    m_firstName = g_SaveGameInfo.firstName.empty() ? DefaultFirstName() : g_SaveGameInfo.firstName;
    m_lastName = g_SaveGameInfo.houseName.empty() ? DefaultLastName() : g_SaveGameInfo.houseName;
    const auto at = std::find(m_logos.begin(), m_logos.end(), g_SaveGameInfo.pictureName);
    // A picture no longer in the folder falls back to the first logo. With an empty list the index
    // is 0 too, which is why its users check it against the size.
    m_logoIndex = at == m_logos.end() ? 0 : static_cast<std::int32_t>(at - m_logos.begin());
}

void CPrivateSpielEinstellungenScreen::OnAttributeDec()
{
    // At 1 the value stays and only the controls are refreshed; OnAttributeInc stops at 2 in the
    // same way.
    if (m_attribute > 1)
        --m_attribute;
    UpdateAttributeControls();
}

void CPrivateSpielEinstellungenScreen::OnAttributeInc()
{
    if (m_attribute < 2)
        ++m_attribute;
    UpdateAttributeControls();
}

void CPrivateSpielEinstellungenScreen::UpdateAttributeControls()
{
    ShowScreenText(m_attributeName, PlayerText(kAttributeNameId + static_cast<std::uint32_t>(m_attribute)));
    ShowScreenText(m_attributeDescription,
                   PlayerText(kAttributeDescriptionId + static_cast<std::uint32_t>(m_attribute)));
    // Sets the enabled flag and the matching state together. At attribute 1 only the increase
    // button is active, at 2 only the decrease button.
    const auto set = [](NK2dLib::CButton* button, bool enabled)
    {
        if (!button)
            return;
        button->SetEnabled(enabled);
        button->SetState(enabled ? 1 : 0);
    };
    set(m_attributeIncButton, m_attribute < 2);
    set(m_attributeDecButton, m_attribute > 1);
}

void CPrivateSpielEinstellungenScreen::OnLogoPrev()
{
    const std::int32_t count = static_cast<std::int32_t>(m_logos.size());
    // Wraps from the first logo to the last: with three logos 0 becomes 2. An empty list gives -1,
    // which ShowLogo turns away.
    m_logoIndex = m_logoIndex <= 0 ? count - 1 : m_logoIndex - 1;
    ShowLogo();
}

void CPrivateSpielEinstellungenScreen::OnLogoNext()
{
    const std::int32_t count = static_cast<std::int32_t>(m_logos.size());
    // Wraps from the last logo to the first. With an empty list count - 1 is -1, so the index
    // becomes 0 and ShowLogo shows nothing.
    m_logoIndex = m_logoIndex >= count - 1 ? 0 : m_logoIndex + 1;
    ShowLogo();
}

// Crossfades to the logo at m_logoIndex. m_logoImage is the image to load next and
// m_logoImageOther the one on show.
void CPrivateSpielEinstellungenScreen::ShowLogo()
{
    if (m_logoIndex < 0 || m_logoIndex >= static_cast<std::int32_t>(m_logos.size()))
        return;
    const std::string file = "logos\\" + m_logos[static_cast<std::size_t>(m_logoIndex)] + ".bmp";
    if (m_logoImage)
    {
        m_logoImage->LoadImageWithKey(file.c_str(), 0xFFFFFFFFu);
        m_logoImage->SetDisplayBox(NK2dLib::CScreenRect(0, 0, 64, 64));
        // The new picture has to lie above the old one, which is still visible while it fades out.
        m_logoImage->BringToFront();
        m_logoImage->FadeIn();
    }
    if (m_logoImageOther)
        m_logoImageOther->FadeOut();
    // Swaps the roles, so the next call loads into the image that has just faded out and leaves
    // the visible one alone until then.
    std::swap(m_logoImage, m_logoImageOther);
}

void CPrivateSpielEinstellungenScreen::OnFirstNameFocus()
{
    // Clears the field only while it still holds the default, so a name the player typed survives.
    // If it is left empty, ApplyDefaultNames restores the default.
    if (m_firstNameEdit && m_firstNameEdit->text == DefaultFirstName())
        SetEditText(m_firstNameEdit, u"");
}

void CPrivateSpielEinstellungenScreen::OnLastNameFocus()
{
    if (m_lastNameEdit && m_lastNameEdit->text == DefaultLastName())
        SetEditText(m_lastNameEdit, u"");
}

bool CPrivateSpielEinstellungenScreen::FilterMessage(NK2dLib::CObject*, NK2dLib::CMessage& message)
{
    // The type is tested first, because the cast to a key message is valid only for a key event.
    if (message.GetType() != NK2dLib::MSG_KEYDOWN || static_cast<NK2dLib::CKeyMessage&>(message).GetKey() != kTabKey)
        return false;
    NK2dLib::CDrawable* focused = FocusedDrawable();
    // With two fields Tab simply toggles between them. When something else has the focus, nothing
    // moves.
    if (m_firstNameEdit && focused == m_firstNameEdit && m_lastNameEdit)
        m_lastNameEdit->SetFocus();
    else if (m_lastNameEdit && focused == m_lastNameEdit && m_firstNameEdit)
        m_firstNameEdit->SetFocus();
    // False even after a focus change, the same answer as for messages that are of no interest
    // here.
    return false;
}

// Replaces each empty name by its default, in the member and in the edit box, so the screen shows
// what gets saved.
void CPrivateSpielEinstellungenScreen::ApplyDefaultNames()
{
    if (m_firstName.empty())
    {
        m_firstName = DefaultFirstName();
        SetEditText(m_firstNameEdit, m_firstName);
    }
    if (m_lastName.empty())
    {
        m_lastName = DefaultLastName();
        SetEditText(m_lastNameEdit, m_lastName);
    }
}

bool CPrivateSpielEinstellungenScreen::Apply()
{
    // Typing changes only the edit boxes, so their texts are fetched here. Without a box the
    // member keeps the value loaded by Init.
    if (m_firstNameEdit)
        m_firstName = m_firstNameEdit->text;
    if (m_lastNameEdit)
        m_lastName = m_lastNameEdit->text;
    g_SaveGameInfo.setupA = static_cast<std::uint8_t>(m_attribute);
    g_SaveGameInfo.setupB = 2;
    // Has to run after the boxes are read and before the names are stored, or an emptied field
    // would be saved as an empty name.
    ApplyDefaultNames();
    g_SaveGameInfo.firstName = m_firstName;
    g_SaveGameInfo.houseName = m_lastName;
    // False when no logo was found. The picture name is then saved as empty and SetPlayerPicture
    // is not called.
    const bool named = m_logoIndex >= 0 && m_logoIndex < static_cast<std::int32_t>(m_logos.size());
    // Stored without folder and ending, the form LoadFromGameInfo searches for in m_logos.
    g_SaveGameInfo.pictureName = named ? m_logos[static_cast<std::size_t>(m_logoIndex)] : std::string();
    if (named)
        SetPlayerPicture(("logos\\" + g_SaveGameInfo.pictureName + ".bmp").c_str());
    return true;
}

void CPrivateSpielEinstellungenScreen::OnContinue()
{
    if (!Apply())
        return;
    if (MenuNavigator* navigator = PlayerNavigator())
        navigator->SetNextMenu(10);
    // Set before the closed signal, like the next menu, so that whoever reacts to the signal finds
    // both in place.
    g_PendingGameKind = 1;
    EmitClosed();
}

void CPrivateSpielEinstellungenScreen::OnBack()
{
    if (MenuNavigator* navigator = PlayerNavigator())
        navigator->SetNextMenu(4);
    // With the saved names empty, the next Init starts from the defaults again. Attribute and
    // picture keep their saved values, since Apply has not run.
    g_SaveGameInfo.firstName.clear();
    g_SaveGameInfo.houseName.clear();
    EmitClosed();
}
