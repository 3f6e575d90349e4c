/*
 * Runs a Qt save dialog for a Windows-style request structure. The caller's buffer carries the
 * proposed name in and the chosen path out, and it is left untouched when the player cancels or
 * the path does not fit.
 */
#include "QtSaveFileChooser.h"

#include "ReporterWidgets.h"
#include "platform/win32/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <cstring>

bool QtSaveFileChooser::ChooseSaveFile(OPENFILENAMEA& openFileName)
{
    QFileDialog dialog(WidgetOfHandle(openFileName.hwndOwner));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (openFileName.lpstrTitle != nullptr)
        dialog.setWindowTitle(ReportText(openFileName.lpstrTitle));
    if (openFileName.lpstrFilter != nullptr && *openFileName.lpstrFilter != '\0')
        dialog.setNameFilter(QString::fromLatin1(openFileName.lpstrFilter));
    if (openFileName.lpstrDefExt != nullptr)
        dialog.setDefaultSuffix(QString::fromLatin1(openFileName.lpstrDefExt));
    dialog.setDirectory(QDir::currentPath());
    // The search for the end stops at the buffer's size, so a proposed name without a closing zero
    // is not read past it.
    const std::size_t proposed = strnlen(openFileName.lpstrFile, openFileName.nMaxFile);
    if (proposed > 0)
        dialog.selectFile(QFile::decodeName(QByteArray(openFileName.lpstrFile, static_cast<int>(proposed))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().constFirst());
    // The closing zero needs room too: with nMaxFile 260, a path of 259 bytes fits and one of 260
    // is refused.
    if (static_cast<std::size_t>(path.size()) + 1 > openFileName.nMaxFile)
    {
        OutputDebugStringA("GetSaveFileNameA: the chosen path is longer than the caller's room for it\n");
        return false;
    }
    std::memcpy(openFileName.lpstrFile, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return true;
}
