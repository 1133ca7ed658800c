/*
 * Drives the program's input dialogs through Qt Test with a German default locale, checking number
 * reading and writing, the syncing between text boxes and sliders, live preview calls, cancel
 * flags, focus, tab order, slider keys, drag tracking, window placement and the axes picture. Each
 * data-driven slot has a *_data partner that declares columns and rows; Qt Test runs the body once
 * per row, and the body reads the row with QFETCH. The helpers in the anonymous namespace let one
 * body serve many dialogs: makeDialog builds a dialog by class name and wires in a Recorder's
 * LivePreview where the dialog takes one, canceledFlag reads the matching cancel member, and open
 * and showAndFocus wait on the window system before any key is sent. A Recorder's lambdas capture
 * its this pointer, so every Recorder is declared before the dialogs that use it and is destroyed
 * after them.
 */
#include "dialogs/axespicture.h"
#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmmakecolor.h"
#include "dialogs/frmtexture.h"
#include "dialogs/frmtransparency.h"
#include "dialogs/frmverinfo.h"
#include "dialogs/frmxyz.h"
#include "dialogs/frmxyzs.h"
#include "dialogs/numbers.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A live preview that records what it was asked to show.
struct Recorder
{
    // Read by the preview's first callback. The tests expect a dialog built while this is false to
    // disable its real-time box, so nothing is recorded.
    bool visible = false;
    // Appended together with indexes, so shown[i] was sent with indexes[i].
    QList<GeometryRecord> shown;
    QList<int> indexes;
    LivePreview preview()
    {
        // The first callable answers whether the preview is visible. The second takes a record
        // index and a change function. The recorder applies the change to a fresh record and keeps
        // both the record and the index.
        return {[this] { return visible; },
                [this](int index, const std::function<void(GeometryRecord &)> &change) {
                    // Starting from a default-constructed record means that only the fields the
                    // dialog writes differ from their defaults. colourLivePreview relies on this
                    // when it compares Color2 with Vector3Setting{}.
                    GeometryRecord r;
                    change(r);
                    shown << r;
                    indexes << index;
                }};
    }
};

// Each dialog by its class name, made fresh with a visible preview (so that the real-time box is
// enabled) and the given owner.
std::unique_ptr<QDialog> makeDialog(const QString &name, Recorder &preview, QWidget *owner = nullptr)
{
    // This is set before the dialog is built, so the dialog reads it as visible while it is
    // constructed. A test that needs a hidden preview builds its dialog directly instead of
    // calling this helper.
    preview.visible = true;
    if (name == u"frmXYZ"_s)
        return std::make_unique<frmXYZ>(owner);
    if (name == u"frmXYZS"_s)
        return std::make_unique<frmXYZS>(preview.preview(), owner);
    if (name == u"frmMakeColor"_s)
        return std::make_unique<frmMakeColor>(preview.preview(), owner);
    if (name == u"frmTransparency"_s)
        return std::make_unique<frmTransparency>(owner);
    if (name == u"frmTexture"_s)
        return std::make_unique<frmTexture>(owner);
    if (name == u"frmGeometrySelect"_s)
        return std::make_unique<frmGeometrySelect>(owner);
    // Any other name, including "frmVerinfo", gives an frmVerinfo.
    return std::make_unique<frmVerinfo>(owner);
}

// The two coordinate dialogs expose their flag as Calceled and the other three as Canceled. Only
// those five dialog types may be passed here, because the last cast assumes frmTransparency.
Flag canceledFlag(const QDialog &dialog)
{
    if (const auto *d = qobject_cast<const frmXYZ *>(&dialog))
        return d->Calceled;
    if (const auto *d = qobject_cast<const frmXYZS *>(&dialog))
        return d->Calceled;
    if (const auto *d = qobject_cast<const frmMakeColor *>(&dialog))
        return d->Canceled;
    if (const auto *d = qobject_cast<const frmTexture *>(&dialog))
        return d->Canceled;
    return qobject_cast<const frmTransparency *>(&dialog)->Canceled;
}

// Shows the dialog as exec() does and waits until the window system has made it active.
bool open(QDialog &dialog)
{
    dialog.show();
    dialog.activateWindow();
    // Returns false if the dialog is not active before the wait times out. Callers wrap the result
    // in QVERIFY so the test fails there instead of sending keys to the wrong window.
    return QTest::qWaitForWindowActive(&dialog);
}

// Waits only for exposure, not activation. It then asks for focus on control and polls until
// control reports it has focus. Returns false on either timeout, so a test can start Tab or mouse
// sequences from a known focus.
bool showAndFocus(QDialog &dialog, QWidget *control)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.activateWindow();
    control->setFocus();
    return QTest::qWaitFor([control] { return control->hasFocus(); });
}

} // namespace

class tst_Dialogs : public QObject
{
    Q_OBJECT
private slots:
    // This runs once before the first test slot, so every dialog and every readNumber call in the
    // file works under a locale whose decimal separator is a comma and whose group separator is a
    // point.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); } // a locale that writes "0,5"

