/*
 * Passes the save dialog call to a replaceable chooser; while none is set, the default answers as
 * if the user had cancelled.
 */
#include "SaveFileChooser.h"

#include "Replaceable.h"

namespace
{
class CCancellingChooser : public NWin32::ISaveFileChooser
{
public:
    bool ChooseSaveFile(OPENFILENAMEA&) override { return false; }
};

NWin32::CReplaceable<NWin32::ISaveFileChooser, CCancellingChooser> g_saveFileChooser;
} // namespace

BOOL GetSaveFileNameA(LPOPENFILENAMEA openFileName)
{
    // A chooser can therefore rely on a file buffer that is present and has a size above zero.
    if (openFileName == nullptr || openFileName->lpstrFile == nullptr || openFileName->nMaxFile == 0)
        return FALSE;
    return NWin32::CurrentSaveFileChooser().ChooseSaveFile(*openFileName) ? TRUE : FALSE;
}

namespace NWin32
{
void SetSaveFileChooser(ISaveFileChooser* chooser)
{
    g_saveFileChooser.Set(chooser);
}

ISaveFileChooser& CurrentSaveFileChooser()
{
    return g_saveFileChooser.Current();
}
} // namespace NWin32
