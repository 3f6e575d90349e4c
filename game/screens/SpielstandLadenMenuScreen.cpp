/*
 * Lists the saves in the save folder, describes the selected one, and loads, writes or deletes
 * them; saveMode chooses between loading and saving. Init finds the controls and runs RefreshList,
 * where ScanSaveGames reads the files into entries and FillRow shows each in its row. Row n of the
 * list and entries[n] belong together, so a change to one has to be made to the other; selectedRow
 * indexes both, with -1 for none. Questions are answered later through slots, whose handlers check
 * the state again. After the navigator finishes or the screen reports itself closed, the object
 * may be gone.
 */
#include "SpielstandLadenMenuScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "DynamicImg.h"
#include "EditBox.h"
#include "FileCalls.h"
#include "FindFile.h"
#include "GameSetup.h"
#include "IniReader.h"
#include "LastError.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "Paths.h"
#include "PergamentAllgemeinScreen.h"
#include "SaveGameInfo.h"
#include "ScreenText.h"
#include "SituationSoundPlayer.h"
#include "Slider.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "WideText.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

// Shared by all instances, so the name outlives the screen: WriteSave sets it after a success, and
// SetDefaultName offers it the next time.
std::u16string CSpielstandLadenMenuScreen::lastSaveName;

namespace
{
constexpr const char* kLayout = "SPIELSTANDLADENMENU_800x600.screen";
constexpr std::uint32_t kPlayTimeText = NTextIds::PlayTimeHoursMinutes;
constexpr std::uint32_t kGoalText = NTextIds::SaveGoal;
constexpr std::uint32_t kSaveFailedTitle = NTextIds::LoadMenuTexts;
constexpr std::uint32_t kDeleteTitle = NTextIds::LoadMenuTexts + 4;
constexpr std::uint32_t kSaveFailedText = NTextIds::LoadMenuTexts + 8;
constexpr std::uint32_t kDeleteQuestion = NTextIds::LoadMenuTexts + 9;
constexpr std::uint32_t kSaveCaption = NTextIds::LoadMenuTexts + 10;
constexpr std::uint32_t kSaveMenuTitle = NTextIds::LoadMenuTexts + 15;
constexpr std::uint32_t kOverwriteQuestion = NTextIds::LoadMenuTexts + 16;
constexpr std::uint32_t kLoadFailedTitle = NTextIds::GameStartErrorTitle;
constexpr std::uint32_t kLoadFailedText = NTextIds::GameStartErrors + 2;
constexpr std::uint32_t kRefusedCharacters = NTextIds::RefusedNameCharacters;
// Numbers of the list's row templates. A row changes its look by being created again from another
// template, after which its texts have to be written again.
constexpr std::int32_t kSaveTemplateHeader = 0;
constexpr std::int32_t kSaveTemplateNormal = 1;
constexpr std::int32_t kSaveTemplateSelected = 2;
// Includes the terminating null, so a converted name has at most 127 characters.
constexpr std::size_t kNameBuffer = 128;

MenuNavigator* LoadSaveNavigator()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetMenuNavigator() : nullptr;
}

// Gives an empty string while no application object exists, so callers need no check of their own.
std::u16string LoadSaveText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

std::u16string Digits(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The format must take exactly two int values. "%.2i:%.2i" with 9 and 5 gives "09:05".
std::u16string TwoDigits(const char* format, std::uint32_t a, std::uint32_t b)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(a), static_cast<int>(b));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The path is relative to the current directory, and the name comes without its extension:
// "autumn" becomes save\autumn.brq. ScanSaveGames cuts the same four characters off again.
std::string SaveFilePath(const std::string& name)
{
    return "save\\" + name + ".brq";
}

// The file's last write in local time; false when it cannot be read.
bool LocalWriteTime(const std::string& name, SYSTEMTIME& time)
{
    // OPEN_EXISTING keeps this query from creating a file that is not there.
    HANDLE file =
        CreateFileA(SaveFilePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{};
    FILETIME local{};
    // Each step needs the result of the one before, and the chain stops at the first failure. The
    // handle is closed below in either case.
    const bool read = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
                      FileTimeToSystemTime(&local, &time);
    CloseHandle(file);
    return read;
}

// Only pulls back a caret that lies beyond the text: caret 12 in a text of 5 characters becomes 5,
// while caret 2 stays at 2.
void CaretToEnd(NK2dLib::CEditBox& edit)
{
    edit.caretIndex = std::min<std::uint32_t>(edit.caretIndex, static_cast<std::uint32_t>(edit.text.size()));
}
} // namespace

