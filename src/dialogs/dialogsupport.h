#pragma once

#include "platform/units.h"
#include "scene/geometryrecord.h"

#include <QDialog>
#include <QPushButton>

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
    cancel = new QPushButton(QStringLiteral("キャンセル"), dialog);
    for (QPushButton *button : {ok, cancel}) {
        button->setMinimumSize(twips(dialog, widthTwips), twips(dialog, 375));
        button->setAutoDefault(false);
    }
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, &canceled] {
        canceled = kFalse;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, &canceled] {
        canceled = kTrue;
        dialog->reject();
    });
}
