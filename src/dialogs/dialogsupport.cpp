/*
 * Makes a dialog's text boxes select their text on entry. selectTextOnEntry creates one TextEntry
 * filter owned by the dialog and installs it on the dialog and on each box; the filter marks the
 * dialog's Show event, then on a box's FocusIn picks by the focus reason whether to select all.
 */
#include "dialogs/dialogsupport.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

class TextEntry : public QObject
{
public:
    explicit TextEntry(QDialog *dialog) : QObject(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            m_opening = true;
        } else if (event->type() == QEvent::FocusIn) {
            if (auto *box = qobject_cast<QLineEdit *>(watched))
                entered(box, static_cast<QFocusEvent *>(event)->reason());
        }
        // Returning false lets the show and focus events go on to their targets unchanged.
        return false;
    }

private:
    void entered(QLineEdit *box, Qt::FocusReason reason)
    {
        // Any focus into a watched box clears the opening mark, so focus coming back later from
        // another window falls to the default case and leaves the selection alone.
        const bool opening = std::exchange(m_opening, false);
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            box->selectAll();
            break;
        case Qt::MouseFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            // The first focus after the dialog opens, whichever way it came (the window system
            // activating the dialog, the caller's setFocus).
            if (opening)
                box->selectAll();
            break;
        }
    }

    bool m_opening = false;
};

} // namespace

void selectTextOnEntry(QDialog *dialog, std::initializer_list<QLineEdit *> boxes)
{
    // The filter is a child of the dialog, so it is deleted with it.
    auto *entry = new TextEntry(dialog);
    for (QLineEdit *box : boxes)
        box->installEventFilter(entry);
}