std::uint32_t SaveGameEntry::MinuteKey() const
{
    return (((365u * fileYear + 31u * fileMonth + fileDay) * 24u) + fileHour) * 60u + fileMinute;
}

CSpielstandLadenMenuScreen::CSpielstandLadenMenuScreen(bool saving) : saveMode(saving) {}

CSpielstandLadenMenuScreen::~CSpielstandLadenMenuScreen() = default;

// The conversion returns 0 for a code page it cannot use or a name that does not fit the buffer.
// Then each byte becomes the character of the same number, 0xE4 becoming U+00E4, cut at 127
// characters.
std::u16string CSpielstandLadenMenuScreen::WideName(const std::string& fileName, std::int32_t page)
{
    WCHAR wide[kNameBuffer] = {};
    if (MultiByteToWideChar(static_cast<UINT>(page), MB_PRECOMPOSED, fileName.c_str(), -1, wide,
                            static_cast<int>(kNameBuffer)) > 0)
        return std::u16string(wide);
    std::u16string widened;
    // Through unsigned char first, since a signed char above 0x7F would widen to a value such as
    // 0xFFE4.
    for (const char c : fileName.substr(0, kNameBuffer - 1))
        widened += static_cast<char16_t>(static_cast<unsigned char>(c));
    return widened;
}

// The way back from WideName, used for the file name. If the conversion fails, characters below
// 256 keep their number as a byte and the others become '?'.
std::string CSpielstandLadenMenuScreen::NarrowName(const std::u16string& name, std::int32_t page)
{
    char narrow[kNameBuffer] = {};
    if (WideCharToMultiByte(static_cast<UINT>(page), WC_COMPOSITECHECK, name.c_str(), -1, narrow,
                            static_cast<int>(kNameBuffer), nullptr, nullptr) > 0)
        return std::string(narrow);
    std::string narrowed;
    for (const char16_t c : name.substr(0, kNameBuffer - 1))
        narrowed += c < 256 ? static_cast<char>(c) : '?';
    return narrowed;
}

std::u16string CSpielstandLadenMenuScreen::DefaultName()
{
    const std::uint32_t month = World::GetMonth();
    // The month is checked before it indexes the table; outside 1 to 12 the name is simply left
    // out. Day 5, a month text "March" and year 1350 give "5.Mar1350".
    std::u16string monthName = month >= 1 && month <= 12
                                   ? LoadSaveText(NTextIds::MonthNames + NTextIds::MonthIndex[month - 1])
                                   : std::u16string();
    return Digits(World::GetDay()) + u"." + monthName.substr(0, 3) + Digits(World::GetYear());
}

