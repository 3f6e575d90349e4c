#pragma once

namespace NK2dLib
{
class CDrawableFactory;
}

// Registers the game's 41 drawable classes with the factory under their names and class ids 100 to 141 (135 is
// free), so that screens name them, older screens by their ids. A name or id already taken keeps its class.
void RegisterGameDrawables(NK2dLib::CDrawableFactory& factory);
