#pragma once

#include "editor/propertyrows.h"
#include "editor/scenedoc.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class NumberField;
class Prompts;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSlider;
class QToolButton;

// The property panel of the workspace: every property of the selected components, edited in place.
// With one component selected it shows its values; with several, each field shows their common
// value or stands empty, marked mixed. A change writes that one field into every selected component
// that has it, as one step of the history; a scrub or a slider's drag is one step from press to
// release, shown live meanwhile through the live preview. Values are kept as texts, as the dialogs
// keep them: a text that is no number is shown as it is and stays until the user changes it.
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    // What the 3D view shows while a value is dragged: the records of rows with change applied,
    // in place of the scene's (rows empty: the scene as it is again).
    using LivePreview =
        std::function<void(const QList<int> &rows, const std::function<void(GeometryRecord &)> &change)>;

    PropertyPanel(SceneDoc &document, Prompts &prompts, QWidget *parent = nullptr);
    ~PropertyPanel() override;

    void setLivePreview(LivePreview preview) { m_livePreview = std::move(preview); }

    // Shows the selected components' values again.
    void refresh();

    QLineEdit *nameEdit = nullptr;
    std::array<NumberField *, 3> position{};
    std::array<NumberField *, 4> rotation{}; // the axis X, Y, Z and the angle in degrees
    QCheckBox *rotationEnabled = nullptr;
    std::array<NumberField *, 3> scale{};
    QCheckBox *scaleEnabled = nullptr;
    std::array<std::array<NumberField *, 3>, 3> colors{}; // diffuse, emissive, specular; R, G, B
    std::array<QToolButton *, 3> swatches{};
    std::array<QCheckBox *, 3> colorEnabled{};
    NumberField *transparency = nullptr;
    QSlider *transparencySlider = nullptr;
    QCheckBox *transparencyEnabled = nullptr;
    QCheckBox *textureEnabled = nullptr;
    QLineEdit *textureUrl = nullptr;
    std::array<QComboBox *, 2> textureRepeat{}; // S and T: 無効, False, True
    QComboBox *kind = nullptr;
    NumberField *radius = nullptr;
    NumberField *height = nullptr;
    std::array<NumberField *, 3> boxSize{};
    QLineEdit *address = nullptr;

private:
    // One value of the panel: which records have it, how it reads and how a text is written into
    // a record, and the property row a change of it names.
    struct Binding
    {
        PropertyRow row;
        std::function<bool(const GeometryRecord &)> applies; // null: every record
        std::function<QString(const GeometryRecord &)> get;
        std::function<void(GeometryRecord &, const QString &)> set;
        std::function<void(const QString *)> show; // the common value, or null for mixed
        QList<QWidget *> widgets;                  // hidden when no selected record has the value
    };

    void build();
    Binding &bind(PropertyRow row, std::function<QString(const GeometryRecord &)> get,
                  std::function<void(GeometryRecord &, const QString &)> set,
                  std::function<bool(const GeometryRecord &)> applies = nullptr);
    void bindNumber(NumberField *field, Binding &binding);
    void bindCheck(QCheckBox *box, PropertyRow row, Flag GeometryRecord::*, bool anyNonZero = false);
    void bindLine(QLineEdit *edit, Binding &binding);
    // The selected rows the binding applies to.
    QList<int> rowsOf(const Binding &binding) const;
    // Writes text into every selected record that has the value: one step.
    void write(const Binding &binding, const QString &text);
    void writeChange(PropertyRow row, const QList<int> &rows, const std::function<void(GeometryRecord &)> &change);
    void showLive(const Binding &binding, const QString &text);
    void endLive();
    void chooseColor(int which);
    void browse(QLineEdit *edit, Binding &binding, bool vrml);

    SceneDoc &m_document;
    Prompts &m_prompts;
    LivePreview m_livePreview;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    QFormLayout *m_form = nullptr;
    bool m_refreshing = false;
};
