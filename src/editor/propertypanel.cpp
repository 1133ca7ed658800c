#include "editor/propertypanel.h"

#include "dialogs/numbers.h"
#include "editor/numberfield.h"
#include "editor/scenedrop.h"
#include "platform/prompts.h"
#include "scene/params.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <cmath>
#include <numbers>

namespace {

QString flagText(Flag flag)
{
    return flag == kTrue ? QStringLiteral("1") : QStringLiteral("0");
}

Flag flagOf(const QString &text)
{
    return text == u'1' ? kTrue : kFalse;
}

// An angle kept in radians, shown in degrees; a text that is no number is shown and kept as it is.
QString degreesOf(const SettingValue &radians)
{
    const QString text = radians.toText();
    const std::optional<double> value = readNumber(text);
    if (!value)
        return text;
    return numberText(roundHalfEven(*value * 180.0 / std::numbers::pi * 1e6) / 1e6);
}

SettingValue radiansOf(const QString &degrees)
{
    const std::optional<double> value = readNumber(degrees);
    return SettingValue(value ? numberText(*value * std::numbers::pi / 180.0) : degrees);
}

// The key of ShapeParams that holds a shape's radius.
QString radiusKey(const GeometryRecord &record)
{
    return record.ShapeKind == ShapeKind::Cone ? QStringLiteral("bottomRadius") : QStringLiteral("radius");
}

bool hasRadius(const GeometryRecord &r)
{
    return r.ShapeKind == ShapeKind::Sphere || r.ShapeKind == ShapeKind::Cylinder || r.ShapeKind == ShapeKind::Cone;
}

bool hasHeight(const GeometryRecord &r)
{
    return r.ShapeKind == ShapeKind::Cylinder || r.ShapeKind == ShapeKind::Cone;
}

bool isBox(const GeometryRecord &r)
{
    return r.ShapeKind == ShapeKind::Box;
}

bool isExternal(const GeometryRecord &r)
{
    return r.ShapeKind == ShapeKind::External;
}

// The three parts of a box's size; "1" for each when the size is not three parts.
QStringList boxParts(const GeometryRecord &r)
{
    const QString size = GetParam(r.ShapeParams, QStringLiteral("size"));
    QStringList parts = size.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        parts = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
    return parts;
}

QColor colorOf(const Vector3Setting &setting)
{
    const auto part = [](const SettingValue &v) { return std::clamp(readNumber(v.toText()).value_or(0.0), 0.0, 1.0); };
    return QColor::fromRgbF(float(part(setting.X)), float(part(setting.Y)), float(part(setting.Z)));
}

Vector3Setting GeometryRecord::*const kColors[] = {&GeometryRecord::Color1, &GeometryRecord::Color2,
                                                   &GeometryRecord::Color3};
SettingValue Vector3Setting::*const kAxes[] = {&Vector3Setting::X, &Vector3Setting::Y, &Vector3Setting::Z};
SettingValue RotationSetting::*const kRotationParts[] = {&RotationSetting::X, &RotationSetting::Y, &RotationSetting::Z};

} // namespace

PropertyPanel::PropertyPanel(SceneDoc &document, Prompts &prompts, QWidget *parent)
    : QWidget(parent), m_document(document), m_prompts(prompts)
{
    build();
    // Only what concerns the selected components is shown again.
    connect(&document, &SceneDoc::selectionChanged, this, &PropertyPanel::refresh);
    connect(&document, &SceneDoc::sceneReset, this, &PropertyPanel::refresh);
    connect(&document, &SceneDoc::stepApplied, this, &PropertyPanel::refresh);
    refresh();
}

PropertyPanel::~PropertyPanel() = default;

