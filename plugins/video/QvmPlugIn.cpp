/*
 * Connects the plug-in to the engine and builds its two video resources. EnterExtension stores the
 * engine's pointers and registers a factory for each resource type. Both factories map and check
 * the video first, then hand the mapping to the new resource, or release it if building fails.
 */
#include "QvmPlugIn.h"

#include "Archiver.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "QvmFile.h"
#include "ResrcQvmImage.h"
#include "ResrcQvmTexture.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr const char* kQvmPlugInSource = "GanQvm.cpp";
constexpr D3DFORMAT kQvmPixelFormat = D3DFMT_R5G6B5;
NQvm::ArchiveReadFunc s_qvmArchiveRead = arc_Read;

// Maps the video and checks it once for all later reads; a refused file gives its mapping back.
const char* MapCheckedVideo(ArchiveHandle archive, const char* name, const void** data, std::uint32_t* size)
{
    const char* mapped = arc_CreateMemMapped(archive, name, data, size);
    if (!mapped)
        NQvm::ThrowFileError(NGantrova::RESRC_NOT_FOUND, name, kQvmPlugInSource, __LINE__);
    if (!NQvm::CheckFile(*data, *size))
    {
        // Released here because the factories enter their try blocks only after this function
        // returns.
        arc_ReleaseMemMapped(archive, mapped);
        NQvm::ThrowFileError(NGantrova::INVALID_FILE, name, kQvmPlugInSource, __LINE__);
    }
    return mapped;
}
} // namespace

namespace NQvm
{
SEngineLinks& EngineLinks()
{
    // Built on the first call; every caller then shares this one object.
    static SEngineLinks links;
    return links;
}

bool EnterExtension(SExtensionInfo* info)
{
    if (!info)
        return false;
    if (info->versionTag != NGantrova::kEngineVersionTag)
    {
        const std::uint32_t tag = info->versionTag;
        // Unpacks the tag from its highest byte down, so 0x31323334 reads "1234"; the final 0 ends
        // the string.
        const char input[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                               static_cast<char>(tag), 0};
        char text[128];
        std::snprintf(text, sizeof text, "GanQvm initialization failed\nEngineVersion: %s\nInputVersion: %s", "1.24",
                      input);
        MessageBoxA(nullptr, text, "GanQvm", MB_OK);
        return false;
    }
    SEngineLinks& links = EngineLinks();
    links.errorDataBase = info->errorDataBase;
    links.graphics = info->graphics;
    links.renderer2D = info->renderer2D;
    links.renderer3D = info->renderer3D;
    links.resrcManager = info->resrcManager;
    links.worldManager = info->worldManager;
    links.scratchPad = info->scratchPad;
    // The links are filled before the factories are registered, so a factory called from here on
    // finds them set.
    info->resrcManager->RegisterType(CResrcQvmImage::kTypeId, CreateQvmImage);
    info->resrcManager->RegisterType(CResrcQvmTexture::kTypeId, CreateQvmTexture);
    return true;
}

void ExitExtension() {}

void SetArchiveReader(ArchiveReadFunc reader)
{
    // Null brings back arc_Read. Only the image factory reads through this pointer; the texture
    // factory uses the mapped bytes directly.
    s_qvmArchiveRead = reader ? reader : arc_Read;
}

CBaseResrc* CreateQvmImage(ArchiveHandle archive, const char* name, void*)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = MapCheckedVideo(archive, name, &data, &size);
    try
    {
        ArcFile* file = arc_CreateFile(archive, name);
        // If the file does not open, the mapped size is used and nothing is read, so the image
        // gets an all-zero buffer of that length.
        const std::uint32_t length = file ? arc_FileLength(file) : size;
        // What a short read leaves out stays zero, never the heap's old bytes.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length ? length : 1]());
        const std::uint32_t read = file ? s_qvmArchiveRead(file, copy.get(), length) : 0;
        // A short read is only reported to the debugger; the image is still created.
        if (read < length)
            OutputDebugStringA("\nFehler beim Laden");
        if (file)
            arc_ReleaseFile(file);
        return new CResrcQvmImage(mapped, std::move(copy), length, kQvmPixelFormat);
    }
    catch (...)
    {
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
}

CBaseResrc* CreateQvmTexture(ArchiveHandle archive, const char* name, void*)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = MapCheckedVideo(archive, name, &data, &size);
    try
    {
        return new CResrcQvmTexture(mapped, data, size, kQvmPixelFormat);
    }
    catch (...)
    {
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
}

std::string TargetName(const char* videoName)
{
    std::string name = videoName ? videoName : "";
    const std::size_t dot = name.rfind('.');
    // Only the last extension is replaced: "intro.part.qvm" gives "intro.part.vyr", "intro" gives
    // "intro.vyr", and null gives ".vyr".
    if (dot != std::string::npos)
        name.resize(dot);
    return name + ".vyr";
}

void ThrowFileError(unsigned id, const char* name, const char* source, unsigned line)
{
    auto* error = new CGenericException(id, source, line);
    error->InfoStream() << "File: " << (name ? name : "") << '\n';
    // Throws a pointer, so a handler has to catch CGenericException* rather than a reference.
    throw error;
}
} // namespace NQvm
