// A texture-page file of the 2D library, as the registry loads it by name. A refused page holds no parts; a
// page that is taken holds as many rectangles and part names as its count says.
#include "IniFolder.h"
#include "TexturePage.h"

#include <fstream>
#include <iterator>

void NFuzz::Seeds(CSeeds& seeds)
{
    StartIniFolder();
    WriteFile(WorkFolder() / "pages.ini",
              BytesOf("[TEX1]\nTextureFile=page.tga\nCount=3\nOffsetNSize0=0 0 16 16\nOffsetNSize1=16 0 8 8\n"
                      "OffsetNSize2=-4 7 0 2147483647\n"));
    const std::string path = (WorkFolder() / "seed.page").string();
    Check(NK2dLib::CTexturePage::WriteTexturePageFile("pages.ini", 1, path.c_str()), "the seed page is not written");
    std::ifstream in(path, std::ios::binary);
    seeds.Add("three parts", Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("fuzz.page", data, size);
    NK2dLib::CTexturePage page;
    if (!page.Load("fuzz.page", 0))
    {
        NFuzz::Check(page.GetPartCount() == 0 && page.m_parts == nullptr && page.m_partFileNames.empty(),
                     "a refused page holds parts");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(page.GetPartCount() > 0 && page.m_parts != nullptr, "a page was taken without parts");
    NFuzz::Check(page.m_partFileNames.size() == static_cast<std::size_t>(page.GetPartCount()),
                 "a page's names do not match its parts");
    for (std::int32_t i = 0; i < page.GetPartCount(); ++i)
        page.GetPartFileName(i);
    return 0;
}
