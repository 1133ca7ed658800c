// The property editor of the main window: one editor per row of the property list.
#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmmakecolor.h"
#include "dialogs/frmtexture.h"
#include "dialogs/frmtransparency.h"
#include "dialogs/frmxyz.h"
#include "dialogs/frmxyzs.h"
#include "dialogs/livepreview.h"
#include "dialogs/numbers.h"
#include "editor/frmmain.h"
#include "editor/previewport.h"
#include "platform/prompts.h"
#include "scene/params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

enum Row { NameRow, PositionRow, RotationRow, ScaleRow, Color1Row, Color2Row, Color3Row, TransparencyRow,
           TextureRow, KindRow, FirstParamRow, HeightRow };

// Rows 1 to 7 tick their box for -1 only; the texture row for anything but 0.
Qt::CheckState ticked(Flag flag, bool anyNonZero = false)
{
    return (anyNonZero ? flag != kFalse : flag == kTrue) ? Qt::Checked : Qt::Unchecked;
}

Flag flagOf(const QCheckBox *box)
{
    return box->isChecked() ? kTrue : kFalse;
}

SettingValue typed(const QLineEdit *box)
{
    return SettingValue(box->text());
}

const QString kCancelHint = QStringLiteral("\r\n(空白はキャンセルになります)");

} // namespace

LivePreview frmMain::livePreview(bool &shown)
{
    // A failure of an earlier dialog's live preview is reported again in this one.
    m_preview.liveDialogOpened();
    shown = false;
    return {[this] { return m_preview.isVisible(); },
            [this, &shown](int index, const std::function<void(GeometryRecord &)> &change) {
                if (index < 0 || size_t(index) >= SceneDocument.size())
                    return;
                GeometryRecord record = SceneDocument[size_t(index)];
                change(record);
                m_preview.showRecordInPlace(SceneDocument, index, record);
                shown = true;
            }};
}

void frmMain::afterLivePreviewCancel(bool shown)
{
    // The preview must not keep showing values that never reached the scene.
    if (shown && m_preview.isVisible())
        mnuViewPreview_Click();
}

