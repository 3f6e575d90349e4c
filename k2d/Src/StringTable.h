#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseResrc;

namespace NK2dLib
{
// One table of UTF-16 display texts by id. The image: N index entries of 12 bytes (id, offset of the text
// from the image's start, an unused word), sorted by id, then the texts without terminators; N is entry 0's
// offset divided by 12, and each text runs to the next one's offset (the last to the image's end).
// An image is taken only when its index lies inside it and its offsets and ids do not fall.
class CStringTable
{
public:
    CStringTable() = default;
    virtual ~CStringTable();

    CStringTable(const CStringTable&) = delete;
    CStringTable& operator=(const CStringTable&) = delete;

    void Clear();
    // The file from the mounted archives as the engine's user resource (type 8). False, and the table as it
    // was, when the archives lack the file or its image is refused; an engine failure leaves it cleared.
    bool Load(const char* fileName);
    // A copy of the bytes; false, and the table as it was, for no bytes or a refused image.
    bool SetData(const void* const& data, std::uint32_t size);

    // The text of the id, or nothing when the table has no image or no such entry.
    std::optional<std::u16string> FindText(std::int32_t id) const;
    // The text with %1, %2, ... filled from the arguments, which end with a null pointer; empty for an
    // absent id. Inserted arguments are never searched for placeholders.
    std::u16string GetText(std::int32_t id, ...) const;
    std::u16string GetTextV(std::int32_t id, std::va_list arguments) const;

    // A text as pieces that came from the table or from an argument.
    struct SPiece
    {
        std::u16string text;
        bool fromTable;
    };
    // Replaces the first "%k" in the table's pieces that no digit follows with the argument.
    static void ReplacePlaceholder(std::vector<SPiece>& text, const char16_t* argument, unsigned k);

    bool HasImage() const { return Image() != nullptr; }

private:
    const std::uint8_t* Image() const;
    std::uint32_t ImageSize() const;

    CBaseResrc* m_resource = nullptr;
    std::unique_ptr<std::uint8_t[]> m_ownData;
    std::uint32_t m_ownSize = 0;
};
} // namespace NK2dLib
