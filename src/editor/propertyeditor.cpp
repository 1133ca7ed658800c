#include "editor/propertyeditor.h"

#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmmakecolor.h"
#include "dialogs/frmtexture.h"
#include "dialogs/frmtransparency.h"
#include "dialogs/frmxyz.h"
#include "dialogs/frmxyzs.h"
#include "dialogs/numbers.h"
#include "editor/propertyrows.h"
#include "platform/prompts.h"
#include "scene/params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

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

PropertyEdit edited(PropertyRow row)
{
    return {true, int(row), false};
}

} // namespace

PropertyEditor::PropertyEditor(QWidget *parent, Prompts &prompts, DialogRunner runDialog, PropertyPreview preview)
    : m_parent(parent), m_prompts(prompts), m_runDialog(std::move(runDialog)), m_preview(std::move(preview))
{
}

PropertyEdit PropertyEditor::edit(GeometryRecord &record, PropertyRow row, int index)
{
    switch (row) {
    case PropertyRow::Name:
        return editName(record);
    case PropertyRow::Position:
    case PropertyRow::Scale:
        return editVector(row == PropertyRow::Position ? record.Position : record.Scale, row, record.Name);
    case PropertyRow::Rotation:
        return editRotation(record, index);
    case PropertyRow::Color1:
        return editColor(record.Color1, row, index);
    case PropertyRow::Color2:
        return editColor(record.Color2, row, index);
    case PropertyRow::Color3:
        return editColor(record.Color3, row, index);
    case PropertyRow::Transparency:
        return editTransparency(record);
    case PropertyRow::Texture:
        return editTexture(record);
    case PropertyRow::Kind:
        return editKind(record);
    case PropertyRow::FirstParam:
    case PropertyRow::Height:
        return editShapeParam(record, row);
    default:
        return {};
    }
}

PropertyEdit PropertyEditor::editName(GeometryRecord &record)
{
    const QString answer = m_prompts.inputBox(m_parent, tr("新しい名前を入力してください"), tr("名前の入力"),
                                              record.Name.isEmpty() ? tr("(名称未定義)") : record.Name);
    // A cancelled name edit still counts as an edit.
    PropertyEdit done = edited(PropertyRow::Name);
    if (!answer.isEmpty()) {
        record.Name = answer;
        done.nameChanged = true;
    }
    return done;
}

PropertyEdit PropertyEditor::editVector(Vector3Setting &setting, PropertyRow row, const QString &name)
{
    frmXYZ dialog(m_parent);
    dialog.txtX->setText(setting.X.toText());
    dialog.txtY->setText(setting.Y.toText());
    dialog.txtZ->setText(setting.Z.toText());
    dialog.chkEnabled->setCheckState(ticked(setting.Enabled));
    if (row == PropertyRow::Position) {
        dialog.chkEnabled->setVisible(false);
        dialog.setWindowTitle(tr("座標の入力 - ") + name);
        dialog.lblCapX->setText(tr("X座標(&X)："));
        dialog.lblCapY->setText(tr("Y座標(&Y)："));
        dialog.lblCapZ->setText(tr("Z座標(&Z)："));
    } else {
        dialog.setWindowTitle(tr("倍率の入力 - ") + name);
        dialog.lblCapX->setText(tr("X方向(&X)："));
        dialog.lblCapY->setText(tr("Y方向(&Y)："));
        dialog.lblCapZ->setText(tr("Z方向(&Z)："));
    }
    m_runDialog(dialog);
    if (dialog.Calceled != kFalse)
        return {};
    setting = {typed(dialog.txtX), typed(dialog.txtY), typed(dialog.txtZ), flagOf(dialog.chkEnabled)};
    return edited(row);
}

PropertyEdit PropertyEditor::editRotation(GeometryRecord &record, int index)
{
    m_preview.dialogOpened();
    frmXYZS dialog(m_preview.live, m_parent);
    dialog.SelectedObj = index;
    dialog.txtX->setText(record.Rotation.X.toText());
    dialog.txtY->setText(record.Rotation.Y.toText());
    dialog.txtZ->setText(record.Rotation.Z.toText());
    dialog.txtS->setText(record.Rotation.Angle.toText());
    dialog.chkEnabled->setCheckState(ticked(record.Rotation.Enabled));
    dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(" - ") + record.Name);
    m_runDialog(dialog);
    if (dialog.Calceled != kFalse) {
        m_preview.dialogCancelled();
        return {};
    }
    record.Rotation = {typed(dialog.txtX), typed(dialog.txtY), typed(dialog.txtZ), typed(dialog.txtS),
                       flagOf(dialog.chkEnabled)};
    return edited(PropertyRow::Rotation);
}

PropertyEdit PropertyEditor::editColor(Vector3Setting &setting, PropertyRow row, int index)
{
    m_preview.dialogOpened();
    frmMakeColor dialog(m_preview.live, m_parent);
    dialog.SelectedObj = index;
    dialog.ColorType = int(row) - int(PropertyRow::Color1) + 1;
    dialog.txtRed->setText(setting.X.toText());
    dialog.txtGreen->setText(setting.Y.toText());
    dialog.txtBlue->setText(setting.Z.toText());
    dialog.chkEnabled->setCheckState(ticked(setting.Enabled));
    dialog.MakeColor();
    m_runDialog(dialog);
    if (dialog.Canceled != kFalse) {
        m_preview.dialogCancelled();
        return {};
    }
    setting = {typed(dialog.txtRed), typed(dialog.txtGreen), typed(dialog.txtBlue), flagOf(dialog.chkEnabled)};
    return edited(row);
}

