#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstddef>

class QDialog;

// The reporter's dialogs as templates: controls with their ids, kinds, texts and places in dialog units.
enum class EControlKind
{
    Static,
    CentredStatic,
    // A thin group frame used as a rule across the dialog.
    Rule,
    Group,
    Button,
    // The button Enter presses.
    DefaultButton,
    ReadOnlyEdit,
    ReadOnlyMultiLineEdit,
    DropDownList,
};

// The id of the controls nobody addresses: labels and frames.
constexpr int IDC_STATIC = -1;

struct SControlTemplate
{
    int id;
    EControlKind kind;
    const char* text;
    int x;
    int y;
    int cx;
    int cy;
};

struct SDialogTemplate
{
    int id;
    // Null: the dialog has no caption.
    const char* caption;
    int cx;
    int cy;
    const SControlTemplate* controls;
    std::size_t controlCount;
};

// Dialog units to pixels, with base units of 6 x 13 pixels.
QRect DialogUnitsToPixels(int x, int y, int cx, int cy);

// Gives the dialog its name (the template's id), caption, font and fixed size and makes its controls, each named
// by its id. A control that lies within a group box goes into it. The OK button (id 1) accepts the dialog and
// the Cancel button (id 2) rejects it.
void BuildDialog(QDialog& dialog, const SDialogTemplate& dialogTemplate);

// The control of that id, or null.
template <class TControl> TControl* DialogControl(QWidget& dialog, int id)
{
    return dialog.findChild<TControl*>(QString::number(id));
}
