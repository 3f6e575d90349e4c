#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CEditBox;
class CListBox;
class CTextBox;
} // namespace NK2dLib

// One listed save: its description's texts and numbers from the save's information block, and the local time
// of the file's last write.
struct SaveGameEntry
{
    std::u16string goalText;
    std::u16string playerText;
    std::u16string rankText;
    std::u16string attributeText;
    std::u16string playTimeText;
    // Without folder and extension.
    std::string fileName;
    // Year in the low 16 bits, month in bits 16 to 23, day in bits 24 to 31.
    std::uint32_t gameDate = 0;
    std::uint32_t shipCount = 0;
    std::uint32_t cash = 0;
    std::uint32_t wealth = 0;
    std::uint32_t town = 0;
    std::uint8_t fileMonth = 0;
    std::uint8_t fileDay = 0;
    std::uint8_t fileHour = 0;
    std::uint8_t fileMinute = 0;
    std::uint16_t fileYear = 0;

    // Minutes of the write time, as the list orders them (not a calendar: a month counts 31 days).
    std::uint32_t MinuteKey() const;
    bool IsNewerThan(const SaveGameEntry& other) const { return MinuteKey() > other.MinuteKey(); }
};

// The load and save menu (menus 2 and 3, by its mode): the saves of "save\" newest first with the description
// of the selected one; it loads the selected save, from the title through the game start and over a running
// game at once, or saves the running game under the typed name, asking before it overwrites; in both modes it
// deletes the selected save after a question.
class CSpielstandLadenMenuScreen : public ScreenController
{
public:
    explicit CSpielstandLadenMenuScreen(bool saving);
    ~CSpielstandLadenMenuScreen() override;

    bool IsSaving() const { return saveMode; }
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    void OnBack();
    void OnReady();
    void OnDelete();
    void OnRowClicked(std::int32_t row);
    void OnNameChanged();
    void OnDeleteConfirmed();
    void OnOverwriteConfirmed();
    void ClosePergament();

    std::int32_t GetSelectedRow() const { return selectedRow; }
    const std::vector<SaveGameEntry>& GetEntries() const { return entries; }
    NK2dLib::CListBox* GetList() const { return saveList; }
    NK2dLib::CEditBox* GetNameEdit() const { return nameEdit; }
    std::int32_t GetCodePage() const { return codePage; }
    const std::u16string& GetTypedName() const { return typedName; }

    // The name the player last typed for a save that succeeded; it fills the field when the save menu opens.
    static std::u16string lastSaveName;

    // A file name on screen with the code page (at most 128 characters); a name it cannot convert is widened
    // byte by byte.
    static std::u16string WideName(const std::string& fileName, std::int32_t codePage);
    // A typed name as a file name in the code page, at most 127 bytes; a name it cannot convert keeps the
    // characters below 256 and has '?' for the others.
    static std::string NarrowName(const std::u16string& name, std::int32_t codePage);
    // The running world's date as "7.Mar1630": the day, ".", three characters of the month's name, the year.
    static std::u16string DefaultName();

    void ScanSaveGames();
    bool ReadEntry(const std::string& name, SaveGameEntry& entry) const;
    void RefreshList(bool rescan);
    void FillRow(std::int32_t row);
    void SelectRow(std::int32_t row, bool updateName);
    void UpdateDescription();
    void UpdateScrollBars();
    // True when the game was written; false when it asked, refused the name or the write failed.
    bool SaveChecked(bool ask);
    bool WriteSave();
    bool IsNameFree(const std::string& fileName) const;
    void SetDefaultName();
    void LoadWhileInGame();

private:
    void FillEntryTexts(const class SaveGameInfo& block, SaveGameEntry& entry) const;
    void AskQuestion(std::uint32_t textId, std::uint32_t titleId, void (CSpielstandLadenMenuScreen::*confirmed)());
    void SetName(const std::u16string& name);
    void ClearDescription();
    static void ShowFailure(std::uint32_t textId, std::uint32_t titleId);

    std::int32_t selectedRow = -1;
    NK2dLib::CDrawable* descriptionTexts[9] = {};
    NK2dLib::CListBox* saveList = nullptr;
    NK2dLib::CEditBox* nameEdit = nullptr;
    std::vector<SaveGameEntry> entries;
    NK2dLib::CTextBox* placeText = nullptr;
    bool saveMode = false;
    std::u16string typedName;
    std::int32_t codePage = 0;
};