void frmMain::lstProperty_DblClick()
{
    const QList<QListWidgetItem *> rows = lstProperty->selectedItems();
    const int index = selectedComponent();
    // After a deletion the list may still show rows while no component is selected.
    if (rows.isEmpty() || index < 0)
        return;
    const int row = lstProperty->row(rows.constFirst());
    GeometryRecord &record = SceneDocument[size_t(index)];

    switch (row) {
    case NameRow: {
        const QString answer =
            m_prompts.inputBox(this, QStringLiteral("新しい名前を入力してください"), QStringLiteral("名前の入力"),
                               record.Name.isEmpty() ? QStringLiteral("(名称未定義)") : record.Name);
        if (!answer.isEmpty()) {
            record.Name = answer;
            lstGeometry->item(index)->setText(answer);
        }
        AfterEdit(NameRow);
        Modified = kTrue;
        break;
    }
    case PositionRow:
    case ScaleRow:
        editVector(row == PositionRow ? record.Position : record.Scale, row, record.Name);
        break;
    case RotationRow: {
        bool previewed = false;
        frmXYZS dialog(livePreview(previewed), this);
        dialog.SelectedObj = index;
        dialog.txtX->setText(record.Rotation.X.toText());
        dialog.txtY->setText(record.Rotation.Y.toText());
        dialog.txtZ->setText(record.Rotation.Z.toText());
        dialog.txtS->setText(record.Rotation.Angle.toText());
        dialog.chkEnabled->setCheckState(ticked(record.Rotation.Enabled));
        dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" - ") + record.Name);
        showModal(dialog);
        if (dialog.Calceled == kFalse) {
            record.Rotation = {typed(dialog.txtX), typed(dialog.txtY), typed(dialog.txtZ), typed(dialog.txtS),
                               flagOf(dialog.chkEnabled)};
            AfterEdit(RotationRow);
        } else {
            afterLivePreviewCancel(previewed);
        }
        break;
    }
    case Color1Row:
    case Color2Row:
    case Color3Row: {
        Vector3Setting &slot = row == Color1Row ? record.Color1 : row == Color2Row ? record.Color2 : record.Color3;
        editColor(slot, row, index);
        break;
    }
    case TransparencyRow: {
        frmTransparency dialog(this);
        dialog.txtTransparency->setText(record.Transparency.Value.toText());
        dialog.chkEnabled->setCheckState(ticked(record.Transparency.Enabled));
        showModal(dialog);
        if (dialog.Canceled == kFalse) {
            record.Transparency = {typed(dialog.txtTransparency), flagOf(dialog.chkEnabled)};
            ShowProperties();
            AfterEdit(TransparencyRow);
        }
        break;
    }
    case TextureRow: {
        frmTexture dialog(this);
        dialog.txtUrl->setText(record.Texture.Url);
        const auto choice = [](std::int16_t repeat) { return repeat >= 0 && repeat <= 2 ? int(repeat) : -1; };
        dialog.cboRepeatS->setCurrentIndex(choice(record.Texture.RepeatS));
        dialog.cboRepeatT->setCurrentIndex(choice(record.Texture.RepeatT));
        dialog.chkEnabled->setCheckState(ticked(record.Texture.Enabled, true));
        showModal(dialog);
        if (dialog.Canceled == kFalse) {
            record.Texture = {flagOf(dialog.chkEnabled), dialog.txtUrl->text(),
                              std::int16_t(dialog.cboRepeatS->currentIndex()),
                              std::int16_t(dialog.cboRepeatT->currentIndex())};
        }
        AfterEdit(TextureRow);
        break;
    }
    case KindRow: {
        frmGeometrySelect dialog(this);
        dialog.selectKind(record.ShapeKind);
        showModal(dialog);
        if (dialog.Canceled == kFalse) {
            record.ShapeKind = dialog.selectedKind();
            record.ShapeParams = DefaultShapeParams(record.ShapeKind);
            AfterEdit(KindRow);
        }
        break;
    }
    case FirstParamRow:
    case HeightRow:
        editShapeParam(record, row);
        break;
    default:
        break;
    }
}

void frmMain::editVector(Vector3Setting &setting, int row, const QString &name)
{
    frmXYZ dialog(this);
    dialog.txtX->setText(setting.X.toText());
    dialog.txtY->setText(setting.Y.toText());
    dialog.txtZ->setText(setting.Z.toText());
    dialog.chkEnabled->setCheckState(ticked(setting.Enabled));
    if (row == PositionRow) {
        dialog.chkEnabled->setVisible(false);
        dialog.setWindowTitle(QStringLiteral("座標の入力 - ") + name);
        dialog.lblCapX->setText(QStringLiteral("X座標(&X)："));
        dialog.lblCapY->setText(QStringLiteral("Y座標(&Y)："));
        dialog.lblCapZ->setText(QStringLiteral("Z座標(&Z)："));
    } else {
        dialog.setWindowTitle(QStringLiteral("倍率の入力 - ") + name);
        dialog.lblCapX->setText(QStringLiteral("X方向(&X)："));
        dialog.lblCapY->setText(QStringLiteral("Y方向(&Y)："));
        dialog.lblCapZ->setText(QStringLiteral("Z方向(&Z)："));
    }
    showModal(dialog);
    if (dialog.Calceled == kFalse) {
        setting = {typed(dialog.txtX), typed(dialog.txtY), typed(dialog.txtZ), flagOf(dialog.chkEnabled)};
        AfterEdit(row);
    }
}

