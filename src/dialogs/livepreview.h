#pragma once

#include "scene/geometryrecord.h"

#include <functional>

// What the rotation and colour dialogs get from the editor for their real-time preview: whether
// the preview window is visible, and a way to show the scene with record i changed (the change is
// applied to a copy; the open scene is never touched).
struct LivePreview
{
    std::function<bool()> isVisible;
    std::function<void(int index, const std::function<void(GeometryRecord &)> &change)> showChanged;
};
