#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace NK2dLib
{
class CChunkStream;
class CDrawable;
class CObject;

// The registry of drawable classes by name and id: creates drawables empty or loaded from a chunk file,
// clones them into another class, reads one drawable class record of a screen file and opens screen files.
class CDrawableFactory
{
public:
    using LoadCreator = CDrawable* (*)(const std::string& windowName, CObject* parent, CChunkStream* file);
    using CreateCreator = CDrawable* (*)(const std::string& windowName, CObject* parent);

    static constexpr std::uint32_t kRecordSize = 416;
    static constexpr std::uint32_t kOldRecordSize = 284;
    // Format version from which records name their class instead of giving its id.
    static constexpr std::uint32_t kNamedClassVersion = 11;

    // Registers the library's own classes.
    CDrawableFactory();
    virtual ~CDrawableFactory();

    CDrawableFactory(const CDrawableFactory&) = delete;
    CDrawableFactory& operator=(const CDrawableFactory&) = delete;

    // False, and nothing changed, for a name or an id already taken.
    bool RegisterDrawableClass(const std::string& className, std::uint32_t classId, LoadCreator load,
                               CreateCreator create);
    // Virtual so that a test can refuse one element of a composite.
    virtual CDrawable* CreateDrawable(const std::string& className, const std::string& windowName, CObject* parent);
    CDrawable* CreateAndLoad(const std::string& className, const std::string& windowName, CObject* parent,
                             CChunkStream& file);
    CDrawable* CloneDrawable(const std::string& className, const std::string& windowName, CObject* parent,
                             CDrawable* source);
    // A record that cannot be read gives null; what the class's own data throws goes on to the caller.
    CDrawable* CreateFromFile(CObject* parent, CChunkStream& file);
    // The name as given, else under the script folder; the drawable is not created yet.
    CDrawable* LoadScreenFile(const char* fileName, CObject* parent);

    bool GetClassNameById(std::uint32_t classId, std::string& className) const;
    std::int32_t GetClassIdByName(const std::string& className) const;
    std::uint32_t GetFreeClassId() const;

private:
    struct SCreators
    {
        LoadCreator load;
        CreateCreator create;
    };

    std::map<std::string, SCreators> m_classes;
    std::map<std::uint32_t, std::string> m_ids;
    std::string m_scriptFolder;
};
} // namespace NK2dLib
