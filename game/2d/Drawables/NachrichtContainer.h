#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"

#include <cstdint>
#include <string>

// The named node that holds the drawables of one log-book message; it draws nothing of its own.
class CNachrichtContainer : public NK2dLib::CDrawable
{
public:
    CNachrichtContainer(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CNachrichtContainer() override;
};
