#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "バージョン情報": the program's icon, name and version. OK, Enter, Esc and the close box close it.
class frmVerinfo : public QDialog
{
    Q_OBJECT
public:
    explicit frmVerinfo(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblVer = nullptr;
    QPushButton *cmdOK = nullptr;
};
