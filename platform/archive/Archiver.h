#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The archive library: mounts ".cpr" archives (zip files) into a container and reads their entries.
// Archives appended later win for a name they share with earlier ones, so patches override the main archive.
// Names match without regard to case, '\' and '/' alike, "./" dropped; entry names come back with '\'.
// A name that no archive holds is read from the disk through the path layer; a null container reads the
// disk only.
struct ArcContainer;
struct ArcFile;
struct ArcEnumeration;

// A new, empty container. The name and the flags only identify the caller; they change nothing.
ArcContainer* arc_CreateContainerEx(const char* name, int flags);
// 1 when the archive was opened and appended; 0 when it is missing, truncated or corrupt (logged), in which
// case the container is as it was.
int arc_AppendArchive(ArcContainer* container, const char* archiveFileName);
// Frees the container, its archives and the memory images still mapped through it.
void arc_ReleaseContainer(ArcContainer* container);

// Non-zero when arc_CreateFile would open the name.
int arc_Exists(ArcContainer* container, const char* path);

// A memory image of the named file, valid until the last arc_ReleaseMemMapped of that name: mapping a name
// again gives the same image and counts once more. Returns the name text of the mapping (stable while
// mapped, usable for the release), or null with *data null and *size 0 when the file cannot be read (an
// entry whose data do not match the sizes it claims included). A zero byte follows every image. Images start
// on a 16-byte boundary, so that readers find floats and 16-bit values aligned where the file aligns them.
// No call of the library throws.
const char* arc_CreateMemMapped(ArcContainer* container, const char* name, const void** data, std::uint32_t* size);
// The name text of the image mapped under the name, as arc_CreateMemMapped returned it, or null when nothing is
// mapped under it; the count stays as it is.
const char* arc_MappedName(ArcContainer* container, const char* name);
// Gives back one count of the image mapped under the name; the last one frees it. 0 when nothing is mapped
// under that name.
int arc_ReleaseMemMapped(ArcContainer* container, const char* name);

// A file of its own read position; null when the name cannot be read. It stays readable after the
// container is released.
ArcFile* arc_CreateFile(ArcContainer* container, const char* name);
// Copies up to count bytes from the read position on; returns how many were copied.
std::uint32_t arc_Read(ArcFile* file, void* buffer, std::uint32_t count);
std::uint32_t arc_FileLength(ArcFile* file);
void arc_ReleaseFile(ArcFile* file);

// Lists every entry of the mounted archives, archives in append order and each in its own entry order, spelled
// as its archive spells it, with '\': a name that several archives hold comes once for each of them.
// The enumeration is a snapshot; names stay valid until arc_GetFileNameEnd.
ArcEnumeration* arc_GetFirstFileStart(ArcContainer* container);
// The next name, or null at the end.
const char* arc_GetNextFileName(ArcContainer* container, ArcEnumeration* enumeration);
void arc_GetFileNameEnd(ArcContainer* container, ArcEnumeration* enumeration);

namespace NArchive
{
// Where the library's log lines go (standard error by default); an empty sink restores the default.
void SetLogSink(std::function<void(const std::string&)> sink);
// Hears every arc_CreateFile and arc_CreateMemMapped: the call's name, the name asked for and whether it opened;
// for audits of what a run reads. An empty observer removes it.
using OpenObserver = std::function<void(const char* call, const std::string& name, bool opened)>;
void SetOpenObserver(OpenObserver observer);
// The largest size a compressed entry may claim; an entry that claims more cannot be read. 1 GiB by default.
void SetEntrySizeCeiling(std::uint64_t bytes);
std::uint64_t GetEntrySizeCeiling();
} // namespace NArchive
