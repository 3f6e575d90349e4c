#pragma once

#include "Paths.h"

#include <cstddef>
#include <string>
#include <string_view>

// Writes that never destroy the file they replace: the bytes go into a new temporary file beside the target,
// which is flushed to disk and renamed over the target only when every byte was written. On any failure the
// temporary file is removed and the target stays as it was. Names go through the path layer.
namespace NWin32
{
// What went wrong when a safe write failed: the temporary file could not be made, or writing, flushing or
// renaming it failed.
enum class ESafeWriteFailure
{
    None,
    Create,
    Write,
};

// The folder of the name must exist, except for the per-user folders, which are made (see OpenFile for where a
// write of each kind goes). False when anything failed, with errno holding the first failure's cause and, when
// given, failure saying which step it was.
bool WriteFileSafely(std::string_view name, const void* data, std::size_t size, EFileKind kind = EFileKind::Kept,
                     ESafeWriteFailure* failure = nullptr);

// Removes what killed safe writes left in the folder of the name (the temporary files "<file>.XXXXXX" of a save,
// the options, the hall of fame or a picture: ".brq", ".sav", ".dat", ".bmp") where the write would go; a temporary
// file that a live writer holds is kept. The number removed.
std::size_t RemoveStaleTemporaryFiles(std::string_view folder, EFileKind kind = EFileKind::Kept);

// For tests: the safe writes fail once this many bytes of a file have been written (as a full disk would);
// ClearWriteFailure lets them succeed again.
void SetWriteFailureAfter(std::size_t bytes);
void ClearWriteFailure();
// For runs that kill the program in the middle of a write: called with the target's name once half of a file's
// bytes are in its temporary file; null removes it.
using SafeWriteInterruption = void (*)(const std::string& target);
void SetSafeWriteInterruption(SafeWriteInterruption interruption);
} // namespace NWin32