PropertyEdit PropertyEditor::editTransparency(GeometryRecord &record)
{
    frmTransparency dialog(m_parent);
    dialog.txtTransparency->setText(record.Transparency.Value.toText());
    dialog.chkEnabled->setCheckState(ticked(record.Transparency.Enabled));
    m_runDialog(dialog);
    if (dialog.Canceled != kFalse)
        return {};
    record.Transparency = {typed(dialog.txtTransparency), flagOf(dialog.chkEnabled)};
    return edited(PropertyRow::Transparency);
}

PropertyEdit PropertyEditor::editTexture(GeometryRecord &record)
{
    frmTexture dialog(m_parent);
    dialog.txtUrl->setText(record.Texture.Url);
    const auto choice = [](std::int16_t repeat) { return repeat >= 0 && repeat <= 2 ? int(repeat) : -1; };
    dialog.cboRepeatS->setCurrentIndex(choice(record.Texture.RepeatS));
    dialog.cboRepeatT->setCurrentIndex(choice(record.Texture.RepeatT));
    dialog.chkEnabled->setCheckState(ticked(record.Texture.Enabled, true));
    m_runDialog(dialog);
    if (dialog.Canceled == kFalse) {
        record.Texture = {flagOf(dialog.chkEnabled), dialog.txtUrl->text(),
                          std::int16_t(dialog.cboRepeatS->currentIndex()),
                          std::int16_t(dialog.cboRepeatT->currentIndex())};
    }
    // A cancelled texture edit still counts as an edit.
    return edited(PropertyRow::Texture);
}

PropertyEdit PropertyEditor::editKind(GeometryRecord &record)
{
    frmGeometrySelect dialog(m_parent);
    dialog.selectKind(record.ShapeKind);
    m_runDialog(dialog);
    if (dialog.Canceled != kFalse)
        return {};
    record.ShapeKind = dialog.selectedKind();
    record.ShapeParams = DefaultShapeParams(record.ShapeKind);
    return edited(PropertyRow::Kind);
}

PropertyEdit PropertyEditor::editShapeParam(GeometryRecord &record, PropertyRow row)
{
    const std::int16_t kind = record.ShapeKind;
    if (row == PropertyRow::FirstParam && kind == ShapeKind::Box)
        return editBox(record, row);
    if (row == PropertyRow::FirstParam && kind == ShapeKind::External) {
        const QString answer =
            m_prompts.inputBox(m_parent, tr("URLを入力してください。") + tr("\r\n(空白はキャンセルになります)"),
                               tr("アドレスの入力 - ") + record.Name, record.ShapeParams);
        if (answer.isEmpty())
            return {};
        record.ShapeParams = answer;
        return edited(row);
    }
    QString key;
    QString prompt;
    QString title;
    if (row == PropertyRow::FirstParam &&
        (kind == ShapeKind::Sphere || kind == ShapeKind::Cylinder || kind == ShapeKind::Cone)) {
        key = kind == ShapeKind::Cone ? QStringLiteral("bottomRadius") : QStringLiteral("radius");
        prompt = tr("半径を入力してください。");
        title = tr("半径の入力 - ");
    } else if (row == PropertyRow::Height && (kind == ShapeKind::Cylinder || kind == ShapeKind::Cone)) {
        key = QStringLiteral("height");
        prompt = tr("高さを入力してください。");
        title = tr("高さの入力 - ");
    } else {
        return {};
    }
    const QString value = GetParam(record.ShapeParams, key);
    const QString answer = m_prompts.inputBox(m_parent, prompt + tr("\r\n(空白はキャンセルになります)"),
                                              title + record.Name, value.isEmpty() ? QStringLiteral("1") : value);
    if (answer.isEmpty())
        return {};
    record.ShapeParams = SetParam(record.ShapeParams, key, answer);
    return edited(row);
}

PropertyEdit PropertyEditor::editBox(GeometryRecord &record, PropertyRow row)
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
    frmXYZ dialog(m_parent);
    dialog.txtX->setText(shown(parts.at(0)));
    dialog.txtY->setText(shown(parts.at(1)));
    dialog.txtZ->setText(shown(parts.at(2)));
    dialog.chkEnabled->setVisible(false);
    dialog.setWindowTitle(tr("箱の大きさ - ") + record.Name);
    dialog.lblCapX->setText(tr("X(&X)"));
    dialog.lblCapY->setText(tr("Y(&Y)"));
    dialog.lblCapZ->setText(tr("Z(&Z)"));
    m_runDialog(dialog);
    if (dialog.Calceled != kFalse)
        return {};
    record.ShapeParams =
        QStringLiteral("size %1 %2 %3").arg(dialog.txtX->text(), dialog.txtY->text(), dialog.txtZ->text());
    return edited(row);
}