// The order matters: the code page and the description boxes have to be there before RefreshList,
// because FillRow converts file names with the one and FillEntryTexts measures one of the others.
// If the layout does not load, nothing is connected.
void CSpielstandLadenMenuScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, kLayout))
        return;
    NK2dLib::CIniReader* ini = NK2dLib::AcquireIniReader("game.ini");
    // 1250 is used both when the file cannot be had and when it lacks the entry.
    codePage = ini ? ini->GetInt("Loca", "CodePage", 1250) : 1250;

    for (std::int32_t i = 0; i < 9; ++i)
        descriptionTexts[i] = FindControl("LM_SpielDesc_" + std::to_string(i + 1));
    placeText = FindControl<NK2dLib::CTextBox>("LM_Ort");
    if (auto* back = FindControl<NK2dLib::CButton>("LM_Zurueck"))
        back->ConnectClicked(SigC::slot(*this, &CSpielstandLadenMenuScreen::OnBack), false);
    if (auto* ready = FindControl<NK2dLib::CButton>("LM_Bereit"))
    {
        ready->ConnectClicked(SigC::slot(*this, &CSpielstandLadenMenuScreen::OnReady), false);
        if (saveMode)
            ready->SetText(LoadSaveText(kSaveCaption));
    }
    if (auto* erase = FindControl<NK2dLib::CButton>("LM_SpielLoeschen"))
        erase->ConnectClicked(SigC::slot(*this, &CSpielstandLadenMenuScreen::OnDelete), false);

    auto* loadList = FindControl<NK2dLib::CListBox>("LM_SpielstandListe");
    auto* saveListBox = FindControl<NK2dLib::CListBox>("LM_SpielstandListeSave");
    // The layout has a list for each mode. The one not needed is hidden, and saveList points to
    // the other, so in load mode it is the load list in spite of its name.
    NK2dLib::CListBox* unused = saveMode ? loadList : saveListBox;
    saveList = saveMode ? saveListBox : loadList;
    if (unused && unused->IsVisible())
        unused->SetVisible(false);
    if (saveList)
    {
        if (!saveList->IsVisible())
            saveList->SetVisible(true);
        if (NK2dLib::CSlider* bar = saveList->GetVerticalSlider())
            for (NK2dLib::CButton* part : {bar->GetDecreaseButton(), bar->GetIncreaseButton(), bar->GetDragButton()})
                if (part)
                    part->SetEnabled(true);
        // Only the row counts, so a click in any of the three columns selects the save.
        saveList->CellPressed.connect([this](const NK2dLib::CScreenPoint& cell) { OnRowClicked(cell.y); });
    }

    nameEdit = FindControl<NK2dLib::CEditBox>("LM_SpielName");
    if (nameEdit)
    {
        // Finishing the edit does the same as the ready button, including the question before an
        // existing save is overwritten.
        nameEdit->ConnectEditFinished(SigC::slot(*this, &CSpielstandLadenMenuScreen::OnReady));
        nameEdit->ConnectTextChanged(SigC::slot(*this, &CSpielstandLadenMenuScreen::OnNameChanged));
        // The name becomes a file name: what the file system or the save refuses cannot be typed either.
        nameEdit->refusedChars = LoadSaveText(kRefusedCharacters) + u"\\/:";
        // The loop begins with the null character: NarrowName converts up to the first null, so a
        // name containing one would be cut there.
        for (char16_t c = 0; c < 0x20; ++c)
            nameEdit->refusedChars += c;
        nameEdit->refusedChars += u'\x7F';
        nameEdit->SetImeAllowed(false);
    }
    if (saveMode)
    {
        ShowScreenText(FindControl("LM_Caption"), LoadSaveText(kSaveMenuTitle));
        SetDefaultName();
    }
    else
        for (const char* name : {"LM_SpielnameBG", "LM_SpielName"})
            if (NK2dLib::CDrawable* hidden = FindControl(name); hidden && hidden->IsVisible())
                hidden->SetVisible(false);

    if (MenuNavigator* navigator = LoadSaveNavigator(); navigator && navigator->IsInGame())
    {
        if (auto* background = FindControl<CDynamicImg>("LM_Bg"))
            background->LoadImage("images\\menu\\MenuInGameHG.vyr");
        InsetBarsForGame({"LM_CaptionBg", "LM_NavBar"});
    }

    RefreshList(true);
    UpdateDescription();
    if (saveList)
        if (NK2dLib::CSlider* bar = saveList->GetVerticalSlider())
            for (NK2dLib::CButton* part : {bar->GetDecreaseButton(), bar->GetIncreaseButton()})
                if (part)
                    part->SetEnabled(true);
    typedName = lastSaveName;
    NK2dLib::ReleaseIniReader(ini);
}

// Clears the pointers to the layout's controls before the base class closes the screen, so that
// the checks for null in the other methods hold afterwards.
void CSpielstandLadenMenuScreen::Close()
{
    entries.clear();
    saveList = nullptr;
    nameEdit = nullptr;
    placeText = nullptr;
    std::fill(std::begin(descriptionTexts), std::end(descriptionTexts), nullptr);
    ScreenController::Close();
}