    // Qt Test runs each *_data slot before the slot of the same name and feeds its rows to it one
    // at a time.
    void numbers_data();
    void numbers();
    void rotationTextToSlider_data();
    void rotationTextToSlider();
    void rotationSliderToText();
    void rotationEnterMovesTheSliderNotTheDialog();
    void rotationLivePreview();
    void colourRules_data();
    void colourRules();
    void colourSwatch();
    void colourLivePreview();
    void transparencyFilling_data();
    void transparencyFilling();
    void transparencyTyping();
    void escapeAndCloseCancelEveryDialog();
    void textureHandsBackWhatItWasGiven();
    void typingReplacesTheText_data();
    void typingReplacesTheText();
    void focusComingBackKeepsTheCursor();
    void tabOrder_data();
    void tabOrder();
    void sliders_data();
    void sliders();
    void sliderKeys_data();
    void sliderKeys();
    void dragTracking_data();
    void dragTracking();
    void placement_data();
    void placement();
    void axesAsTheSceneHasThem();
};

void tst_Dialogs::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << u"0.5"_s << true << 0.5;
    QTest::newRow("locale comma") << u"0,5"_s << true << 0.5;
    QTest::newRow("comma and three digits") << u"0,125"_s << true << 0.125;
    // Under the German locale a comma is read as the decimal point even before three digits, so
    // "1,500" is 1.5 and never 1500.
    QTest::newRow("1,500 is not 1500") << u"1,500"_s << true << 1.5;
    QTest::newRow("point and three digits") << u"1.500"_s << true << 1.5;
    // A group separator combined with a decimal comma is rejected, as are the two commas in the
    // next row.
    QTest::newRow("group separator") << u"1.000,5"_s << false << 0.0;
    QTest::newRow("two commas") << u"1,000,000"_s << false << 0.0;
    QTest::newRow("negative") << u"-3.14"_s << true << -3.14;
    QTest::newRow("letters") << u"abc"_s << false << 0.0;
    QTest::newRow("lone minus") << u"-"_s << false << 0.0;
    QTest::newRow("empty") << u""_s << false << 0.0;
}

void tst_Dialogs::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const auto read = readNumber(text);
    // The value is compared only for rows expected to parse, because a rejected text yields an
    // empty optional.
    QCOMPARE(read.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*read, value);
    // These checks do not depend on the row, so they run again for every row. numberText always
    // writes a point, drops trailing zeros ("1"), and writes 0.00001 without an exponent.
    QCOMPARE(numberText(0.125), u"0.125"_s);
    QCOMPARE(numberText(-3.14), u"-3.14"_s);
    QCOMPARE(numberText(1), u"1"_s);
    QCOMPARE(numberText(0.00001), u"0.00001"_s);
    // toInt16 rounds halves to even: 2.5 becomes 2 and 3.5 becomes 4. 40000 is above the 16-bit
    // maximum of 32767, so it gives no value.
    QCOMPARE(toInt16(u"2.5"_s), std::optional<int>(2));
    QCOMPARE(toInt16(u"3.5"_s), std::optional<int>(4));
    QCOMPARE(toInt16(u"40000"_s), std::nullopt);
}

void tst_Dialogs::rotationTextToSlider_data()
{
    // The axis sliders and the angle slider are both at 100 steps per unit, so the text 0.3 puts
    // the slider at 30.
    QTest::addColumn<QString>("box"); // "x" or "s"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("text");
    // A negative axis value is rewritten to "0" and the slider goes to 0.
    QTest::newRow("negative axis becomes 0") << u"x"_s << u"-0.5"_s << 0 << u"0"_s;
    // Out-of-range and non-numeric texts leave the slider at 0 and the text exactly as typed.
    QTest::newRow("above the range") << u"x"_s << u"2"_s << 0 << u"2"_s;
    QTest::newRow("not a number") << u"x"_s << u"abc"_s << 0 << u"abc"_s;
    // 0.123 × 100 = 12.3 becomes slider 12, and the text is rewritten to 12/100, which is "0.12".
    QTest::newRow("0.123") << u"x"_s << u"0.123"_s << 12 << u"0.12"_s;
    // 12.5 goes to the even 12 and 13.5 goes to the even 14, so the text shows 0.12 and 0.14
    // respectively.
    QTest::newRow("0.125 halves to even") << u"x"_s << u"0.125"_s << 12 << u"0.12"_s;
    QTest::newRow("0.135 halves to even") << u"x"_s << u"0.135"_s << 14 << u"0.14"_s;
    QTest::newRow("comma typed") << u"x"_s << u"0,5"_s << 50 << u"0.5"_s;
    QTest::newRow("comma and three digits") << u"x"_s << u"0,125"_s << 12 << u"0.12"_s;
    QTest::newRow("1,500 angle") << u"s"_s << u"1,500"_s << 150 << u"1.5"_s;
    // The angle slider accepts negative values: -1.57 becomes -157.
    QTest::newRow("negative angle") << u"s"_s << u"-1.57"_s << -157 << u"-1.57"_s;
    QTest::newRow("angle out of range") << u"s"_s << u"4"_s << 0 << u"4"_s;
}

void tst_Dialogs::rotationTextToSlider()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, slider);
    QFETCH(QString, text);
    // The dialog gets a default LivePreview, so these rows check the conversion alone.
    frmXYZS dialog(LivePreview{});
    QLineEdit *edit = box == u"x"_s ? dialog.txtX : dialog.txtS;
    QScrollBar *bar = box == u"x"_s ? dialog.hscX : dialog.hscS;
    edit->setText(typed);
    QCOMPARE(bar->value(), 0); // filling moves no slider
    // In this dialog the text is applied only when TextToSlider is called on the box. Setting the
    // text alone does not apply it, unlike frmMakeColor and frmTransparency.
    dialog.TextToSlider(edit);
    QCOMPARE(bar->value(), slider);
    QCOMPARE(edit->text(), text);
}

