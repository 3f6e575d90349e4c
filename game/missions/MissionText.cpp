// The texts of an instance: placeholders filled from its variables, text requests and dialog texts.
#include "Application.h"
#include "GameTime.h"
#include "Haendler.h"
#include "LibraryGlobals.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Marks a text part that stands for another instance's text: bits 16 to 23 are the text kind, the
// low 16 bits the instance. 0x10020005 asks instance 5 for its text of kind 2.
constexpr std::uint32_t MissionReference = 0x10000000;
constexpr std::uint16_t MissionMessageType = 100;
constexpr char16_t At = u'@';
const std::u16string LoadError = u"ERROR LOADING STRING!";
const std::u16string VariableError = u"INVALID VARIABLE NUMBER ENCOUNTERED!";
const std::u16string Unknown = u"???";

// The instances whose text requests are being composed, so that a reference back into the chain adds nothing
// instead of recursing without end.
std::vector<const MissionInstance*> s_requestChain;

// Widens byte by byte, which is enough for the decimal digits and sign it is given here.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Puts the number, already turned into digits, into the format text of that id, so the wording
// around it comes from the string resources.
std::u16string FormattedNumber(std::uint32_t id, std::int32_t value)
{
    std::u16string text;
    const std::u16string number = Widen(std::to_string(value));
    if (NK2dLib::g_pApplication == nullptr ||
        !NK2dLib::g_pApplication->FormatString(id, text, number.c_str(), static_cast<const char16_t*>(nullptr)))
        return LoadError;
    return text;
}

std::u16string Name(std::uint32_t kind, std::uint32_t index)
{
    std::u16string text;
    CNamensregister::Get().GetName(kind, index, text);
    return text;
}

std::u16string GovernorName(std::int32_t town)
{
    // The index comes from a program variable and may hold anything, so it is checked before the
    // cast to a byte, which would turn 256 into town 0.
    if (town < 0 || town >= World::GetTownCount())
        return Unknown;
    const CNPC* governor = World::GetNPC(World::GetStadt(static_cast<std::uint8_t>(town))->governor);
    if (governor == nullptr)
        return Unknown;
    return Name(8, governor->firstName) + Name(9, governor->familyName);
}

std::u16string RankName(std::int32_t trader)
{
    if (trader < 0 || trader >= World::GetHaendlerCount())
        return Unknown;
    return Name(12, World::GetHaendler(static_cast<std::uint16_t>(trader))->GetRank());
}

std::u16string GameDate(std::int32_t ticks)
{
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(static_cast<GameTime>(ticks), day, month, year);
    std::u16string text;
    FormatDateWithMonthName(text, day, month, year);
    return text;
}

std::u16string Convert(char16_t letter, std::int32_t v)
{
    const auto index = static_cast<std::uint32_t>(v);
    switch (letter)
    {
    case u'A':
    {
        std::u16string title;
        FormatTraderTitle(title, index & 0xFF);
        return title;
    }
    case u'B': return Name(3, index & 0xFFFF);
    case u'C':
    {
        std::u16string name;
        CNamensregister::Get().FormatName(false, index & 0xFFFF, name);
        return name;
    }
    case u'D': return GameDate(v);
    case u'F': return Name(0, index);
    case u'G': return GovernorName(v);
    case u'I': return FormattedNumber(NTextIds::NumberI, v);
    case u'L': return Name(1, index);
    // Two names in one value, the family name in the low byte and the first name above it, as
    // PickMissionPersonName packs them: 3077 is first name 12 and family name 5.
    case u'N': return Name(8, index >> 8) + u' ' + Name(9, index & 0xFF);
    case u'O': return Name(13, index);
    case u'R': return RankName(v);
    case u'T': return Name(5, index);
    case u'U': return Name(4, index);
    case u'a': return FormattedNumber(NTextIds::NumberA, v);
    case u'g': return FormattedNumber(NTextIds::AmountA, v);
    case u'n': return Name(10, index);
    default: return Unknown;
    }
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

// Copies the loaded text and replaces each placeholder, an @ with a letter and a variable number.
// "@L12" becomes the kind 1 name whose index is in variable 12; without digits the number is 0.
std::u16string MissionInstance::MissionText(std::uint32_t id) const
{
    if (id == NTextIds::EmptyText)
        return {};
    std::u16string source;
    if (NK2dLib::g_pApplication == nullptr || !NK2dLib::g_pApplication->LoadString(id, source))
        return LoadError;
    std::u16string result;
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        if (source[i] != At)
        {
            result.push_back(source[i]);
            continue;
        }
        const char16_t letter = i + 1 < source.size() ? source[i + 1] : u'\0';
        std::size_t j = i + 2;
        std::uint64_t index = 0;
        // Held at the 32-bit maximum, so that a long run of digits cannot wrap round to a valid
        // index.
        for (; j < source.size() && IsDigit(source[j]); ++j)
            index = std::min<std::uint64_t>(index * 10 + (source[j] - u'0'), 0xFFFFFFFFull);
        // One bad number replaces the whole text, not just its placeholder.
        if (index >= variables.size())
            return VariableError;
        result += Convert(letter, variables[index]);
        // The loop's own step then lands on the first character after the digits.
        i = j - 1;
    }
    return result;
}

