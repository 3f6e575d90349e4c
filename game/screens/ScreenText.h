#pragma once

#include <string>

namespace NK2dLib
{
class CDrawable;
}

// The text of a text drawable of either kind, the rich one laid out again; any other drawable, or none, is left
// alone.
void ShowScreenText(NK2dLib::CDrawable* drawable, const std::u16string& text);

// The menus' click, "sfx\clicks\Soundbutton5.wav" on a free channel of the music player (volume 100, pan 64);
// a click that cannot sound changes nothing else.
void PlayMenuClick();