void tst_Dialogs::rotationSliderToText()
{
    frmXYZS dialog(LivePreview{});
    QCOMPARE(dialog.windowTitle(), u"回転方向・倍率の入力"_s);
    // A fresh dialog starts as canceled, so only accepting it clears the flag.
    QCOMPARE(dialog.Calceled, kTrue);
    // A single step adds 1, so 0.01 is shown. The following page step adds 10, taking the slider
    // to 11, which is 0.11.
    dialog.hscS->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(dialog.txtS->text(), u"0.01"_s);
    dialog.hscS->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(dialog.txtS->text(), u"0.11"_s);
    dialog.hscS->setValue(-314);
    QCOMPARE(dialog.txtS->text(), u"-3.14"_s); // "." whatever the locale: the text goes into VRML
    dialog.hscY->setValue(50);
    QCOMPARE(dialog.txtY->text(), u"0.5"_s);
    // A whole value is written without decimals, as "1".
    dialog.hscY->setValue(100);
    QCOMPARE(dialog.txtY->text(), u"1"_s);
}

void tst_Dialogs::rotationEnterMovesTheSliderNotTheDialog()
{
    frmXYZS dialog(LivePreview{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.txtX->setFocus();
    QTRY_VERIFY(dialog.txtX->hasFocus());
    // OK is not the default while a text box has focus, so Return in the box applies its text (0.3
    // becomes 30) and the dialog stays open.
    QVERIFY(!dialog.cmdOK->isDefault());
    dialog.txtX->setText(u"0.3"_s);
    QTest::keyClick(dialog.txtX, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.hscX->value(), 30);
    // Leaving a box applies its text and makes OK the default again.
    dialog.txtY->setFocus();
    dialog.txtY->setText(u"0.7"_s);
    // Moving the focus from txtY to a slider applies txtY's 0.7 (slider 70) and makes OK the
    // default again. QTRY is used because the focus change arrives through events.
    dialog.hscZ->setFocus();
    QTRY_VERIFY(dialog.cmdOK->isDefault());
    QCOMPARE(dialog.hscY->value(), 70);
    // With OK as the default, Return accepts the dialog and clears Calceled.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Calceled, kFalse);
}

void tst_Dialogs::rotationLivePreview()
{
    Recorder hidden;
    frmXYZS off(hidden.preview());
    // With the recorder hidden, the real-time box is disabled and unticked, and moving a slider
    // records nothing.
    QVERIFY(!off.chkRealTimePreview->isEnabled());
    QVERIFY(!off.chkRealTimePreview->isChecked());
    off.hscX->setValue(10);
    QVERIFY(hidden.shown.isEmpty());

    Recorder visible;
    visible.visible = true;
    frmXYZS on(visible.preview());
    QVERIFY(on.chkRealTimePreview->isEnabled() && on.chkRealTimePreview->isChecked());
    // The visible recorder makes the box enabled and ticked at load, yet nothing has been shown so
    // far.
    QVERIFY(visible.shown.isEmpty()); // ticking at load shows nothing yet
    // SelectedObj is the index handed to the update, as the check on indexes below confirms.
    on.SelectedObj = 3;
    // The typed "abc" is neither parsed nor cleared. It reaches the record as SettingValue("abc")
    // once a slider move triggers a refresh.
    on.txtZ->setText(u"abc"_s);
    on.chkEnabled->setChecked(true);
    QVERIFY(visible.shown.isEmpty()); // neither typing nor the flag refreshes
    // Only a slider move sends a preview here; 157 is carried as the text "1.57".
    on.hscS->setValue(157);
    QCOMPARE(visible.shown.size(), 1);
    QCOMPARE(visible.indexes.at(0), 3);
    // X and Y keep their initial "0". The fifth field is kTrue because chkEnabled was ticked.
    const RotationSetting expected{SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"abc"_s),
                                   SettingValue(u"1.57"_s), kTrue};
    QCOMPARE(visible.shown.at(0).Rotation, expected);
    QTest::mouseClick(on.chkRealTimePreview, Qt::LeftButton); // unticked: nothing
    QTest::mouseClick(on.chkRealTimePreview, Qt::LeftButton); // ticked again: shows at once
    // Unticking sends nothing and ticking again sends one refresh, giving two records in total.
    QCOMPARE(visible.shown.size(), 2);
}

void tst_Dialogs::colourRules_data()
{
    // The colour sliders run at 200 steps per unit, so 0.5 is 100 (the initial value), 1 is 200
    // and 0.125 is 25.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("text");
    QTest::newRow("defaults 1") << u"1"_s << 200 << u"1"_s;
    // 0.123 × 200 = 24.6 becomes 25, and the text is rewritten to 25/200, which is "0.125".
    QTest::newRow("0.123 snaps to 0.125") << u"0.123"_s << 25 << u"0.125"_s;
    // Here the text stays as typed and the slider keeps its initial 100.
    QTest::newRow("0.501 leaves the slider") << u"0.501"_s << 100 << u"0.501"_s;
    QTest::newRow("2 leaves the slider") << u"2"_s << 100 << u"2"_s;
    // An empty box is rewritten to "0" and moves the slider to 0.
    QTest::newRow("empty becomes 0") << u""_s << 0 << u"0"_s;
    QTest::newRow("comma typed") << u"0,3"_s << 60 << u"0.3"_s;
    QTest::newRow("comma and three digits") << u"0,125"_s << 25 << u"0.125"_s;
}

void tst_Dialogs::colourRules()
{
    QFETCH(QString, typed);
    QFETCH(int, slider);
    QFETCH(QString, text);
    frmMakeColor dialog(LivePreview{});
    QCOMPARE(dialog.hscRed->value(), 100);
    // Setting the text alone moves the slider in this dialog; no explicit call is needed as there
    // is in frmXYZS.
    dialog.txtRed->setText(typed);
    QCOMPARE(dialog.hscRed->value(), slider);
    QCOMPARE(dialog.txtRed->text(), text);
}

void tst_Dialogs::colourSwatch()
{
    frmMakeColor dialog(LivePreview{});
    QCOMPARE(dialog.windowTitle(), u"色の作成"_s);
    // 127.5 becoming 128 and 76.5 (below) becoming 76 both agree with rounding halves to even.
    QCOMPARE(dialog.swatchColor(), QColor(128, 128, 128)); // 0.5 × 255 = 127.5 → 128
    // 60/200 = 0.3, which is written as "0.3".
    dialog.hscRed->setValue(60);
    QCOMPARE(dialog.txtRed->text(), u"0.3"_s);
    QCOMPARE(dialog.swatchColor().red(), 76); // 76.5 → 76
    dialog.hscGreen->setValue(25);
    QCOMPARE(dialog.txtGreen->text(), u"0.125"_s);
    dialog.txtBlue->setText(u"2"_s); // above 1: the slider stays, the swatch takes 255
    QCOMPARE(dialog.hscBlue->value(), 100);
    // Green goes from 25 to 26, which is 0.13 × 255 = 33.15, giving 33. Blue's text of 2 takes 255
    // in the swatch.
    dialog.hscGreen->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(dialog.swatchColor(), QColor(76, 33, 255));
    // 0.12 × 200 = 24 exactly, so the text is kept and the slider goes to 24.
    dialog.txtRed->setText(u"0.12"_s);
    QCOMPARE(dialog.hscRed->value(), 24);
    dialog.txtRed->setText(u"0.123"_s);
    QCOMPARE(dialog.txtRed->text(), u"0.125"_s);
}

void tst_Dialogs::colourLivePreview()
{
    Recorder visible;
    visible.visible = true;
    frmMakeColor dialog(visible.preview());
    QVERIFY(dialog.chkRealTimePreview->isChecked());
    // At load the recorder already holds two records with Color2 still at its default, so it is
    // cleared before the slider is moved.
    QCOMPARE(visible.shown.size(), 2); // load: the tick and MakeColor, with no slot chosen yet
    QCOMPARE(visible.shown.last().Color2, Vector3Setting{});
    dialog.SelectedObj = 1;
    // With ColorType 2 the update writes Color2, as the comparison below checks.
    dialog.ColorType = 2;
    visible.shown.clear();
    // 40/200 = 0.2 for green. Red and blue keep their initial 0.5, and the fourth field stays
    // kFalse because chkEnabled was never ticked.
    dialog.hscGreen->setValue(40);
    QCOMPARE(visible.shown.size(), 1); // one refresh per slider step
    const Vector3Setting expected{SettingValue(u"0.5"_s), SettingValue(u"0.2"_s), SettingValue(u"0.5"_s), kFalse};
    QCOMPARE(visible.shown.last().Color2, expected);
    QCOMPARE(visible.indexes.last(), 1);

    Recorder hidden;
    // This recorder's visible flag is false, so the dialog records nothing even with a colour slot
    // chosen.
    frmMakeColor off(hidden.preview());
    off.ColorType = 1;
    off.hscRed->setValue(10);
    QVERIFY(!off.chkRealTimePreview->isEnabled());
    QVERIFY(hidden.shown.isEmpty());
}

void tst_Dialogs::transparencyFilling_data()
{
    // stored is the text put into the box, shown is the text it ends up with, and slider is that
    // text × 200.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("slider");
    QTest::newRow("0.3") << u"0.3"_s << u"0.3"_s << 60;
    QTest::newRow("integer 0") << u"0"_s << u"0"_s << 0;
    QTest::newRow("0.30") << u"0.30"_s << u"0.3"_s << 60;
    // 0.0125 × 200 = 2.5 goes to the even 2, and the text is rewritten to 2/200, which is "0.01".
    // Likewise 3.5 goes to 4, giving "0.02".
    QTest::newRow("0.0125 halves to 2") << u"0.0125"_s << u"0.01"_s << 2;
    QTest::newRow("0.0175 halves to 4") << u"0.0175"_s << u"0.02"_s << 4;
    // 0.5 becomes 0 and the text becomes "0"; 199.5 becomes 200 in the next row and the text
    // becomes "1".
    QTest::newRow("0.0025") << u"0.0025"_s << u"0"_s << 0;
    QTest::newRow("0.9975") << u"0.9975"_s << u"1"_s << 200;
    QTest::newRow("0.5 untouched") << u"0.5"_s << u"0.5"_s << 100;
    // Values above 1 and non-numbers keep their text and leave the slider at its initial 100.
    QTest::newRow("1.5 kept") << u"1.5"_s << u"1.5"_s << 100;
    QTest::newRow("letters kept") << u"abc"_s << u"abc"_s << 100;
    QTest::newRow("comma and three digits") << u"0,125"_s << u"0.125"_s << 25;
}

void tst_Dialogs::transparencyFilling()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, slider);
    frmTransparency dialog;
    dialog.txtTransparency->setText(stored);
    QCOMPARE(dialog.txtTransparency->text(), shown);
    QCOMPARE(dialog.hscTransparency->value(), slider);
}