// Collects the names first and closes the search before opening any save. Files that ReadEntry
// refuses are left out of the list but stay on disk.
void CSpielstandLadenMenuScreen::ScanSaveGames()
{
    entries.clear();
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("save\\*.brq", &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string name = found.cFileName;
            // The length check protects the cut below, where size() - 4 would wrap around for a
            // shorter name.
            if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                name.size() < 4)
                continue;
            names.push_back(name.substr(0, name.size() - 4));
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (const std::string& name : names)
    {
        SaveGameEntry entry;
        if (ReadEntry(name, entry))
            entries.push_back(std::move(entry));
        else
            OutputDebugStringA(
                ("The save \"" + name + "\" is not listed: it is cut short, of another version or no save.\n").c_str());
    }
    // Saves of the same minute come by name, so that the list does not follow the file system's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SaveGameEntry& a, const SaveGameEntry& b)
                     {
                         // Entries of different minutes are ordered by IsNewerThan; the names
                         // decide only when the keys are equal.
                         if (a.MinuteKey() != b.MinuteKey())
                             return a.IsNewerThan(b);
                         return std::lexicographical_compare(a.fileName.begin(), a.fileName.end(), b.fileName.begin(),
                                                             b.fileName.end(),
                                                             [](char x, char y) {
                                                                 // Compares without regard to case. The casts are
                                                                 // needed because tolower is undefined for negative
                                                                 // values other than EOF.
                                                                 return std::tolower(static_cast<unsigned char>(x)) <
                                                                        std::tolower(static_cast<unsigned char>(y));
                                                             });
                     });
}

// On false the caller's entry is left untouched. On true it has been reset before being filled, so
// a reused entry carries nothing over. A write time that cannot be read does not keep the save off
// the list; the file date then stays at its defaults.
bool CSpielstandLadenMenuScreen::ReadEntry(const std::string& name, SaveGameEntry& entry) const
{
    SaveGameInfo block;
    if (!ReadSaveGameInfo(name, block, 0))
        return false;
    entry = SaveGameEntry();
    entry.fileName = name;
    if (SYSTEMTIME time{}; LocalWriteTime(name, time))
    {
        entry.fileMonth = static_cast<std::uint8_t>(time.wMonth);
        entry.fileDay = static_cast<std::uint8_t>(time.wDay);
        entry.fileHour = static_cast<std::uint8_t>(time.wHour);
        entry.fileMinute = static_cast<std::uint8_t>(time.wMinute);
        entry.fileYear = time.wYear;
    }
    FillEntryTexts(block, entry);
    return true;
}

// Prepares the texts once per save, so that selecting a row needs no further file access. Without
// an application object the goal and the play time stay empty.
void CSpielstandLadenMenuScreen::FillEntryTexts(const SaveGameInfo& block, SaveGameEntry& entry) const
{
    if (NK2dLib::g_pApplication)
    {
        const GameSetup& setup = GameSetupTable::Get(block.setupRecord);
        const std::u16string first = Digits(setup.targetTowns);
        const std::u16string second = Digits(setup.years);
        entry.goalText = NK2dLib::g_pApplication->FormatString(kGoalText, first.c_str(), second.c_str(), nullptr);
        const std::u16string hours = Digits(block.playHours);
        const std::u16string minutes = Digits(block.playMinutes);
        entry.playTimeText =
            NK2dLib::g_pApplication->FormatString(kPlayTimeText, hours.c_str(), minutes.c_str(), nullptr);
    }
    // Index 3 is the box in which UpdateDescription shows the player, so the name is fitted to
    // that box's width and font. If it is no text box, width 0 and no font are passed.
    auto* playerBox = dynamic_cast<NK2dLib::CTextBox*>(descriptionTexts[3]);
    FormatFittedText(entry.playerText, block.firstName, block.houseName,
                     playerBox ? std::abs(playerBox->GetRect().Width()) : 0,
                     playerBox ? playerBox->GetFont() : nullptr);
    FormatLevelAndNumberText(entry.rankText, block.rank);
    FormatThreeStateText(entry.attributeText, block.setupA);
    entry.shipCount = block.ships;
    entry.cash = block.money;
    entry.wealth = block.assets;
    entry.gameDate = block.date;
    entry.town = block.convoyTown;
}

