#pragma once

#include "Archiver.h"

namespace NK2dLib
{
// The 2D library's application object: here only the holder of the archive container through which the
// library and the game read their files. There is one, reached through g_pApplication.
class CApplication
{
public:
    CApplication() = default;
    virtual ~CApplication() = default;

    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // The mounted container, or null when none is mounted (reads then go to the disk).
    ArcContainer* GetArchive() const { return m_archive; }
    void SetArchive(ArcContainer* archive);

private:
    ArcContainer* m_archive = nullptr;
};
} // namespace NK2dLib