void tst_Dialogs::transparencyTyping()
{
    frmTransparency dialog;
    QCOMPARE(dialog.windowTitle(), u"透明度の入力"_s);
    dialog.txtTransparency->setText(u"0.1"_s);
    // Each key press syncs: "0.12" gives 24 and "0.125" gives 25. Unlike a whole setText, typing
    // keeps the text as typed.
    QTest::keyClick(dialog.txtTransparency, Qt::Key_2);
    QCOMPARE(dialog.txtTransparency->text(), u"0.12"_s);
    QCOMPARE(dialog.hscTransparency->value(), 24);
    QTest::keyClick(dialog.txtTransparency, Qt::Key_3);
    QCOMPARE(dialog.txtTransparency->text(), u"0.125"_s);
    QCOMPARE(dialog.hscTransparency->value(), 25);
    dialog.txtTransparency->setText(u"0.01"_s);
    QTest::keyClick(dialog.txtTransparency, Qt::Key_2); // 2.4: the slider stays at 2, the text as typed
    QTest::keyClick(dialog.txtTransparency, Qt::Key_5); // 2.5 goes to the even 2
    QCOMPARE(dialog.txtTransparency->text(), u"0.0125"_s);
    QCOMPARE(dialog.hscTransparency->value(), 2);
    // Clearing the box rewrites it to "0" and moves the slider to 0.
    dialog.txtTransparency->clear();
    QCOMPARE(dialog.txtTransparency->text(), u"0"_s);
    QCOMPARE(dialog.hscTransparency->value(), 0);
    // 37/200 = 0.185 and 199/200 = 0.995: a slider move writes the exact quotient.
    dialog.hscTransparency->setValue(37);
    QCOMPARE(dialog.txtTransparency->text(), u"0.185"_s);
    dialog.hscTransparency->setValue(199);
    QCOMPARE(dialog.txtTransparency->text(), u"0.995"_s);
}

