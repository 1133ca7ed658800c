#pragma once

#include "platform/units.h"
#include "scene/geometryrecord.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include <initializer_list>
#include <utility>

class QLineEdit;

// Fixed-size dialog frame: a title bar with a close button only, sized to fit its contents.
inline void makeFixedDialog(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

// The OK and Cancel buttons of a dialog that reports by its flag. OK is the default button (Enter)
// and clears the flag; Cancel sets it; both hide the dialog. Esc and the close box hide it with the
// flag as it was set at creation: true.
inline void addOkCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel, Flag &canceled, int widthTwips)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    cancel = new QPushButton(QCoreApplication::translate("Dialogs", "キャンセル"), dialog);
    for (QPushButton *button : {ok, cancel}) {
        button->setMinimumSize(twips(dialog, widthTwips), twips(dialog, 375));
        button->setAutoDefault(false);
    }
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("cmdOK"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, &canceled] {
        canceled = kFalse;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, &canceled] {
        canceled = kTrue;
        dialog->reject();
    });
}

// Gives each control the name it has in the program's design, by which tests and accessibility
// tools find it.
inline void nameControls(std::initializer_list<std::pair<QObject *, const char *>> controls)
{
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

// The order in which Tab visits the controls, first to last.
inline void chainTabOrder(std::initializer_list<QWidget *> order)
{
    QWidget *previous = nullptr;
    for (QWidget *next : order) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

// Each text box selects its whole text when the dialog opens with the focus in it and when Tab,
// Shift+Tab or a mnemonic brings the focus to it, so that typing replaces the value. A click keeps
// the cursor where it lands, and the focus coming back to the dialog (after a live preview, say)
// keeps what the user had selected.
void selectTextOnEntry(QDialog *dialog, std::initializer_list<QLineEdit *> boxes);