// Asks the program which texts to show and joins them. The request goes in through variables 2, 4,
// 5 and 6; the run at EntryText leaves the number of parts in 4, the answer kind in 5 and the text
// ids from 6 on.
std::uint8_t MissionInstance::BuildText(std::int8_t kind, std::int16_t a, std::int8_t b, std::u16string& out)
{
    s_requestChain.push_back(this);
    struct ChainEntry
    {
        // Takes the instance off the chain however the function is left, including by an
        // exception.
        ~ChainEntry() { s_requestChain.pop_back(); }
    } entry;

    SetVariable(4, kind);
    SetVariable(6, a);
    SetVariable(5, b);
    const std::int32_t saved = GetVariable(2);
    SetVariable(2, b);
    RunEntry(EntryText, false);
    // The answer stops at the last variable, however many parts it claims.
    const auto claimed = static_cast<std::uint32_t>(std::max(GetVariable(4), 0));
    // With 20 variables at most 14 parts can follow from variable 6; a negative claim counts as 0.
    const std::uint32_t available = variables.size() > 6 ? static_cast<std::uint32_t>(variables.size()) - 6 : 0;
    const std::uint32_t parts = std::min(claimed, available);
    auto result = static_cast<std::uint8_t>(GetVariable(5));
    // Copied out before any text is composed, so that programs run for referenced instances cannot
    // alter the list being walked.
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < parts; ++i)
        ids.push_back(static_cast<std::uint32_t>(GetVariable(6 + i)));
    out.clear();
    for (std::uint32_t id : ids)
    {
        if ((id & MissionReference) == 0)
        {
            out += MissionText(id);
            continue;
        }
        MissionInstance* other = MissionHandler::Get().GetInstance(static_cast<std::uint16_t>(id & 0xFFFF));
        if (other == nullptr ||
            std::find(s_requestChain.begin(), s_requestChain.end(), other) != s_requestChain.end())
            continue;
        std::u16string part;
        // The referenced instance's answer kind replaces this one's, so the last reference
        // composed decides what is returned.
        result = other->BuildText(static_cast<std::int8_t>((id >> 16) & 0xFF), a, b, part);
        out += part;
    }
    // Put back only now, because the placeholders above may read variable 2 and should see the
    // trader who asked.
    SetVariable(2, saved);
    return result;
}

std::uint32_t MissionInstance::GetDialogText(std::uint32_t mode, std::uint16_t person, std::uint8_t trader,
                                             std::u16string& out)
{
    // The narrowing keeps the bit pattern: trader 200 is stored as -56, and GetTrader's cast to a
    // byte gives 200 again.
    return BuildText(static_cast<std::int8_t>(mode), static_cast<std::int16_t>(person),
                     static_cast<std::int8_t>(trader), out);
}

// Chooses the text kind from the mission state. Completed, invalid or unknown states leave the
// text empty and return 0 without running the program.
std::uint8_t MissionInstance::BuildDialogText(std::int16_t a, std::int8_t b, std::u16string& out)
{
    out.clear();
    std::int8_t kind = 0;
    switch (GetVariable(0))
    {
    case MSTATE_OFFERING: kind = 0; break;
    case MSTATE_RUNNING: kind = 2; break;
    case MSTATE_ACHIEVED: kind = 3; break;
    case MSTATE_FAILED: kind = 4; break;
    default: return 0;
    }
    return BuildText(kind, a, b, out);
}

std::uint16_t MissionInstance::PostLogMessage(std::uint8_t trader, std::uint32_t value, std::uint32_t text1,
                                              std::uint32_t text2) const
{
    // Without such a trader nothing is posted, and 65535 is returned in place of a message index.
    if (trader >= World::GetHaendlerCount())
        return 65535;
    CNachricht message;
    message.type = MissionMessageType;
    message.SetU32(0, value);
    // The value's third byte names the category, which the log book keeps as the sender kind.
    message.senderKind = static_cast<std::uint8_t>(value >> 16);
    message.SetText1(MissionText(text1));
    message.SetText2(MissionText(text2));
    return CNachrichtenListe::Get().Add(trader, message);
}