void tst_Dialogs::escapeAndCloseCancelEveryDialog()
{
    // One pass presses Escape and the other calls close(). Fresh dialogs are built on each pass,
    // so neither path can rely on the other having set a flag.
    for (const bool escape : {true, false}) {
        frmXYZ xyz;
        frmXYZS xyzs(LivePreview{});
        frmMakeColor color(LivePreview{});
        frmTransparency transparency;
        frmTexture texture;
        const QList<QDialog *> dialogs{&xyz, &xyzs, &color, &transparency, &texture};
        for (QDialog *dialog : dialogs) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
            QVERIFY2(!dialog->isVisible(), dialog->metaObject()->className());
        }
        // Every flag starts as kTrue, so these checks show that neither Escape nor close clears
        // it.
        QCOMPARE(xyz.Calceled, kTrue);
        QCOMPARE(xyzs.Calceled, kTrue);
        QCOMPARE(color.Canceled, kTrue);
        QCOMPARE(transparency.Canceled, kTrue);
        QCOMPARE(texture.Canceled, kTrue);
    }
    frmXYZ xyz;
    QCOMPARE(xyz.txtX->text(), u"0"_s);
    QCOMPARE(xyz.windowTitle(), u"座標の入力：図形 1 - 位置"_s);
    xyz.show();
    QVERIFY(QTest::qWaitForWindowExposed(&xyz));
    // In frmXYZ, Return in a box accepts the dialog, whereas in frmXYZS it only moves a slider.
    QTest::keyClick(xyz.txtY, Qt::Key_Return); // Enter in a box confirms
    QCOMPARE(xyz.Calceled, kFalse);
}

void tst_Dialogs::textureHandsBackWhatItWasGiven()
{
    frmTexture dialog;
    QCOMPARE(dialog.windowTitle(), u"テクスチャの設定"_s);
    // The combo box starts with no item chosen, holds exactly three fixed items, and cannot be
    // edited, so only a caller's selection puts a value in it.
    QCOMPARE(dialog.cboRepeatS->currentIndex(), -1);
    QCOMPARE(dialog.cboRepeatS->count(), 3);
    QCOMPARE(dialog.cboRepeatS->itemText(0), u"無効"_s);
    QCOMPARE(dialog.cboRepeatS->itemText(2), u"True"_s);
    QVERIFY(!dialog.cboRepeatS->isEditable());
}

