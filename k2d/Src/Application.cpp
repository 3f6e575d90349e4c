#include "Application.h"

namespace NK2dLib
{
void CApplication::SetArchive(ArcContainer* archive)
{
    m_archive = archive;
}
} // namespace NK2dLib
