/*
 * A dialog that lists the preview's warnings, one row each under file, line and text, with a copy
 * shortcut for the selected rows. setWarnings keeps its own copy of the list, and copySelection
 * reads that copy by row position.
 */
#include "preview/frmwarnings.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

frmWarnings::frmWarnings(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("警告の一覧"));
    lstWarnings = new QTreeWidget(this);
    lstWarnings->setColumnCount(3);
    lstWarnings->setHeaderLabels({tr("ファイル"), tr("行"), tr("内容")});
    lstWarnings->setRootIsDecorated(false);
    lstWarnings->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstWarnings->setWordWrap(true);
    lstWarnings->header()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("閉じる"));
    // Close only hides the dialog, so the same object is reused the next time the preview shows
    // it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstWarnings);
    layout->addWidget(buttons);
    auto *copy = new QShortcut(QKeySequence::Copy, lstWarnings);
    connect(copy, &QShortcut::activated, this, &frmWarnings::copySelection);
    resize(720, 300);
}

void frmWarnings::setWarnings(const VrmlWarnings &warnings)
{
    m_warnings = warnings;
    lstWarnings->clear();
    QList<QTreeWidgetItem *> rows;
    for (const VrmlWarning &w : warnings) {
        auto *row = new QTreeWidgetItem(
            {QFileInfo(w.file).fileName(), w.line > 0 ? QString::number(w.line) : QString(), w.text});
        row->setToolTip(0, w.file);
        row->setToolTip(2, w.text);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
    }
    lstWarnings->addTopLevelItems(rows);
    lstWarnings->resizeColumnToContents(0);
    lstWarnings->resizeColumnToContents(1);
}

void frmWarnings::copySelection()
{
    QStringList lines;
    for (int i = 0; i < lstWarnings->topLevelItemCount(); ++i) {
        // Rows match warnings by position because setWarnings adds them in order; the size check
        // skips any row with no stored warning.
        if (lstWarnings->topLevelItem(i)->isSelected() && i < m_warnings.size())
            lines << m_warnings.at(i).toString();
    }
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
