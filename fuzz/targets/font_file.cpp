// A compiled font file of the 2D library, loaded without an engine. A file that is refused leaves the font as
// it was; one that is taken without an engine font draws nothing and measures as an empty rectangle.
#include "ChunkFile.h"
#include "Font.h"
#include "IniFolder.h"

#include <fstream>
#include <iterator>

void NFuzz::Seeds(CSeeds& seeds)
{
    StartIniFolder();
    for (std::int32_t type : {0, 1})
    {
        const std::string path = (WorkFolder() / "seed.font").string();
        {
            NK2dLib::CChunkFile out;
            Check(out.Open(path.c_str(), NK2dLib::CChunkStream::MODE_WRITE), "the seed font is not written");
            NK2dLib::SFontRecord record;
            record.imageName = "fonts\\small.vyr";
            record.metricFileName = "fonts\\small.fnt";
            record.type = type;
            record.characterWidth = 8;
            record.height = 16;
            NK2dLib::CFont::WriteFontRecord(out, record);
        }
        std::ifstream in(path, std::ios::binary);
        seeds.Add(type == 0 ? "bitmap font" : "TrueType font",
                  Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("fuzz.font", data, size);
    NK2dLib::CFont font;
    if (!font.Load("fuzz.font", 0))
    {
        NFuzz::Check(font.GetType() == NK2dLib::CFont::TYPE_NONE && font.GetLineHeight() == 0,
                     "a refused font file changed the font");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(font.GetType() == NK2dLib::CFont::TYPE_NONE, "a font without an engine holds an engine font");
    NFuzz::Check(font.GetHeight() == 0, "a font without an engine font has a height");
    NK2dLib::CScreenRect rect(1, 2, 3, 4);
    font.MeasureText(nullptr, u"Ag", rect);
    NFuzz::Check(rect.left == 0 && rect.right == 0 && rect.top == 0 && rect.bottom == 0,
                 "a font without an engine font measured something");
    return 0;
}