PropertyPanel::Binding &PropertyPanel::bind(PropertyRow row, std::function<QString(const GeometryRecord &)> get,
                                            std::function<void(GeometryRecord &, const QString &)> set,
                                            std::function<bool(const GeometryRecord &)> applies)
{
    auto binding = std::make_unique<Binding>();
    binding->row = row;
    binding->get = std::move(get);
    binding->set = std::move(set);
    binding->applies = std::move(applies);
    m_bindings.push_back(std::move(binding));
    return *m_bindings.back();
}

void PropertyPanel::bindNumber(NumberField *field, Binding &binding)
{
    binding.show = [field](const QString *value) {
        if (value)
            field->setText(*value);
        else
            field->setMixed();
    };
    connect(field, &NumberField::edited, this, [this, &binding](const QString &text) { write(binding, text); });
    connect(field, &NumberField::scrubbing, this, [this, &binding](const QString &text) { showLive(binding, text); });
    connect(field, &NumberField::scrubbed, this, [this, &binding](const QString &text) {
        endLive();
        write(binding, text);
    });
}

void PropertyPanel::bindLine(QLineEdit *edit, Binding &binding)
{
    binding.show = [edit](const QString *value) {
        edit->setText(value ? *value : QString());
        edit->setPlaceholderText(value ? QString() : tr("(混在)"));
    };
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, &binding] {
        if (m_refreshing || (edit->text().isEmpty() && !edit->placeholderText().isEmpty()))
            return;
        write(binding, edit->text());
    });
}

