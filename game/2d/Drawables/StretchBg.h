#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenRect.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CTexturePage;
}

// A panel of nine texture parts: corners at their own size, the edges stretched along the sides and the centre
// over the rest, laid out again whenever the panel's size or a slice changes. Slices are numbered row by row:
// 0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right.
class CStretchBg : public NK2dLib::CDrawable
{
public:
    static constexpr int kSliceCount = 9;
    static constexpr std::uint32_t kRecordSize = 2352;
    static constexpr std::uint32_t kPageNameSize = 256;

    CStretchBg(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CStretchBg() override;

    const std::string& GetClassName() const override;
    // The common record, then the nine page names and parts; a record that ends early throws CExceptionEof and a
    // page that cannot load CExceptionResNotAdded.
    bool Load(NK2dLib::CChunkStream& stream) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnSize(NK2dLib::CSizeMessage& message) override;

    // The page shared under its file name; an empty name or a part below 0 clears the slice.
    void SetSliceByName(int slice, const std::string& pageName, std::int32_t part);
    // Holds the page in place of the slice's old one.
    void SetSlice(int slice, NK2dLib::CTexturePage* page, std::int32_t part);
    void ClearSlices();

    NK2dLib::CTexturePage* GetSlicePage(int slice) const;
    std::int32_t GetSlicePart(int slice) const { return m_slices[static_cast<std::size_t>(slice)].part; }
    const NK2dLib::CScreenRect& GetSliceRect(int slice) const { return m_slices[static_cast<std::size_t>(slice)].rect; }

private:
    struct SSlice
    {
        NK2dLib::CResourceRef page;
        std::int32_t part = -1;
        NK2dLib::CScreenRect rect;
    };

    void Layout(std::int32_t width, std::int32_t height);

    std::array<SSlice, kSliceCount> m_slices;
};
