/*
 * Looks up display texts by id in one packed image and fills the numbered placeholders in them.
 * The image is either an engine resource held by a count or a private copy made by SetData; taking
 * one clears the other. Both pass IsValidImage before they replace anything, and the lookups rely
 * on that check instead of testing offsets again. GetText goes through GetTextV, which finds the
 * text, splits it at the placeholders and joins the pieces.
 */
#include "StringTable.h"

#include "Application.h"
#include "Archiver.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "ResrcManager.h"
#include "ResrcUser.h"

#include <cstring>
#include <new>

namespace NK2dLib
{
namespace
{
constexpr std::uint32_t kEntrySize = 12;

std::uint32_t Word(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t Id(const std::uint8_t* image, std::uint32_t entry)
{
    return static_cast<std::int32_t>(Word(image + entry * kEntrySize));
}

std::uint32_t Offset(const std::uint8_t* image, std::uint32_t entry)
{
    return Word(image + entry * kEntrySize + 4);
}

// The index must lie inside the image and its texts between the index's end and the image's end, in order.
bool IsValidImage(const std::uint8_t* image, std::uint32_t size)
{
    if (!image || size < kEntrySize)
        return false;
    // The first text starts where the index ends, so this offset is also the index's length: 36
    // means three entries. Refusing 0 guarantees at least one.
    const std::uint32_t first = Offset(image, 0);
    if (first == 0 || first % kEntrySize != 0 || first > size)
        return false;
    const std::uint32_t count = first / kEntrySize;
    for (std::uint32_t i = 1; i < count; ++i)
    {
        // Equal offsets pass and stand for an empty text. A falling one would make the unsigned
        // length in FindText wrap round to a huge value.
        if (Offset(image, i) < Offset(image, i - 1) || Offset(image, i) > size)
            return false;
        // The binary search needs ids in rising order. Equal ids pass, and the search returns
        // whichever of them it probes first.
        if (Id(image, i) < Id(image, i - 1))
            return false;
    }
    return true;
}
} // namespace

CStringTable::~CStringTable()
{
    CStringTable::Clear();
}

void CStringTable::Clear()
{
    if (m_resource && g_pResrcManager)
        g_pResrcManager->Release(m_resource);
    m_resource = nullptr;
    m_ownData.reset();
    m_ownSize = 0;
}

bool CStringTable::Load(const char* fileName)
{
    ArcContainer* archive = g_pApplication ? g_pApplication->GetArchive() : nullptr;
    if (!fileName || !arc_Exists(archive, fileName) || !g_pResrcManager)
        return false;
    try
    {
        CBaseResrc* found = g_pResrcManager->GetResource(fileName, 8, nullptr, false);
        if (!found)
            return false;
        const auto* user = static_cast<const CResrcUser*>(found);
        if (!IsValidImage(static_cast<const std::uint8_t*>(user->Data()), user->Size()))
        {
            g_pResrcManager->Release(found);
            return false;
        }
        // The new image has been accepted, so the old one can go. AddRef comes before Release so
        // that the resource keeps a count throughout.
        Clear();
        m_resource = g_pResrcManager->AddRef(found);
        g_pResrcManager->Release(found);
        return true;
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->Delete();
        Clear();
        return false;
    }
}

bool CStringTable::SetData(const void* const& data, std::uint32_t size)
{
    if (!data || size == 0 || !IsValidImage(static_cast<const std::uint8_t*>(data), size))
        return false;
    // Copied before Clear, so that data may point into the table's present image and a failed
    // allocation changes nothing.
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[size]);
    if (!copy)
        return false;
    std::memcpy(copy.get(), data, size);
    Clear();
    m_ownData = std::move(copy);
    m_ownSize = size;
    return true;
}

const std::uint8_t* CStringTable::Image() const
{
    if (m_ownData)
        return m_ownData.get();
    if (m_resource)
        return static_cast<const std::uint8_t*>(static_cast<const CResrcUser*>(m_resource)->Data());
    return nullptr;
}

std::uint32_t CStringTable::ImageSize() const
{
    if (m_ownData)
        return m_ownSize;
    if (m_resource)
        return static_cast<const CResrcUser*>(m_resource)->Size();
    return 0;
}

std::optional<std::u16string> CStringTable::FindText(std::int32_t id) const
{
    const std::uint8_t* image = Image();
    if (!image)
        return std::nullopt;
    const std::uint32_t size = ImageSize();
    const std::uint32_t count = Offset(image, 0) / kEntrySize;
    std::int64_t low = 0;
    // Signed, because high reaches -1 when the id lies below the first entry.
    std::int64_t high = static_cast<std::int64_t>(count) - 1;
    while (low <= high)
    {
        const std::int64_t middle = (low + high) / 2;
        const auto entry = static_cast<std::uint32_t>(middle);
        const std::int32_t probed = Id(image, entry);
        if (probed == id)
        {
            const std::uint32_t begin = Offset(image, entry);
            const std::uint32_t end = entry + 1 < count ? Offset(image, entry + 1) : size;
            // Offsets count bytes and a character takes two, so a text from 36 to 46 has 5
            // characters; an odd last byte is dropped.
            std::u16string text((end - begin) / 2, u'\0');
            for (std::size_t i = 0; i < text.size(); ++i)
                text[i] = static_cast<char16_t>(image[begin + 2 * i] | image[begin + 2 * i + 1] << 8);
            return text;
        }
        if (id > probed)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return std::nullopt;
}

std::u16string CStringTable::GetText(std::int32_t id, ...) const
{
    std::va_list arguments;
    va_start(arguments, id);
    std::u16string text = GetTextV(id, arguments);
    va_end(arguments);
    return text;
}

std::u16string CStringTable::GetTextV(std::int32_t id, std::va_list arguments) const
{
    std::optional<std::u16string> found = FindText(id);
    if (!found)
        return {};
    std::vector<SPiece> text{{std::move(*found), true}};
    std::va_list walk;
    va_copy(walk, arguments);
    unsigned k = 1;
    // Only a null pointer ends the walk, so a call without one would read past its arguments.
    while (const char16_t* argument = va_arg(walk, const char16_t*))
        ReplacePlaceholder(text, argument, k++);
    va_end(walk);
    std::u16string result;
    for (const SPiece& piece : text)
        result += piece.text;
    return result;
}

// With "%1 of %2" and k 1, the text becomes an empty table piece, the argument and the table piece
// " of %2". The call for k 2 skips the argument's piece, so a "%2" inside the first argument stays
// as it is.
void CStringTable::ReplacePlaceholder(std::vector<SPiece>& text, const char16_t* argument, unsigned k)
{
    const std::string digits = std::to_string(k);
    const std::u16string placeholder = u"%" + std::u16string(digits.begin(), digits.end());
    for (std::size_t p = 0; p < text.size(); ++p)
    {
        if (!text[p].fromTable)
            continue;
        const std::u16string& piece = text[p].text;
        // A piece of the table ends where a placeholder was, so its end is never followed by a digit.
        for (std::size_t at = piece.find(placeholder); at != std::u16string::npos;
             at = piece.find(placeholder, at + 1))
        {
            const std::size_t after = at + placeholder.size();
            // The "%1" at the start of "%12" belongs to placeholder 12, so the search moves on.
            if (after < piece.size() && piece[after] >= u'0' && piece[after] <= u'9')
                continue;
            // Both parts are copied out before text[p] is overwritten, because piece refers to the
            // string stored there.
            SPiece before{piece.substr(0, at), true};
            SPiece rest{piece.substr(after), true};
            text[p] = SPiece{argument ? argument : u"", false};
            // The rest goes in behind the argument first; inserting the front part at p then moves
            // both up by one, which gives front, argument, rest.
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(p) + 1, std::move(rest));
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(p), std::move(before));
            return;
        }
    }
}
} // namespace NK2dLib
