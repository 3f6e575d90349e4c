#pragma once

namespace NK2dLib
{
class CDrawableFactory;
}

// Registers the game's own drawable classes with the factory, so that screens can name them.
void RegisterGameDrawables(NK2dLib::CDrawableFactory& factory);