// A text box that the focus enters as it opens, or by Tab, Shift+Tab or its mnemonic, is selected
// whole: typing one digit and OK hand the caller that digit alone, as the record will hold it.
void tst_Dialogs::typingReplacesTheText_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("box");
    // An empty from with a mnemonic row starts from whatever has focus when the dialog opens.
    QTest::addColumn<QString>("from");   // the control the focus leaves by the key; "" for the first box
    QTest::addColumn<int>("key");        // Tab, Backtab, a mnemonic's letter (with Alt), or 0 as it opens
    QTest::addColumn<QString>("stored"); // what the caller put into the box
    QTest::newRow("position, opening") << u"frmXYZ"_s << u"txtX"_s << QString() << 0 << u"2"_s;
    QTest::newRow("position, Tab") << u"frmXYZ"_s << u"txtY"_s << u"txtX"_s << int(Qt::Key_Tab) << u"0"_s;
    QTest::newRow("position, Alt+Z") << u"frmXYZ"_s << u"txtZ"_s << QString() << int(Qt::Key_Z) << u"-1.5"_s;
    QTest::newRow("rotation, opening") << u"frmXYZS"_s << u"txtX"_s << QString() << 0 << u"0"_s;
    QTest::newRow("rotation, Tab") << u"frmXYZS"_s << u"txtS"_s << u"hscZ"_s << int(Qt::Key_Tab) << u"1.57"_s;
    QTest::newRow("rotation, Shift+Tab") << u"frmXYZS"_s << u"txtY"_s << u"hscY"_s << int(Qt::Key_Backtab) << u"0.5"_s;
    QTest::newRow("rotation, Alt+S") << u"frmXYZS"_s << u"txtS"_s << QString() << int(Qt::Key_S) << u"-3"_s;
    QTest::newRow("colour, opening") << u"frmMakeColor"_s << u"txtRed"_s << QString() << 0 << u"0.25"_s;
    QTest::newRow("colour, Tab") << u"frmMakeColor"_s << u"txtGreen"_s << u"txtRed"_s << int(Qt::Key_Tab) << u"1"_s;
    QTest::newRow("colour, Alt+B") << u"frmMakeColor"_s << u"txtBlue"_s << QString() << int(Qt::Key_B) << u"0"_s;
    QTest::newRow("transparency, opening")
        << u"frmTransparency"_s << u"txtTransparency"_s << QString() << 0 << u"0.5"_s;
    QTest::newRow("transparency, Shift+Tab")
        << u"frmTransparency"_s << u"txtTransparency"_s << u"hscTransparency"_s << int(Qt::Key_Backtab) << u"0"_s;
    QTest::newRow("texture, opening") << u"frmTexture"_s << u"txtUrl"_s << QString() << 0 << u"wood.png"_s;
    // Alt+U is pressed from the repeat combo box, so the focus enters txtUrl from another control.
    QTest::newRow("texture, Alt+U") << u"frmTexture"_s << u"txtUrl"_s << u"cboRepeatS"_s << int(Qt::Key_U)
                                    << u"a.png"_s;
}

void tst_Dialogs::typingReplacesTheText()
{
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, stored);
    Recorder preview;
    // makeDialog marks the recorder visible, so the rotation and colour dialogs open with the
    // real-time box enabled.
    const std::unique_ptr<QDialog> d = makeDialog(dialog, preview);
    auto *edit = d->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    // The text is stored before the dialog opens, just as a caller fills the boxes before exec().
    edit->setText(stored);
    QVERIFY(open(*d));
    if (!from.isEmpty()) {
        QWidget *start = d->findChild<QWidget *>(from);
        // The start control is focused with the mouse reason, so only the key under test enters
        // the box by keyboard or opening.
        start->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(start->hasFocus());
    }
    if (key != 0) {
        // Tab needs no modifier, Backtab is sent as Shift+Backtab, and any other key is a mnemonic
        // letter sent with Alt.
        const Qt::KeyboardModifier modifier = key == Qt::Key_Tab       ? Qt::NoModifier
                                              : key == Qt::Key_Backtab ? Qt::ShiftModifier
                                                                       : Qt::AltModifier;
        // The key goes to whichever widget holds the focus, the way a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifier);
    }
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_7);
    // A single digit replaces the whole stored text, which shows that entering the box selected
    // all of it.
    QCOMPARE(edit->text(), u"7"_s);
    d->findChild<QPushButton *>(u"cmdOK"_s)->click();
    QCOMPARE(canceledFlag(*d), kFalse);
    // After OK the box still holds the digit alone, which is what the caller reads back.
    QCOMPARE(edit->text(), u"7"_s);
}

// Only entering a box selects its text: a click puts the cursor where it lands, and the focus coming
// back to the dialog from another window leaves the text as the user was typing it.
void tst_Dialogs::focusComingBackKeepsTheCursor()
{
    frmXYZ dialog;
    dialog.txtX->setText(u"2"_s);
    dialog.txtY->setText(u"3"_s);
    QVERIFY(open(dialog));
    // Opening the dialog gives the focus to txtX with its "2" selected, so typing "0." replaces
    // it.
    QTRY_VERIFY(dialog.txtX->hasFocus());
    QTest::keyClicks(dialog.txtX, u"0."_s);
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The focus leaves for another window and comes back. The typed "0." must not be selected
    // again, so the next 5 is appended.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTRY_VERIFY(dialog.txtX->hasFocus());
    QTest::keyClick(dialog.txtX, Qt::Key_5);
    QCOMPARE(dialog.txtX->text(), u"0.5"_s);
    // The click lands near the right end of txtY's "3", so the cursor sits after it and typing 1
    // gives "31" instead of replacing the text.
    QTest::mouseClick(dialog.txtY, Qt::LeftButton, Qt::NoModifier,
                      QPoint(dialog.txtY->width() - 4, dialog.txtY->height() / 2));
    QTRY_VERIFY(dialog.txtY->hasFocus());
    QTest::keyClick(dialog.txtY, Qt::Key_1);
    QCOMPARE(dialog.txtY->text(), u"31"_s);
}

