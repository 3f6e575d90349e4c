#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"

#include <array>
#include <cstdint>
#include <string>

// The condition bar of convoys, ships and morale: a green picture whose missing share, from the far end, shows
// red. A vertical bar uses the convoy pictures and is red from the top, a horizontal one the ship pictures and is
// red from the right.
class CKonvoiZustand : public NK2dLib::CDrawable
{
public:
    // Throws CPartMapperException when the part map lacks one of the four pictures.
    CKonvoiZustand(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CKonvoiZustand() override;

    const std::string& GetClassName() const override;
    // The drawable's copy, then value, style, orientation, red length and option; the target keeps its maximum.
    void CopyTo(NK2dLib::CDrawable* other) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnSize(NK2dLib::CSizeMessage& message) override;

    void SetValue(std::int32_t value);
    // Takes effect at the next value, orientation, option or size.
    void SetMaximum(std::int32_t maximum) { m_maximum = maximum; }
    void SetVertical(std::uint32_t vertical);
    void SetStyle(std::uint32_t style) { m_style = style; }
    void SetOption(std::uint32_t option);

    std::int32_t GetValue() const { return m_value; }
    std::int32_t GetMaximum() const { return m_maximum; }
    std::uint32_t GetStyle() const { return m_style; }
    std::uint32_t GetVertical() const { return m_vertical; }
    std::int32_t GetRedLength() const { return m_redLength; }
    std::uint32_t GetOption() const { return m_option; }

private:
    void UpdateLength(std::int32_t width, std::int32_t height);

    // [0] the convoy pictures of the vertical bar, [1] the ship pictures of the horizontal one.
    std::array<NK2dLib::CResourceRef, 2> m_greenPages;
    std::array<std::int32_t, 2> m_greenParts{};
    std::array<NK2dLib::CResourceRef, 2> m_redPages;
    std::array<std::int32_t, 2> m_redParts{};
    std::int32_t m_value = 0;
    std::int32_t m_maximum = 8;
    std::uint32_t m_style = 3;
    std::uint32_t m_vertical = 0;
    std::int32_t m_redLength = 0;
    std::uint32_t m_option = 0;
};
