#pragma once

#include "ExtensionInfo.h"
#include "ResrcManager.h"

#include <cstdint>
#include <string>

// The video plug-in's copies of the engine's objects, kept from EnterExtension (the engine owns them), and its
// two resource creators.
namespace NQvm
{
using SEngineLinks = SExtensionLinks;

SEngineLinks& EngineLinks();

bool EnterExtension(SExtensionInfo* info);
void ExitExtension();

// Type 251: the whole file copied into the resource. Type 252: played from the archive's mapping.
CBaseResrc* CreateQvmImage(ArchiveHandle archive, const char* name, void* parameters);
CBaseResrc* CreateQvmTexture(ArchiveHandle archive, const char* name, void* parameters);

// How the image creator reads its copy of a file: the archive's reader unless a test sets another (null
// restores it).
using ArchiveReadFunc = std::uint32_t (*)(ArcFile* file, void* buffer, std::uint32_t count);
void SetArchiveReader(ArchiveReadFunc reader);

// The name of the engine resource that shows a video: the video's name up to its last '.', then ".vyr".
std::string TargetName(const char* videoName);

// An engine exception of the id with the info "File: " and the name.
[[noreturn]] void ThrowFileError(unsigned id, const char* name, const char* source, unsigned line);
} // namespace NQvm