void PropertyPanel::build()
{
    m_form = new QFormLayout(this);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto rowOf = [this](const QString &label, QList<QWidget *> widgets) {
        auto *line = new QWidget(this);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets)
            layout->addWidget(w, qobject_cast<QCheckBox *>(w) ? 0 : 1);
        m_form->addRow(label, line);
        return line;
    };

    // The name.
    nameEdit = new WholeTextEdit(this);
    {
        Binding &b = bind(
            PropertyRow::Name, [](const GeometryRecord &r) { return r.Name; },
            [](GeometryRecord &r, const QString &text) {
                // An empty name is no name: the component keeps its own.
                if (!text.isEmpty())
                    r.Name = text;
            });
        bindLine(nameEdit, b);
        b.widgets = {rowOf(tr("名前"), {nameEdit})};
    }

    // Three numbers of a group, X, Y and Z.
    const auto vector = [this](PropertyRow row, Vector3Setting GeometryRecord::*group,
                               std::array<NumberField *, 3> &fields, const QStringList &captions, double step) {
        QList<QWidget *> widgets;
        for (int axis = 0; axis < 3; ++axis) {
            fields[size_t(axis)] = new NumberField(captions.at(axis), step, this);
            SettingValue Vector3Setting::*part = kAxes[axis];
            Binding &b = bind(
                row, [group, part](const GeometryRecord &r) { return (r.*group.*part).toText(); },
                [group, part](GeometryRecord &r, const QString &text) { r.*group.*part = SettingValue(text); });
            bindNumber(fields[size_t(axis)], b);
            widgets << fields[size_t(axis)];
        }
        return widgets;
    };
    // A group's 有効 box.
    const auto enabledBox = [this](PropertyRow row, auto flagOfRecord) {
        auto *box = new QCheckBox(tr("有効"), this);
        Binding &b = bind(
            row, [flagOfRecord](const GeometryRecord &r) { return flagText(flagOfRecord(r)); },
            [flagOfRecord](GeometryRecord &r, const QString &text) { flagOfRecord(r) = flagOf(text); });
        b.show = [box](const QString *value) {
            box->setTristate(!value);
            box->setCheckState(!value ? Qt::PartiallyChecked : *value == u'1' ? Qt::Checked : Qt::Unchecked);
        };
        connect(box, &QCheckBox::clicked, this, [this, box, &b](bool on) {
            box->setTristate(false);
            box->setChecked(on);
            write(b, on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        return box;
    };
    const QStringList xyz{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};

    // Position: always on.
    {
        const QList<QWidget *> widgets = vector(PropertyRow::Position, &GeometryRecord::Position, position, xyz, 0.1);
        rowOf(tr("位置"), widgets);
    }
    // Rotation: the axis and the angle in degrees.
    {
        QList<QWidget *> widgets;
        for (int axis = 0; axis < 3; ++axis) {
            rotation[size_t(axis)] = new NumberField(xyz.at(axis), 0.1, this);
            SettingValue RotationSetting::*part = kRotationParts[axis];
            Binding &b = bind(
                PropertyRow::Rotation, [part](const GeometryRecord &r) { return (r.Rotation.*part).toText(); },
                [part](GeometryRecord &r, const QString &text) { r.Rotation.*part = SettingValue(text); });
            bindNumber(rotation[size_t(axis)], b);
            widgets << rotation[size_t(axis)];
        }
        rowOf(tr("回転軸"), widgets);
        rotation[3] = new NumberField(tr("角度"), 1.0, this);
        rotation[3]->edit()->setToolTip(tr("度"));
        Binding &angle = bind(
            PropertyRow::Rotation, [](const GeometryRecord &r) { return degreesOf(r.Rotation.Angle); },
            [](GeometryRecord &r, const QString &text) { r.Rotation.Angle = radiansOf(text); });
        bindNumber(rotation[3], angle);
        QCheckBox *box =
            enabledBox(PropertyRow::Rotation, [](auto &r) -> decltype(auto) { return (r.Rotation.Enabled); });
        rotationEnabled = box;
        rowOf(tr("回転角"), {rotation[3], rotationEnabled});
    }
    // Scale.
    {
        QList<QWidget *> widgets = vector(PropertyRow::Scale, &GeometryRecord::Scale, scale, xyz, 0.1);
        QCheckBox *box = enabledBox(PropertyRow::Scale, [](auto &r) -> decltype(auto) { return (r.Scale.Enabled); });
        scaleEnabled = box;
        widgets << box;
        rowOf(tr("倍率"), widgets);
    }
    // The three colours: a swatch that opens the colour chooser, red, green and blue from 0 to 1.
    const PropertyRow colorRows[] = {PropertyRow::Color1, PropertyRow::Color2, PropertyRow::Color3};
    for (int c = 0; c < 3; ++c) {
        auto *swatch = new QToolButton(this);
        swatch->setToolTip(tr("色を選ぶ"));
        swatch->setFixedSize(28, 22);
        swatches[size_t(c)] = swatch;
        connect(swatch, &QToolButton::clicked, this, [this, c] { chooseColor(c); });
        QList<QWidget *> widgets{swatch};
        widgets << vector(colorRows[c], kColors[c], colors[size_t(c)], {tr("R"), tr("G"), tr("B")}, 0.01);
        Vector3Setting GeometryRecord::*group = kColors[c];
        QCheckBox *box = enabledBox(colorRows[c], [group](auto &r) -> decltype(auto) { return ((r.*group).Enabled); });
        colorEnabled[size_t(c)] = box;
        widgets << box;
        const PropertyRow row = colorRows[c];
        rowOf(propertyRowLabel(GeometryRecord(), row), widgets);
    }
    // Transparency: a slider of 0.005 steps and the number.
    {
        transparencySlider = new QSlider(Qt::Horizontal, this);
        transparencySlider->setRange(0, 200);
        transparency = new NumberField(QString(), 0.01, this);
        Binding &b = bind(
            PropertyRow::Transparency, [](const GeometryRecord &r) { return r.Transparency.Value.toText(); },
            [](GeometryRecord &r, const QString &text) { r.Transparency.Value = SettingValue(text); });
        bindNumber(transparency, b);
        const auto numberShow = b.show;
        b.show = [this, numberShow](const QString *value) {
            numberShow(value);
            const QSignalBlocker blocker(transparencySlider);
            transparencySlider->setValue(value ? stepPosition(*value).value_or(0) : 0);
        };
        connect(transparencySlider, &QSlider::valueChanged, this, [this, &b](int position) {
            if (m_refreshing)
                return;
            transparency->setText(stepText(position));
            if (transparencySlider->isSliderDown())
                showLive(b, stepText(position));
            else
                write(b, stepText(position));
        });
        connect(transparencySlider, &QSlider::sliderReleased, this, [this, &b] {
            endLive();
            write(b, stepText(transparencySlider->value()));
        });
        QCheckBox *box =
            enabledBox(PropertyRow::Transparency, [](auto &r) -> decltype(auto) { return (r.Transparency.Enabled); });
        transparencyEnabled = box;
        rowOf(propertyRowLabel(GeometryRecord(), PropertyRow::Transparency), {transparencySlider, transparency, box});
    }
    // Texture: on when its flag is anything but 0.
    {
        textureEnabled = new QCheckBox(tr("有効"), this);
        Binding &on = bind(
            PropertyRow::Texture,
            [](const GeometryRecord &r) { return flagText(r.Texture.Enabled != kFalse ? kTrue : kFalse); },
            [](GeometryRecord &r, const QString &text) {
                // A flag other than -1 that already counts as on stays as it was.
                if ((r.Texture.Enabled != kFalse) != (text == u'1'))
                    r.Texture.Enabled = flagOf(text);
            });
        on.show = [box = textureEnabled](const QString *value) {
            box->setTristate(!value);
            box->setCheckState(!value ? Qt::PartiallyChecked : *value == u'1' ? Qt::Checked : Qt::Unchecked);
        };
        connect(textureEnabled, &QCheckBox::clicked, this, [this, &on](bool checked) {
            textureEnabled->setTristate(false);
            textureEnabled->setChecked(checked);
            write(on, checked ? QStringLiteral("1") : QStringLiteral("0"));
        });
        textureUrl = new WholeTextEdit(this);
        Binding &url = bind(
            PropertyRow::Texture, [](const GeometryRecord &r) { return r.Texture.Url; },
            [](GeometryRecord &r, const QString &text) { r.Texture.Url = text; });
        bindLine(textureUrl, url);
        auto *button = new QPushButton(tr("参照..."), this);
        connect(button, &QPushButton::clicked, this, [this, &url] { browse(textureUrl, url, false); });
        rowOf(propertyRowLabel(GeometryRecord(), PropertyRow::Texture), {textureEnabled, textureUrl, button});
        // Whether the image repeats across (S) and up (T), as the texture dialog offers it.
        QList<QWidget *> repeats;
        for (int st = 0; st < 2; ++st) {
            auto *choice = new QComboBox(this);
            choice->addItems({tr("無効"), QStringLiteral("False"), QStringLiteral("True")});
            choice->setToolTip(st == 0 ? tr("水平方向への繰り返し") : tr("垂直方向への繰り返し"));
            textureRepeat[size_t(st)] = choice;
            std::int16_t TextureSetting::*field = st == 0 ? &TextureSetting::RepeatS : &TextureSetting::RepeatT;
            Binding &b = bind(
                PropertyRow::Texture, [field](const GeometryRecord &r) { return QString::number(r.Texture.*field); },
                [field](GeometryRecord &r, const QString &text) { r.Texture.*field = std::int16_t(text.toInt()); });
            b.show = [choice](const QString *value) {
                const int index = value ? value->toInt() : -1;
                choice->setCurrentIndex(index >= 0 && index < choice->count() ? index : -1);
            };
            connect(choice, &QComboBox::activated, this, [this, &b](int index) { write(b, QString::number(index)); });
            repeats << new QLabel(st == 0 ? QStringLiteral("S") : QStringLiteral("T"), this) << choice;
        }
        rowOf(tr("繰り返し"), repeats);
    }
    // The shape kind and its size.
    {
        kind = new QComboBox(this);
        kind->addItem(tr("球"), int(ShapeKind::Sphere));
        kind->addItem(tr("円柱"), int(ShapeKind::Cylinder));
        kind->addItem(tr("円錐"), int(ShapeKind::Cone));
        kind->addItem(tr("箱"), int(ShapeKind::Box));
        kind->addItem(tr("別ファイル"), int(ShapeKind::External));
        Binding &b = bind(
            PropertyRow::Kind, [](const GeometryRecord &r) { return QString::number(r.ShapeKind); },
            [](GeometryRecord &r, const QString &text) {
                const auto chosen = std::int16_t(text.toInt());
                if (chosen == r.ShapeKind)
                    return;
                r.ShapeKind = chosen;
                r.ShapeParams = DefaultShapeParams(chosen);
            });
        b.show = [this](const QString *value) { kind->setCurrentIndex(value ? kind->findData(value->toInt()) : -1); };
        connect(kind, &QComboBox::activated, this,
                [this, &b](int index) { write(b, QString::number(kind->itemData(index).toInt())); });
        b.widgets = {rowOf(tr("形"), {kind})};
    }
    {
        radius = new NumberField(QString(), 0.1, this);
        Binding &b = bind(
            PropertyRow::FirstParam, [](const GeometryRecord &r) { return GetParam(r.ShapeParams, radiusKey(r)); },
            [](GeometryRecord &r, const QString &text) { r.ShapeParams = SetParam(r.ShapeParams, radiusKey(r), text); },
            hasRadius);
        bindNumber(radius, b);
        b.widgets = {rowOf(tr("半径"), {radius})};
    }
    {
        height = new NumberField(QString(), 0.1, this);
        Binding &b = bind(
            PropertyRow::Height,
            [](const GeometryRecord &r) { return GetParam(r.ShapeParams, QStringLiteral("height")); },
            [](GeometryRecord &r, const QString &text) {
                r.ShapeParams = SetParam(r.ShapeParams, QStringLiteral("height"), text);
            },
            hasHeight);
        bindNumber(height, b);
        b.widgets = {rowOf(tr("高さ"), {height})};
    }
    {
        QList<QWidget *> widgets;
        QWidget *line = nullptr;
        QList<Binding *> parts;
        for (int axis = 0; axis < 3; ++axis) {
            boxSize[size_t(axis)] = new NumberField(xyz.at(axis), 0.1, this);
            Binding &b = bind(
                PropertyRow::FirstParam, [axis](const GeometryRecord &r) { return boxParts(r).at(axis); },
                [axis](GeometryRecord &r, const QString &text) {
                    QStringList size = boxParts(r);
                    size[axis] = text;
                    r.ShapeParams = QStringLiteral("size ") + size.join(QLatin1Char(' '));
                },
                isBox);
            bindNumber(boxSize[size_t(axis)], b);
            widgets << boxSize[size_t(axis)];
            parts << &b;
        }
        line = rowOf(tr("サイズ"), widgets);
        for (Binding *b : parts)
            b->widgets = {line};
    }
    {
        address = new WholeTextEdit(this);
        Binding &b = bind(
            PropertyRow::FirstParam, [](const GeometryRecord &r) { return r.ShapeParams; },
            [](GeometryRecord &r, const QString &text) {
                // An empty address is none: the one there stays.
                if (!text.isEmpty())
                    r.ShapeParams = text;
            },
            isExternal);
        bindLine(address, b);
        auto *button = new QPushButton(tr("参照..."), this);
        connect(button, &QPushButton::clicked, this, [this, &b] { browse(address, b, true); });
        b.widgets = {rowOf(tr("アドレス"), {address, button})};
    }
}

QList<int> PropertyPanel::rowsOf(const Binding &binding) const
{
    QList<int> rows;
    for (const auto &[first, last] : m_document.selection().runs())
        for (int row = first; row <= last; ++row)
            if (!binding.applies || binding.applies(m_document.record(row)))
                rows.append(row);
    return rows;
}

void PropertyPanel::refresh()
{
    m_refreshing = true;
    const bool any = !m_document.selection().isEmpty();
    setEnabled(any);
    for (const auto &binding : m_bindings) {
        const QList<int> rows = any ? rowsOf(*binding) : QList<int>();
        for (QWidget *w : binding->widgets)
            m_form->setRowVisible(w, !rows.isEmpty() || !any);
        if (!binding->show)
            continue;
        if (rows.isEmpty()) {
            const QString none;
            binding->show(&none);
            continue;
        }
        const QString first = binding->get(m_document.record(rows.constFirst()));
        bool same = true;
        for (int i = 1; i < rows.size() && same; ++i)
            same = binding->get(m_document.record(rows.at(i))) == first;
        binding->show(same ? &first : nullptr);
    }
    // The swatches show the current component's colours.
    const int current = m_document.selection().current();
    for (int c = 0; c < 3; ++c) {
        const QColor color = current >= 0 ? colorOf(m_document.record(current).*kColors[c]) : QColor(Qt::transparent);
        swatches[size_t(c)]->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid palette(mid);").arg(color.name()));
    }
    m_refreshing = false;
}

void PropertyPanel::writeChange(PropertyRow row, const QList<int> &rows,
                                const std::function<void(GeometryRecord &)> &change)
{
    if (rows.isEmpty())
        return;
    const GeometryRecord &first = m_document.record(rows.constFirst());
    const QString text = rows.size() == 1 ? propertyStepText(first, row)
                                          : tr("%1 個の部品の%2").arg(rows.size()).arg(propertyRowLabel(first, row));
    if (!m_document.changeRecords(text, rows, change, int(row)))
        refresh();
}

void PropertyPanel::write(const Binding &binding, const QString &text)
{
    if (m_refreshing)
        return;
    writeChange(binding.row, rowsOf(binding), [&binding, &text](GeometryRecord &r) { binding.set(r, text); });
}

void PropertyPanel::showLive(const Binding &binding, const QString &text)
{
    if (m_livePreview)
        m_livePreview(rowsOf(binding), [set = binding.set, text](GeometryRecord &r) { set(r, text); });
}

void PropertyPanel::endLive()
{
    if (m_livePreview)
        m_livePreview({}, nullptr);
}

void PropertyPanel::chooseColor(int which)
{
    const int current = m_document.selection().current();
    if (current < 0)
        return;
    const QColor chosen =
        QColorDialog::getColor(colorOf(m_document.record(current).*kColors[which]), this, tr("色を選ぶ"));
    if (!chosen.isValid())
        return;
    // In the dialogs' steps of 0.005.
    const auto part = [](float value) { return SettingValue(stepText(int(std::lround(value * 200.0f)))); };
    Vector3Setting GeometryRecord::*group = kColors[which];
    const PropertyRow rows[] = {PropertyRow::Color1, PropertyRow::Color2, PropertyRow::Color3};
    QList<int> selected = m_document.selection().rows();
    writeChange(rows[which], selected, [&](GeometryRecord &r) {
        Vector3Setting &setting = r.*group;
        setting.X = part(chosen.redF());
        setting.Y = part(chosen.greenF());
        setting.Z = part(chosen.blueF());
    });
}

void PropertyPanel::browse(QLineEdit *edit, Binding &binding, bool vrml)
{
    const QString filter = vrml ? tr("VRMLファイル(*.wrl *.wrz);;すべてのファイル(*)")
                                : tr("画像ファイル(*.png *.jpg *.jpeg *.gif);;すべてのファイル(*)");
    const QString path = m_prompts.openFileName(this, {tr("ファイルを選ぶ"), filter, QString(), QString()});
    if (path.isEmpty())
        return;
    // Named as an external file of the scene is: relative to its folder when below it.
    const Scene named = SceneDrop::externalFileRecords({path}, m_document.path(), GeometryRecord());
    edit->setText(named.front().ShapeParams);
    write(binding, edit->text());
}