// With rescan false the entries are taken as they are, for a caller that has just changed them
// itself, as WriteSave does. All rows are created in the normal look, so a selection has to be
// made again afterwards.
void CSpielstandLadenMenuScreen::RefreshList(bool rescan)
{
    if (rescan)
        ScanSaveGames();
    if (!saveList)
        return;
    saveList->SetDimensions(3, static_cast<std::int32_t>(entries.size()), true);
    saveList->CreateHeaderFromTemplate(kSaveTemplateHeader, true);
    // With no entries the range would run from 0 to -1, so no rows are created.
    if (!entries.empty())
        saveList->CreateEntryFromTemplate(kSaveTemplateNormal, 0, static_cast<std::int32_t>(entries.size()) - 1, true);
    for (std::int32_t row = 0; row < static_cast<std::int32_t>(entries.size()); ++row)
        FillRow(row);
    UpdateScrollBars();
}

// Writes name, date and time into columns 0 to 2. It has to run after each creation of the row
// from a template. A row missing from the list or from entries is ignored.
void CSpielstandLadenMenuScreen::FillRow(std::int32_t row)
{
    if (!saveList || row < 0 || row >= saveList->GetRowCount() || row >= static_cast<std::int32_t>(entries.size()))
        return;
    const SaveGameEntry& entry = entries[static_cast<std::size_t>(row)];
    ShowScreenText(saveList->GetEntry(0, row), WideName(entry.fileName, codePage));
    std::u16string date;
    // The remainder shortens the year, 2024 to 24. If the text comes back empty, day and month
    // alone are shown, as in "03.11".
    FormatTimeHms(date, entry.fileDay, entry.fileMonth, entry.fileYear % 1000);
    if (date.empty())
        date = TwoDigits("%.2i.%.2i", entry.fileDay, entry.fileMonth);
    ShowScreenText(saveList->GetEntry(1, row), date);
    std::u16string time;
    FormatTimeHm(time, entry.fileHour, entry.fileMinute);
    if (time.empty())
        time = TwoDigits("%.2i:%.2i", entry.fileHour, entry.fileMinute);
    ShowScreenText(saveList->GetEntry(2, row), time);
}

// Has to run after each change in the number of rows. The count is checked first because the
// height of row 0 is measured. With height 300, header 20 and rows of 28, (300 - 20) / 28 = 10
// rows fit, and the eleventh brings up the bar.
void CSpielstandLadenMenuScreen::UpdateScrollBars()
{
    if (!saveList)
        return;
    bool shown = false;
    if (saveList->GetRowCount() > 0)
    {
        const std::int32_t header = saveList->UpdateHeaderHeight();
        const std::int32_t rowHeight = saveList->UpdateRowHeight(0);
        const std::int32_t height = std::abs(saveList->GetRect().Height());
        // Rows without height all fit.
        shown = rowHeight > 0 && saveList->GetRowCount() > (height - header) / rowHeight;
    }
    saveList->ShowScrollbar(shown);
}

void CSpielstandLadenMenuScreen::OnRowClicked(std::int32_t row)
{
    PlayMenuClick();
    SelectRow(row, true);
}

// Works as a switch: selecting the row that is already selected clears the selection. Code that
// wants a row selected for certain therefore sets selectedRow to -1 first. With updateName false
// the name field is left alone.
void CSpielstandLadenMenuScreen::SelectRow(std::int32_t row, bool updateName)
{
    if (!saveList || row < 0 || row >= saveList->GetRowCount())
        return;
    const std::int32_t previous = selectedRow;
    if (previous >= 0 && previous < saveList->GetRowCount())
    {
        // The old row goes back to the normal look in both cases, whether another row follows or
        // the selection is cleared.
        saveList->CreateEntryFromTemplate(kSaveTemplateNormal, previous, previous, true);
        FillRow(previous);
    }
    if (row != previous)
    {
        selectedRow = row;
        saveList->CreateEntryFromTemplate(kSaveTemplateSelected, row, row, true);
        FillRow(row);
        if (saveMode && updateName)
        {
            const std::string& name = entries[static_cast<std::size_t>(row)].fileName;
            std::u16string widened;
            for (const char c : name)
                widened += static_cast<char16_t>(static_cast<unsigned char>(c));
            SetName(widened);
        }
    }
    else
    {
        selectedRow = -1;
        if (saveMode && updateName)
            SetName(u"");
    }
    UpdateDescription();
}