void tst_Dialogs::tabOrder_data()
{
    QTest::addColumn<QString>("dialog");
    // The objectNames of the controls that Tab visits, in order, starting from the first focused
    // one.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("frmXYZ") << u"frmXYZ"_s << QStringList{u"txtX"_s,       u"txtY"_s,      u"txtZ"_s,
                                                          u"chkEnabled"_s, u"cmdCancel"_s, u"cmdOK"_s};
    QTest::newRow("frmXYZS") << u"frmXYZS"_s
                             << QStringList{
                                    u"txtX"_s,      u"hscX"_s, u"txtY"_s, u"hscY"_s,       u"txtZ"_s,
                                    u"hscZ"_s,      u"txtS"_s, u"hscS"_s, u"chkEnabled"_s, u"chkRealTimePreview"_s,
                                    u"cmdCancel"_s, u"cmdOK"_s};
    // In frmMakeColor the three boxes come before their sliders, and OK comes before Cancel.
    QTest::newRow("frmMakeColor") << u"frmMakeColor"_s
                                  << QStringList{u"txtRed"_s,     u"txtGreen"_s,          u"txtBlue"_s, u"hscRed"_s,
                                                 u"hscGreen"_s,   u"hscBlue"_s,           u"cmdOK"_s,   u"cmdCancel"_s,
                                                 u"chkEnabled"_s, u"chkRealTimePreview"_s};
    QTest::newRow("frmTransparency") << u"frmTransparency"_s
                                     << QStringList{u"txtTransparency"_s, u"hscTransparency"_s, u"chkEnabled"_s,
                                                    u"cmdCancel"_s, u"cmdOK"_s};
    QTest::newRow("frmTexture") << u"frmTexture"_s << QStringList{u"txtUrl"_s,     u"cboRepeatS"_s, u"cboRepeatT"_s,
                                                                  u"chkEnabled"_s, u"cmdCancel"_s,  u"cmdOK"_s};
    QTest::newRow("frmGeometrySelect") << u"frmGeometrySelect"_s
                                       << QStringList{u"optCone"_s, u"cmdOK"_s, u"cmdCancel"_s};
    QTest::newRow("frmVerinfo") << u"frmVerinfo"_s << QStringList{u"cmdOK"_s};
}

void tst_Dialogs::tabOrder()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, order);
    Recorder preview;
    const std::unique_ptr<QDialog> d = makeDialog(dialog, preview);
    // The focus is put on the first name in the list, so the walk starts there whatever the dialog
    // focuses by itself.
    QVERIFY(showAndFocus(*d, d->findChild<QWidget *>(order.first())));
    QStringList visited;
    for (qsizetype i = 0; i < order.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        // One Tab per name: after the last name the focus should have wrapped to the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first()); // round again
}

void tst_Dialogs::sliders_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("slider");
    QTest::newRow("rotation") << u"frmXYZS"_s << u"hscS"_s;
    QTest::newRow("colour") << u"frmMakeColor"_s << u"hscGreen"_s;
    QTest::newRow("transparency") << u"frmTransparency"_s << u"hscTransparency"_s;
}

void tst_Dialogs::sliders()
{
    // A click gives a slider the focus, and Enter on it presses OK.
    QFETCH(QString, dialog);
    QFETCH(QString, slider);
    Recorder preview;
    const std::unique_ptr<QDialog> d = makeDialog(dialog, preview);
    auto *bar = d->findChild<QScrollBar *>(slider);
    // The focus starts on Cancel, so it is the click, not the opening, that must give the bar the
    // focus.
    QVERIFY(showAndFocus(*d, d->findChild<QPushButton *>(u"cmdCancel"_s)));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    QTRY_VERIFY(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Return);
    QVERIFY(!d->isVisible());
    QCOMPARE(canceledFlag(*d), kFalse);
}

void tst_Dialogs::sliderKeys_data()
{
    QTest::addColumn<int>("key");
    // steps is signed: Right and Down raise the value, and Left and Up lower it.
    QTest::addColumn<int>("steps"); // small steps are 1, large ones 10
    QTest::addColumn<int>("end");   // -1 the minimum, 1 the maximum, 0 no end
    QTest::newRow("Right") << int(Qt::Key_Right) << 1 << 0;
    QTest::newRow("Left") << int(Qt::Key_Left) << -1 << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 1 << 0;
    QTest::newRow("Up") << int(Qt::Key_Up) << -1 << 0;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 10 << 0;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << -10 << 0;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << -1;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << 1;
}

void tst_Dialogs::sliderKeys()
{
    QFETCH(int, key);
    QFETCH(int, steps);
    QFETCH(int, end);
    frmXYZS rotation(LivePreview{});
    frmMakeColor colour(LivePreview{});
    frmTransparency transparency;
    // Moving hscX off its initial 0 lets every key, including the lowering ones and Home, change
    // the value and so the text. The other two bars start at 100.
    rotation.hscX->setValue(50);
    const QList<std::pair<QScrollBar *, QLineEdit *>> sliders{
        {rotation.hscX, rotation.txtX},
        {colour.hscBlue, colour.txtBlue},
        {transparency.hscTransparency, transparency.txtTransparency}};
    for (const auto &[bar, box] : sliders) {
        const int before = bar->value();
        // For Home and End the expected value is the bar's own minimum or maximum; otherwise it is
        // the value before the key plus steps.
        const int expected = end < 0 ? bar->minimum() : end > 0 ? bar->maximum() : before + steps;
        const QString text = box->text();
        QTest::keyClick(bar, Qt::Key(key));
        QCOMPARE(bar->value(), expected);
        QVERIFY(box->text() != text); // the box follows the slider
    }
}