void frmMain::editColor(Vector3Setting &setting, int row, int index)
{
    bool previewed = false;
    frmMakeColor dialog(livePreview(previewed), this);
    dialog.SelectedObj = index;
    dialog.ColorType = row - Color1Row + 1;
    dialog.txtRed->setText(setting.X.toText());
    dialog.txtGreen->setText(setting.Y.toText());
    dialog.txtBlue->setText(setting.Z.toText());
    dialog.chkEnabled->setCheckState(ticked(setting.Enabled));
    dialog.MakeColor();
    showModal(dialog);
    if (dialog.Canceled == kFalse) {
        setting = {typed(dialog.txtRed), typed(dialog.txtGreen), typed(dialog.txtBlue), flagOf(dialog.chkEnabled)};
        AfterEdit(row);
    } else {
        afterLivePreviewCancel(previewed);
    }
}

void frmMain::editBox(GeometryRecord &record, int row)
{
    const QString size = GetParam(record.ShapeParams, QStringLiteral("size"));
    QStringList parts = size.isEmpty() ? QStringList{QString()} : size.split(QLatin1Char(' '));
    if (parts.size() != 3)
        parts = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
    // Whole numbers in 16-bit range are shown rounded; anything else as it stands.
    const auto shown = [](const QString &part) {
        const std::optional<int> whole = toInt16(part);
        return whole ? QString::number(*whole) : part;
    };
    frmXYZ dialog(this);
    dialog.txtX->setText(shown(parts.at(0)));
    dialog.txtY->setText(shown(parts.at(1)));
    dialog.txtZ->setText(shown(parts.at(2)));
    dialog.chkEnabled->setVisible(false);
    dialog.setWindowTitle(QStringLiteral("箱の大きさ - ") + record.Name);
    dialog.lblCapX->setText(QStringLiteral("X(&X)"));
    dialog.lblCapY->setText(QStringLiteral("Y(&Y)"));
    dialog.lblCapZ->setText(QStringLiteral("Z(&Z)"));
    showModal(dialog);
    if (dialog.Calceled == kFalse) {
        record.ShapeParams = QStringLiteral("size %1 %2 %3").arg(dialog.txtX->text(), dialog.txtY->text(), dialog.txtZ->text());
        AfterEdit(row);
    }
}

void frmMain::editShapeParam(GeometryRecord &record, int row)
{
    const std::int16_t kind = record.ShapeKind;
    if (row == FirstParamRow && kind == ShapeKind::Box) {
        editBox(record, row);
        return;
    }
    if (row == FirstParamRow && kind == ShapeKind::External) {
        const QString answer = m_prompts.inputBox(this, QStringLiteral("URLを入力してください。") + kCancelHint,
                                                  QStringLiteral("アドレスの入力 - ") + record.Name, record.ShapeParams);
        if (!answer.isEmpty()) {
            record.ShapeParams = answer;
            AfterEdit(row);
        }
        return;
    }
    QString key;
    QString prompt;
    QString title;
    if (row == FirstParamRow && (kind == ShapeKind::Sphere || kind == ShapeKind::Cylinder || kind == ShapeKind::Cone)) {
        key = kind == ShapeKind::Cone ? QStringLiteral("bottomRadius") : QStringLiteral("radius");
        prompt = QStringLiteral("半径を入力してください。");
        title = QStringLiteral("半径の入力 - ");
    } else if (row == HeightRow && (kind == ShapeKind::Cylinder || kind == ShapeKind::Cone)) {
        key = QStringLiteral("height");
        prompt = QStringLiteral("高さを入力してください。");
        title = QStringLiteral("高さの入力 - ");
    } else {
        return;
    }
    const QString value = GetParam(record.ShapeParams, key);
    const QString answer = m_prompts.inputBox(this, prompt + kCancelHint, title + record.Name,
                                              value.isEmpty() ? QStringLiteral("1") : value);
    if (answer.isEmpty())
        return;
    record.ShapeParams = SetParam(record.ShapeParams, key, answer);
    AfterEdit(row);
}
