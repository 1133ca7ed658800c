#pragma once

#include <QDialog>

// Fixed-size dialog frame: a title bar with a close button only, sized to fit its contents.
inline void makeFixedDialog(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}
