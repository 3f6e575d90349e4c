#pragma once

#include <string>

namespace NK2dLib
{
class CDrawable;
}

// The text of a text drawable of either kind, the rich one laid out again; any other drawable, or none, is left
// alone.
void ShowScreenText(NK2dLib::CDrawable* drawable, const std::u16string& text);
