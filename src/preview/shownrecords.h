#pragma once

#include "scene/geometryrecord.h"

#include <cstddef>

// The records a preview file is written from: a scene as it is, or with one record replaced (a
// value being dragged), without a copy of the scene.
class ShownRecords
{
public:
    ShownRecords(const Scene &scene) : m_scene(&scene) {}
    // record stands in for the scene's record at index (none outside the scene).
    ShownRecords(const Scene &scene, int index, const GeometryRecord &record)
        : m_scene(&scene), m_index(index >= 0 && std::size_t(index) < scene.size() ? index : -1), m_record(&record)
    {
    }

    std::size_t size() const { return m_scene->size(); }
    const GeometryRecord &operator[](std::size_t i) const { return int(i) == m_index ? *m_record : (*m_scene)[i]; }
    // The scene as written, when one is needed.
    Scene copy() const
    {
        Scene scene = *m_scene;
        if (m_index >= 0)
            scene[std::size_t(m_index)] = *m_record;
        return scene;
    }
    // The scene the records come from, and the record replaced in it (-1: none).
    const Scene &base() const { return *m_scene; }
    int replacedIndex() const { return m_index; }

private:
    const Scene *m_scene;
    int m_index = -1;
    const GeometryRecord *m_record = nullptr;
};
