#pragma once

#include "Resource.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>
#include <vector>

class CRenderer2D;
class CResrcStaticImage;
class CResrcStaticTexture;

namespace NK2dLib
{
// A bitmap cut into numbered parts, shared by the name of its compiled page file. The game's drawing code
// reads the flag, the engine resources, the count and the rectangles directly.
class CTexturePage : public CResource
{
public:
    static constexpr std::uint32_t kRecordSize = 284;
    static constexpr std::uint32_t kNameFieldSize = 256;

    CTexturePage() = default;
    // Frees the parts and gives the engine image and texture back.
    ~CTexturePage() override;

    // Reads a page file: the header record, then its parts; false (no parts) when the file cannot be opened,
    // holds no parts or ends inside them.
    bool Load(const char* name, std::uint32_t parameter) override;
    bool Reserved(std::uint32_t value) override;
    // Everything goes with the destructor.
    void Unload() override;

    // Throw CExceptionTexIdxOOB ("Offset Version 1", "Offset Version 2", "PartFileName") for an index outside
    // the page.
    CScreenRect* GetPartRect(std::int32_t index);
    void CopyPartRect(std::int32_t index, CScreenRect& out) const;
    const char* GetPartFileName(std::int32_t index) const;
    void FreeParts();

    CResrcStaticImage* GetImage() const { return m_image; }
    CResrcStaticTexture* GetTexture() const { return m_texture; }
    std::int32_t GetPartCount() const { return m_partCount; }

    // Compiles the "TEX<id>" section of the ini file into a page file at path, registering each part's name
    // with the part map; false (no file) for a negative id, an empty "TextureFile", a "Count" of -1 or 0, or a
    // file that cannot be written.
    static bool WriteTexturePageFile(const char* iniName, std::int32_t id, const char* path);

    std::uint8_t m_isTexture = 0;
    CResrcStaticImage* m_image = nullptr;
    CResrcStaticTexture* m_texture = nullptr;
    std::int32_t m_partCount = 0;
    CScreenRect* m_parts = nullptr;
    std::vector<std::string> m_partFileNames;

private:
    void ReleaseEngineResources();
};

// Draws one part of a page: mode bit 0 tiles it over width x height, bit 1 stretches it (-1 for the part's
// own width or height), neither draws it at its own size. An index outside the page throws
// CExceptionTexIdxOOB ("DrawTextureRect", the page's name, the index) before anything is drawn.
void DrawTextureRect(CTexturePage* page, std::int32_t index, CRenderer2D* renderer, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, std::uint32_t mode);
} // namespace NK2dLib
