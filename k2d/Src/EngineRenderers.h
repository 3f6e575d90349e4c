#pragma once

class CRenderer2D;
class CRenderer3D;

namespace NK2dLib
{
// The engine's 2D renderer as the program hands it over; null while there is no engine. The window
// manager's drawing and the fonts share its block through the application (Begin2DBlock, End2DBlock).
extern CRenderer2D* g_pRenderer2D;
// The engine's 3D renderer, which the draw contexts carry for the drawables that draw 3D scenes.
extern CRenderer3D* g_pRenderer3D;
} // namespace NK2dLib
