#pragma once

#include "Drawable.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

class CResrcStaticImage;

namespace NK2dLib
{
// A passive drawable showing a rectangle of one engine image, named by the screen file or chosen at run time.
class CStaticImg : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 284;
    static constexpr std::uint32_t kNameSize = 256;
    // The engine's resource type of a static image.
    static constexpr unsigned kImageResourceType = 5;

    CStaticImg(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CStaticImg() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // Writes the name read from the screen file, not the one set at run time.
    bool Save(CChunkStream& stream) override;
    // A copy shows nothing until it is given an image of its own.
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;

    // Shows the whole image; false, and no image, when the engine cannot give it.
    bool SetImageFile(const char* fileName);

    bool HasImage() const { return m_hasImage; }
    CResrcStaticImage* GetImage() const { return m_image; }
    const CScreenRect& GetSourceRect() const { return m_source; }
    const std::string& GetStoredFileName() const { return m_storedFileName; }
    const std::string& GetFileName() const { return m_fileName; }

private:
    void ReleaseImage();

    bool m_hasImage = false;
    CResrcStaticImage* m_image = nullptr;
    CScreenRect m_source;
    std::string m_storedFileName;
    std::string m_fileName;
};
} // namespace NK2dLib
