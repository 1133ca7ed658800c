#pragma once

#include "dialogs/livepreview.h"
#include "editor/propertyrows.h"
#include "scene/geometryrecord.h"

#include <QCoreApplication>

#include <functional>

class Prompts;
class QDialog;
class QWidget;

// The live preview of the rotation and colour dialogs, as the main window offers it.
struct PropertyPreview
{
    LivePreview live;                      // handed to the dialog
    std::function<void()> dialogOpened;    // such a dialog opens (a live-preview failure is reported afresh)
    std::function<void()> dialogCancelled; // it was cancelled: the preview must not keep its values
};

// What editing a property row did, for the main window's AfterEdit.
struct PropertyEdit
{
    bool edited = false;      // the edit counts as a change (also a cancelled name or texture edit)
    int row = -1;             // the property row to show selected again
    bool nameChanged = false; // the component list must show the new name
};

// Edits one property of a component, one editor per row of the property list (0 name, 1 position,
// 2 rotation, 3 scale, 4 to 6 the colours, 7 transparency, 8 texture, 9 shape kind, 10 and 11 the
// shape's parameters), through its dialog or an input box.
class PropertyEditor
{
    Q_DECLARE_TR_FUNCTIONS(PropertyEditor)

public:
    // Shows a dialog modally (tests answer in place of a user).
    using DialogRunner = std::function<void(QDialog &)>;

    PropertyEditor(QWidget *parent, Prompts &prompts, DialogRunner runDialog, PropertyPreview preview);

    // Edits the property of row for record, the component at index of the scene. The record changes
    // only when the user confirms; the live preview of the rotation and colour dialogs never
    // touches it, and a cancelled dialog leaves the preview showing the scene.
    PropertyEdit edit(GeometryRecord &record, PropertyRow row, int index);

private:
    PropertyEdit editName(GeometryRecord &record);
    PropertyEdit editVector(Vector3Setting &setting, PropertyRow row, const QString &name);
    PropertyEdit editRotation(GeometryRecord &record, int index);
    PropertyEdit editColor(Vector3Setting &setting, PropertyRow row, int index);
    PropertyEdit editTransparency(GeometryRecord &record);
    PropertyEdit editTexture(GeometryRecord &record);
    PropertyEdit editKind(GeometryRecord &record);
    PropertyEdit editShapeParam(GeometryRecord &record, PropertyRow row);
    PropertyEdit editBox(GeometryRecord &record, PropertyRow row);

    QWidget *m_parent;
    Prompts &m_prompts;
    DialogRunner m_runDialog;
    PropertyPreview m_preview;
};
