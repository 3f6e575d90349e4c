#pragma once

// Temporary files for the JPEG coding.
namespace NVyr
{
// Creates a new, uniquely named empty file in the temporary folder and writes its name into out
// (MAX_PATH bytes); code 1 when none can be made. Returns out.
char* MakeTempFileName(char* out);
// Deletes the file; a failure is ignored. Returns the run time's result.
int RemoveTempFile(const char* name);
} // namespace NVyr