void CSpielstandLadenMenuScreen::SetName(const std::u16string& name)
{
    if (!nameEdit)
        return;
    // The caret may lie beyond the end of a shorter new text, so it is corrected right after the
    // assignment.
    nameEdit->text = name;
    CaretToEnd(*nameEdit);
}

void CSpielstandLadenMenuScreen::ClearDescription()
{
    for (NK2dLib::CDrawable* text : descriptionTexts)
        ShowScreenText(text, u"");
    ShowScreenText(placeText, u"");
}

void CSpielstandLadenMenuScreen::UpdateDescription()
{
    if (selectedRow < 0 || selectedRow >= static_cast<std::int32_t>(entries.size()))
    {
        ClearDescription();
        return;
    }
    const SaveGameEntry& entry = entries[static_cast<std::size_t>(selectedRow)];
    std::u16string texts[9];
    // The date is packed into 32 bits: the top byte, the next byte and the low 16 bits. 0x0C030546
    // gives 12, 3 and 1350.
    FormatDateWithMonthNameAlt(texts[0], entry.gameDate >> 24, (entry.gameDate >> 16) & 0xFF, entry.gameDate & 0xFFFF);
    texts[1] = entry.goalText;
    texts[2] = entry.playTimeText;
    texts[3] = entry.playerText;
    texts[4] = entry.rankText;
    texts[5] = entry.attributeText;
    texts[6] = Digits(entry.shipCount);
    FormatMoney(texts[7], static_cast<std::int32_t>(entry.cash));
    texts[7] += u" <g:INTEXT_GOLD_800x600.screen>";
    FormatMoney(texts[8], static_cast<std::int32_t>(entry.wealth));
    texts[8] += u" <g:INTEXT_GOLD_800x600.screen>";
    for (std::size_t i = 0; i < 9; ++i)
        ShowScreenText(descriptionTexts[i], texts[i]);
    std::u16string town;
    GetNameText(town, entry.town);
    ShowScreenText(placeText, town);
}

void CSpielstandLadenMenuScreen::OnNameChanged()
{
    if (nameEdit)
        typedName = nameEdit->text;
}

// In save mode a false from SaveChecked means an empty name, a question now open or a failed save,
// and the screen stays. In load mode nothing happens without a selected row.
void CSpielstandLadenMenuScreen::OnReady()
{
    MenuNavigator* navigator = LoadSaveNavigator();
    if (saveMode)
    {
        if (!SaveChecked(true))
            return;
        if (navigator)
        {
            navigator->SetNextMenu(0);
            // The navigator and this screen go here.
            navigator->Finish();
        }
        return;
    }
    if (selectedRow < 0 || selectedRow >= static_cast<std::int32_t>(entries.size()))
        return;
    // These globals and menu 10 serve a start from outside a running game. In a game,
    // LoadWhileInGame takes the name from entries itself and sets menu 0 once its check has
    // passed.
    g_PendingGameKind = 2;
    g_PendingGameName = entries[static_cast<std::size_t>(selectedRow)].fileName;
    if (navigator)
        navigator->SetNextMenu(10);
    if (navigator && navigator->IsInGame())
        LoadWhileInGame();
    else
        EmitClosed();
}

// Asks the disk rather than the list, so a file that could not be listed also counts as taken.
bool CSpielstandLadenMenuScreen::IsNameFree(const std::string& fileName) const
{
    return !NWin32::FileExists(SaveFilePath(fileName));
}