void tst_Dialogs::dragTracking_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("box");
    // Whether the box changes while the thumb is still held.
    QTest::addColumn<bool>("followsTheDrag");
    QTest::newRow("rotation: when the thumb is let go") << u"frmXYZS"_s << u"hscY"_s << u"txtY"_s << false;
    QTest::newRow("colour: all the way") << u"frmMakeColor"_s << u"hscRed"_s << u"txtRed"_s << true;
    QTest::newRow("transparency: all the way")
        << u"frmTransparency"_s << u"hscTransparency"_s << u"txtTransparency"_s << true;
}

void tst_Dialogs::dragTracking()
{
    QFETCH(QString, dialog);
    QFETCH(QString, slider);
    QFETCH(QString, box);
    QFETCH(bool, followsTheDrag);
    Recorder preview;
    const std::unique_ptr<QDialog> d = makeDialog(dialog, preview);
    if (auto *colour = qobject_cast<frmMakeColor *>(d.get()))
        colour->ColorType = 1;
    auto *bar = d->findChild<QScrollBar *>(slider);
    auto *edit = d->findChild<QLineEdit *>(box);
    const QString before = edit->text();
    // This drops the records made at load, so only the drag is counted.
    preview.shown.clear();

    bar->setSliderDown(true); // the thumb is held, as a press on it does
    bar->setSliderPosition(30);
    bar->setSliderPosition(40);
    QCOMPARE(edit->text() != before, followsTheDrag);
    // Two positions give two previews when the dialog follows the drag. frmTransparency is never
    // given a preview, so it records nothing.
    QCOMPARE(preview.shown.size(), qsizetype(followsTheDrag && dialog != u"frmTransparency"_s ? 2 : 0));
    bar->setSliderDown(false);
    QCOMPARE(bar->value(), 40);
    // 40 is 0.4 at 100 steps per unit for rotation, and 0.2 at 200 steps per unit for colour and
    // transparency.
    QCOMPARE(edit->text(), dialog == u"frmXYZS"_s ? u"0.4"_s : u"0.2"_s);
    // Rotation sends its one preview only when the thumb is released.
    if (dialog == u"frmXYZS"_s)
        QCOMPARE(preview.shown.size(), 1); // one real-time preview, at the end of the drag
}

void tst_Dialogs::placement_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("centred"); // on the window that opens it
    QTest::newRow("frmXYZ") << u"frmXYZ"_s << true;
    QTest::newRow("frmXYZS") << u"frmXYZS"_s << true;
    QTest::newRow("frmMakeColor") << u"frmMakeColor"_s << true;
    QTest::newRow("frmTexture") << u"frmTexture"_s << true;
    QTest::newRow("frmGeometrySelect") << u"frmGeometrySelect"_s << true;
    QTest::newRow("frmTransparency: where new windows open") << u"frmTransparency"_s << false;
}

void tst_Dialogs::placement()
{
    QFETCH(QString, dialog);
    QFETCH(bool, centred);
    QWidget owner;
    // The owner is placed well away from the top-left, so a dialog centred on it and one placed
    // elsewhere end up clearly apart.
    owner.setGeometry(700, 600, 400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    Recorder preview;
    const std::unique_ptr<QDialog> d = makeDialog(dialog, preview, &owner);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // The offset is taken between frame centres. A Manhattan distance under 60 px counts as
    // centred, which leaves room for frame and rounding differences.
    const QPoint offset = d->frameGeometry().center() - owner.frameGeometry().center();
    QCOMPARE(offset.manhattanLength() < 60, centred);
}

void tst_Dialogs::axesAsTheSceneHasThem()
{
    // The program writes VRML, where y points up and z toward the viewer (drawn to the lower left).
    const QPointF origin = axesOrigin();
    QStringList right, up, towardViewer;
    for (const AxisArrow &a : axisArrows()) {
        // Screen y grows downward, so "up" is a negative y, and the z arrow drawn to the lower
        // left has a negative x and a positive y.
        const QPointF d = a.tip - origin;
        // Exact zero comparisons require the x and y arrows to be drawn exactly horizontal and
        // vertical. Arrows pointing any other way are ignored, and each list must end up with
        // exactly one label.
        if (d.x() > 0 && d.y() == 0)
            right << a.label;
        else if (d.x() == 0 && d.y() < 0)
            up << a.label;
        else if (d.x() < 0 && d.y() > 0)
            towardViewer << a.label;
    }
    QCOMPARE(right, QStringList{u"x"_s});
    QCOMPARE(up, QStringList{u"y"_s});
    QCOMPARE(towardViewer, QStringList{u"z"_s});
    QCOMPARE(axesPicture(true).size(), QSize(200, 153));
}

// QTEST_MAIN provides main() with an application object for the widgets. The moc include is needed
// because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
