#pragma once

namespace NGantrovaExtension
{
// A file the sea scene writes where no folder of its name exists yet gets one, where the path layer sends the
// write.
void MakeFolderOf(const char* file);
} // namespace NGantrovaExtension