// Returns at once; the answer arrives later through button 0, which runs the given method, or
// button 1, which only closes the parchment. Without a controller no question appears, and the
// action asked about does not take place.
void CSpielstandLadenMenuScreen::AskQuestion(std::uint32_t textId, std::uint32_t titleId,
                                             void (CSpielstandLadenMenuScreen::*confirmed)())
{
    CInGameController* controller = CInGameController::Get();
    if (!controller)
        return;
    controller->OpenPergamentAllgemein(3, nullptr);
    controller->ShowPergamentPortrait(false);
    controller->ConnectPergamentButton(0, SigC::slot(*this, confirmed));
    controller->ConnectPergamentButton(1, SigC::slot(*this, &CSpielstandLadenMenuScreen::ClosePergament));
    controller->SetPergamentText(u"<c><n>" + LoadSaveText(textId));
    controller->SetPergamentTitle(LoadSaveText(titleId));
    controller->SetPergamentHeight(150);
    controller->ShowPergamentHeadline(true);
    if (CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog())
    {
        parchment->SetModal(true);
        parchment->CenterOnDisplay();
    }
}

// Called with ask true from the ready button and with false once overwriting is confirmed. False
// also comes back when the question has merely been opened, so the caller must not treat it as an
// error.
bool CSpielstandLadenMenuScreen::SaveChecked(bool ask)
{
    if (!nameEdit || nameEdit->text.empty())
        return false;
    if (ask && !IsNameFree(NarrowName(nameEdit->text, codePage)))
    {
        AskQuestion(kOverwriteQuestion, kSaveCaption, &CSpielstandLadenMenuScreen::OnOverwriteConfirmed);
        return false;
    }
    // Filled directly before writing, so after a question the save holds the state at the
    // confirmation, not at the first click.
    g_SaveGameInfo.Fill();
    return WriteSave();
}

void CSpielstandLadenMenuScreen::OnOverwriteConfirmed()
{
    // Closed before saving: a failed save puts up its own message, which closing afterwards would
    // take away.
    ClosePergament();
    if (!SaveChecked(false))
        return;
    if (MenuNavigator* navigator = LoadSaveNavigator())
    {
        navigator->SetNextMenu(0);
        navigator->Finish();
    }
}

void CSpielstandLadenMenuScreen::ClosePergament()
{
    if (CInGameController* controller = CInGameController::Get())
        controller->ClosePergamentAllgemein();
}

void CSpielstandLadenMenuScreen::ShowFailure(std::uint32_t textId, std::uint32_t titleId)
{
    // The message may outlive the screen: its button reaches only the controller.
    ShowParchmentMessage(LoadSaveText(textId), LoadSaveText(titleId),
                         []
                         {
                             if (CInGameController* controller = CInGameController::Get())
                                 controller->ClosePergamentAllgemein();
                         });
}

bool CSpielstandLadenMenuScreen::WriteSave()
{
    if (!nameEdit || nameEdit->text.empty())
        return false;
    const std::string fileName = NarrowName(nameEdit->text, codePage);
    std::string why;
    if (!SaveGame(fileName, &why))
    {
        OutputDebugStringA(("The game was not saved as \"" + fileName + "\": " + why + "\n").c_str());
        ShowFailure(kSaveFailedText, kSaveFailedTitle);
        return false;
    }
    // Cleared before the list is rebuilt. If row 0 had been selected before, SelectRow(0, false)
    // below would clear the selection instead of setting it.
    selectedRow = -1;
    SaveGameEntry written;
    // The entry is read back from the file just written, so the list shows what was really stored.
    const bool listed = ReadEntry(fileName, written);
    // The overwritten save's entry has to go before the new one is inserted, since afterwards both
    // would match the name and be removed. The new entry goes to the front without another scan or
    // sort.
    std::erase_if(entries, [&](const SaveGameEntry& entry) { return NWin32::NamesEqual(entry.fileName, fileName); });
    if (listed)
        entries.insert(entries.begin(), std::move(written));
    RefreshList(false);
    SetName(u"");
    SelectRow(0, false);
    NK2dLib::CDrawable::ClearFocus();
    nameEdit->SetFocus();
    lastSaveName = typedName;
    return true;
}

void CSpielstandLadenMenuScreen::SetDefaultName()
{
    SetName(lastSaveName.empty() ? DefaultName() : lastSaveName);
}

void CSpielstandLadenMenuScreen::OnDelete()
{
    if (selectedRow < 0 || selectedRow >= static_cast<std::int32_t>(entries.size()))
        return;
    AskQuestion(kDeleteQuestion, kDeleteTitle, &CSpielstandLadenMenuScreen::OnDeleteConfirmed);
}

