#pragma once

#include "vrml/vrmlwarning.h"

#include <QDialog>

class QTreeWidget;

// "警告の一覧": every problem of the file the preview shows, one row each with its file, its line
// and what happened. It stays open beside the preview and follows each new read. Ctrl+C copies the
// selected rows as "FILE:LINE: text" lines.
class frmWarnings : public QDialog
{
    Q_OBJECT
public:
    explicit frmWarnings(QWidget *parent = nullptr);

    void setWarnings(const VrmlWarnings &warnings);

    QTreeWidget *lstWarnings = nullptr;

private:
    void copySelection();

    VrmlWarnings m_warnings;
};
