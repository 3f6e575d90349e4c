#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <vector>

// A screen whose drawables stand on a rail, one after the other from its origin, and close up whenever one of
// them is shown, hidden or destroyed. It watches each rail drawable's messages for that.
class CMarktplatzZentraleBase : public ScreenController
{
public:
    // Bit 0 stacks downwards, bit 1 to the right; with neither the rail is not laid out.
    static constexpr std::uint32_t StackDown = 1;
    static constexpr std::uint32_t StackRight = 2;
    // The first drawable stands this far below the origin.
    static constexpr std::int32_t RailTop = 15;

    CMarktplatzZentraleBase() = default;
    ~CMarktplatzZentraleBase() override;

    // Never consumes. A rail drawable destroyed leaves the rail; one shown or hidden lays the rail out.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // Null is ignored; a drawable on the rail already keeps its place.
    void AddToRail(NK2dLib::CDrawable* drawable);
    void RemoveFromRail(NK2dLib::CDrawable* drawable);
    void BringRailToFront();
    // The visible drawables in rail order, each after the last one's extent and the spacing.
    void LayoutRail();

    const std::vector<NK2dLib::CDrawable*>& GetRail() const { return m_rail; }
    void SetSpacing(const NK2dLib::CScreenPoint& spacing) { m_spacing = spacing; }
    void SetOrigin(const NK2dLib::CScreenPoint& origin) { m_origin = origin; }
    void SetRailFlags(std::uint32_t flags) { m_flags = flags; }

private:
    bool OnRail(const NK2dLib::CObject* target) const;

    std::vector<NK2dLib::CDrawable*> m_rail;
    NK2dLib::CScreenPoint m_spacing{0, 5};
    NK2dLib::CScreenPoint m_origin{0, 0};
    std::uint32_t m_flags = StackDown;
};