void CSpielstandLadenMenuScreen::OnDeleteConfirmed()
{
    // The selection is checked again because the question was answered some time after OnDelete
    // looked at it.
    if (selectedRow < 0 || selectedRow >= static_cast<std::int32_t>(entries.size()))
    {
        ClosePergament();
        return;
    }
    const std::string name = entries[static_cast<std::size_t>(selectedRow)].fileName;
    // A file already gone counts as deleted; one that stays keeps its row.
    if (!DeleteFileA(SaveFilePath(name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    {
        OutputDebugStringA(("The save \"" + name + "\" could not be deleted.\n").c_str());
        ClosePergament();
        return;
    }
    const std::int32_t row = selectedRow;
    // The list row and its entry are removed together, so that the rows behind them still match.
    if (saveList && row < saveList->GetRowCount())
        saveList->RemoveRow(row);
    entries.erase(entries.begin() + row);
    // Otherwise SelectRow would take the same index for a second click and clear the selection.
    // After deleting row 2 of 5, min(2, 3) selects the save that moved up; after deleting row 4,
    // min(4, 3) selects the new last one.
    selectedRow = -1;
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    if (count > 0)
        SelectRow(std::min(row, count - 1), true);
    else
        ClearDescription();
    UpdateScrollBars();
    ClosePergament();
}

void CSpielstandLadenMenuScreen::OnBack()
{
    // Menu 7 is set in a running game and menu 1 otherwise, and it has to be set before
    // EmitClosed, after which this screen may no longer exist.
    if (MenuNavigator* navigator = LoadSaveNavigator())
        navigator->SetNextMenu(navigator->IsInGame() ? 7 : 1);
    EmitClosed();
}

// Replaces the running game in fixed steps: check the save, stop the menu music, reset the
// session, host a new one, then load. A save that fails the check leaves the game running; a
// failure after the reset ends in the title menu.
void CSpielstandLadenMenuScreen::LoadWhileInGame()
{
    if (selectedRow < 0 || selectedRow >= static_cast<std::int32_t>(entries.size()))
        return;
    const std::string name = entries[static_cast<std::size_t>(selectedRow)].fileName;
    // Nothing is reset for a save that no longer reads.
    if (SaveGameInfo check; !ReadSaveGameInfo(name, check, 0))
    {
        ShowFailure(kLoadFailedText, kLoadFailedTitle);
        return;
    }
    CInGameController* controller = CInGameController::Get();
    MenuNavigator* navigator = LoadSaveNavigator();
    if (g_pSituationSoundPlayer)
        g_pSituationSoundPlayer->StopMenuMusic();
    if (controller)
        controller->ResetSession();
    HostGame(1, u"SinglePlayerGame");
    if (navigator)
        navigator->SetLoading(true);
    bool loaded = false;
    // An exception from loading counts as a failed load, so it takes the same way out as a plain
    // false and the session is still closed.
    try
    {
        loaded = LoadGame(name);
    }
    catch (...)
    {
        loaded = false;
    }
    NetGame& session = GetNetGame();
    if (!loaded)
    {
        // The running game is gone: the session closes and the title menu follows, as after leaving the game.
        if (controller)
            controller->SetInterfaceState(5);
        session.Pause();
        session.CloseSession();
        if (navigator)
            navigator->SetNextMenu(0);
        // The navigator deletes this screen here.
        EmitClosed();
        if (controller)
        {
            controller->SetMenuMode(1);
            controller->SetLayoutMode(2);
        }
        ShowFailure(kLoadFailedText, kLoadFailedTitle);
        return;
    }
    // Waits for the successful load, because the index is taken from g_SaveGameInfo.
    session.SetLocalTraderIndex(g_SaveGameInfo.playerTrader);
    if (navigator)
    {
        navigator->SetNextMenu(0);
        // The navigator and this screen go here.
        navigator->Finish();
    }
    // Uses the local pointer fetched earlier, since members may no longer be touched once the
    // navigator has finished.
    if (controller)
    {
        controller->CloseAllDialogs();
        controller->SetMode(7);
    }
}
