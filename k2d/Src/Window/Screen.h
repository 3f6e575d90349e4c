#pragma once

#include "Drawable.h"

#include <string>

namespace NK2dLib
{
// The transparent root of a screen layout: its children are the screen's controls, read from a ".screen"
// file through the factory. It never takes the mouse itself, so points over its empty parts fall through.
// It loads the text table named after it for as long as it lives.
class CScreen : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 568;

    CScreen(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CScreen() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    // The common record, the screen record, then each child as a class record and its data; children read
    // before a failing one stay under the screen.
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    // The children are cloned under the other drawable, named with its window name in front of theirs.
    void CopyTo(CDrawable* other) override;
    void OnHitTest(CHitTestMessage& message) override;

    const std::string& GetTextTableName() const { return m_textTableName; }

private:
    std::string m_textTableName;
};
} // namespace NK2dLib
