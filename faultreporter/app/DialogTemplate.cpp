/*
 * Turns a table of controls in dialog units into Qt widgets. BuildDialog goes through the table
 * once, in order: it finds the innermost group box around each control, makes the widget as a
 * child of that group or of the dialog, then names and places it. The names are what DialogControl
 * later searches for, and Qt's parent links own the widgets.
 */
#include "DialogTemplate.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

namespace
{
// Four horizontal or eight vertical dialog units make one base unit.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
// The template font's height at its base units: text of this size fits the controls as laid out.
constexpr int kDialogFontPixels = 11;

// Compared in dialog units, before any rounding. Shared edges count as inside, but a control that
// sticks out on one side is not contained.
bool TemplateRectContains(const SControlTemplate& outer, const SControlTemplate& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

QWidget* MakeTemplateControl(const SControlTemplate& control, QDialog& dialog, QWidget* parent)
{
    const QString text = QString::fromLatin1(control.text != nullptr ? control.text : "");
    switch (control.kind)
    {
    case EControlKind::Static:
    case EControlKind::CentredStatic:
    {
        auto* label = new QLabel(text, parent);
        // Report texts are shown as they stand, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(control.kind == EControlKind::CentredStatic ? Qt::AlignCenter
                                                                        : Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case EControlKind::Rule:
    {
        auto* rule = new QFrame(parent);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        return rule;
    }
    case EControlKind::Group:
        return new QGroupBox(text, parent);
    case EControlKind::Button:
    case EControlKind::DefaultButton:
    {
        auto* button = new QPushButton(text, parent);
        button->setDefault(control.kind == EControlKind::DefaultButton);
        // Only ids 1 and 2 close the dialog by themselves; other buttons do nothing until their
        // owner connects them.
        if (control.id == 1)
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        else if (control.id == 2)
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        return button;
    }
    case EControlKind::ReadOnlyEdit:
    {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(true);
        return edit;
    }
    case EControlKind::ReadOnlyMultiLineEdit:
    {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(true);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return edit;
    }
    case EControlKind::DropDownList:
        // The text of the template is not used here, as the owner adds the entries.
        return new QComboBox(parent);
    }
    return nullptr;
}
} // namespace

QRect DialogUnitsToPixels(int x, int y, int cx, int cy)
{
    const int left = x * kBaseUnitX / 4;
    const int top = y * kBaseUnitY / 8;
    // Both edges are converted and then subtracted, so neighbouring controls meet without gaps.
    // For x = 7 and cx = 7 the edges are 10 and 21 and the width is 11, while converting cx alone
    // would give 10.
    return QRect(left, top, (x + cx) * kBaseUnitX / 4 - left, (y + cy) * kBaseUnitY / 8 - top);
}

void BuildDialog(QDialog& dialog, const SDialogTemplate& dialogTemplate)
{
    dialog.setObjectName(QString::number(dialogTemplate.id));
    if (dialogTemplate.caption != nullptr)
        dialog.setWindowTitle(QString::fromLatin1(dialogTemplate.caption));
    // Set before the controls are made, which inherit it as children of the dialog.
    QFont font = dialog.font();
    font.setPixelSize(kDialogFontPixels);
    dialog.setFont(font);
    dialog.setFixedSize(DialogUnitsToPixels(0, 0, dialogTemplate.cx, dialogTemplate.cy).size());

    struct SMadeGroup
    {
        const SControlTemplate* control;
        QWidget* widget;
    };
    std::vector<SMadeGroup> groups;
    for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i)
    {
        const SControlTemplate& control = dialogTemplate.controls[i];
        QWidget* parent = &dialog;
        QRect place = DialogUnitsToPixels(control.x, control.y, control.cx, control.cy);
        // Groups come before their controls, so the last that holds the control is the innermost.
        for (const SMadeGroup& group : groups)
            if (TemplateRectContains(*group.control, control))
                parent = group.widget;
        // Qt places a child relative to its parent. A control at (14, 21) units lies at pixel (21,
        // 34) of the dialog; in a group at (7, 7) units, which is pixel (10, 11), it goes to (11,
        // 23).
        if (parent != &dialog)
            place.translate(-parent->mapTo(&dialog, QPoint(0, 0)));
        QWidget* widget = MakeTemplateControl(control, dialog, parent);
        // Labels and frames share the id -1, so a lookup by that id can't tell them apart.
        widget->setObjectName(QString::number(control.id));
        widget->setGeometry(place);
        // Entered only once it has been placed, since the offset of its later children is taken
        // from its position.
        if (control.kind == EControlKind::Group)
            groups.push_back({&control, widget});
    }
}
