/*
 * Implements a number field built from a caption label and a WholeTextEdit, using an event filter
 * on both. Dragging the caption runs beginScrub, scrubTo and endScrub. Arrow keys and the wheel
 * call stepBy, and Escape goes back to the shown text. Typing is committed on editingFinished.
 * m_shown holds the last committed text and m_mixed marks the placeholder state; commitTyped and
 * Escape compare against them, so each user change is signalled once.
 */
#include "editor/numberfield.h"

#include "dialogs/numbers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// The context of these texts in the translations.
struct NumberFieldText
{
    Q_DECLARE_TR_FUNCTIONS(NumberFieldText)
};

// A scrub moves the value by one step every few pixels.
constexpr int kPixelsPerStep = 4;

// A value moved by steps is kept on the step's grid, so that 0.1 + 0.2 shows as 0.3.
QString stepped(double value, double step)
{
    // The result is rounded to a thousandth of a step before numberText formats it, so sums of
    // steps land on the grid. Example: 0.1 + 0.2 with step 0.1 gives a ratio of about
    // 3.0000000000000004; times 1000 it rounds to 3000, and 3000 / 1000 * 0.1 is shown as 0.3.
    return numberText(roundHalfEven(value / step * 1000.0) / 1000.0 * step);
}

} // namespace

void WholeTextEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    // Only a mouse focus arms the flag: for that focus the following press is swallowed so the
    // selection survives, while Tab focus needs no such help.
    m_selectOnClick = event->reason() == Qt::MouseFocusReason;
}

void WholeTextEdit::mousePressEvent(QMouseEvent *event)
{
    if (m_selectOnClick) {
        // The click that brought the focus would put the cursor where it landed.
        m_selectOnClick = false;
        event->accept();
        selectAll();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

NumberField::NumberField(const QString &caption, double step, QWidget *parent)
    : QWidget(parent), m_caption(new QLabel(caption, this)), m_edit(new WholeTextEdit(this)), m_step(step)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_caption);
    row->addWidget(m_edit, 1);
    m_caption->setCursor(Qt::SizeHorCursor);
    m_caption->setToolTip(NumberFieldText::tr("左右にドラッグすると値が変わります"));
    m_caption->installEventFilter(this);
    m_edit->installEventFilter(this);
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.000")));
    connect(m_edit, &QLineEdit::editingFinished, this, &NumberField::commitTyped);
}

void NumberField::setText(const QString &text)
{
    // Setting any text leaves the mixed state and removes its placeholder.
    m_mixed = false;
    m_shown = text;
    m_edit->setPlaceholderText(QString());
    // Skipped when equal, so the cursor and selection are not reset for nothing.
    if (m_edit->text() != text)
        m_edit->setText(text);
    if (m_edit->hasFocus())
        m_edit->selectAll();
}

void NumberField::setMixed()
{
    m_mixed = true;
    m_shown.clear();
    m_edit->clear();
    m_edit->setPlaceholderText(NumberFieldText::tr("(混在)"));
}

QString NumberField::text() const
{
    return m_edit->text();
}

double NumberField::base() const
{
    // Text that is not a number counts as 0 for steps and scrubs.
    return readNumber(m_edit->text()).value_or(0.0);
}

void NumberField::commitTyped()
{
    const QString typed = m_edit->text();
    // Nothing typed into a mixed field, or the value as it was: no change.
    if ((m_mixed && typed.isEmpty()) || (!m_mixed && typed == m_shown))
        return;
    m_shown = typed;
    m_mixed = false;
    emit edited(typed);
}

void NumberField::stepBy(double steps)
{
    // Example: text "1.2", step 0.1, Shift+Up (10 steps) gives 1.2 + 1.0, shown as "2.2".
    const QString text = stepped(base() + steps * m_step, m_step);
    setText(text);
    emit edited(text);
}

void NumberField::beginScrub()
{
    m_scrubbing = true;
    m_scrubStart = base();
    m_scrubStartText = m_edit->text();
}

void NumberField::scrubTo(int pixels)
{
    if (!m_scrubbing)
        return;
    // Always measured from the value at the press, not from the previous move. The integer
    // division truncates toward zero: 7 px gives one step, -7 px gives minus one, and 3 px gives
    // none.
    const QString text = stepped(m_scrubStart + (pixels / kPixelsPerStep) * m_step, m_step);
    if (text == m_edit->text())
        return;
    // Writes the edit directly rather than through setText, so m_shown keeps the value from before
    // the scrub until it ends.
    m_edit->setText(text);
    emit scrubbing(text);
}

void NumberField::endScrub()
{
    if (!m_scrubbing)
        return;
    m_scrubbing = false;
    const QString text = m_edit->text();
    // A drag back to where it began is no change: nothing is signalled and m_shown stays as it
    // was.
    if (text == m_scrubStartText)
        return;
    // Only now does m_shown follow, so Escape afterwards returns to the scrubbed value.
    setText(text);
    emit scrubbed(text);
}

bool NumberField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_caption) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            m_pressX = int(mouse->position().x());
            beginScrub();
            // The press is consumed so the label does not act on it too.
            return true;
        }
        case QEvent::MouseMove:
            if (m_scrubbing)
                scrubTo(int(static_cast<QMouseEvent *>(event)->position().x()) - m_pressX);
            // Moves are consumed only while a scrub is under way.
            return m_scrubbing;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                endScrub();
            return true;
        default:
            break;
        }
    }
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Shift for ten steps, Ctrl for a tenth.
            const double factor = key->modifiers() & Qt::ShiftModifier     ? 10.0
                                  : key->modifiers() & Qt::ControlModifier ? 0.1
                                                                           : 1.0;
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                stepBy(key->key() == Qt::Key_Up ? factor : -factor);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Back to the value shown.
                if (m_mixed)
                    setMixed();
                else
                    setText(m_shown);
                return true;
            }
        }
        // An unfocused field lets the wheel through, so scrolling past it does not change its
        // value.
        if (event->type() == QEvent::Wheel && m_edit->hasFocus()) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            // A notch is 120 units; smaller deltas, such as a touchpad's, round to zero steps but
            // are still consumed.
            const int notches = wheel->angleDelta().y() / 120;
            if (notches != 0)
                stepBy(notches);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
