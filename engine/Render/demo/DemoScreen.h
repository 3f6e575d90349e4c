#pragma once

// The 2D screen the engine's demo shows each frame, apart from its window and device: a picture, a filled
// rectangle, a line strip and two lines of text, in a DejaVu face and in a bitmap font cut from it.

#include <string>

class CRenderer2D;
class CResrcBitmapFont;
class CResrcManager;
class CResrcStaticImage;
class CResrcTrueTypeFontFace;

// The fonts of the demo's text; null when the font library or the DejaVu face is not there.
struct SDemoFonts
{
    CResrcTrueTypeFontFace* face = nullptr;
    CResrcBitmapFont* bitmap = nullptr;
    std::string description;
    std::string sheet;
};

SDemoFonts LoadDemoFonts(CResrcManager& manager);
// Gives the fonts back and removes the bitmap font's files.
void ReleaseDemoFonts(CResrcManager& manager, SDemoFonts& fonts);
// The two lines of text, at (40, 250) and (40, 280).
void DrawDemoText(CRenderer2D& renderer, const SDemoFonts& fonts);
// The whole screen of a frame, between a Begin and an End of its own.
void DrawDemoScreen(CRenderer2D& renderer, CResrcStaticImage* picture, const SDemoFonts& fonts, long frame);
