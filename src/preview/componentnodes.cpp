/*
 * Matches each top-level node of a shown preview file to the scene component that wrote it, then
 * names the file's first problem in the editor's terms. componentsOfNodes matches nodes to records
 * in order when the counts agree and otherwise uses the writer's line map; attributeShownFile
 * passes it the browser's node lines, but only when the browser accepted the file.
 */
#include "preview/componentnodes.h"

#include "files/vrmlwriter.h"
#include "preview/previewproblem.h"
#include "preview/vrmlbrowser.h"

#include <algorithm>

std::vector<int> componentsOfNodes(const ShownRecords &scene, const std::vector<int> &nodeLines,
                                   const VrmlLineMap &lines)
{
    std::vector<int> written;
    written.reserve(scene.size());
    for (size_t i = 0; i < scene.size(); ++i) {
        if (writesRecord(scene[i]))
            written.push_back(int(i));
    }
    // When the counts agree, the nth node belongs to the nth record that writes one: if only
    // records 0 and 2 write, the owners are {0, 2}.
    if (written.size() == nodeLines.size())
        return written;
    // A value typed into a component can close its node early or open another: where the lines
    // are known, each node belongs to the component that wrote its first line.
    std::vector<int> owners(nodeLines.size(), -1);
    if (std::all_of(nodeLines.begin(), nodeLines.end(), [](int line) { return line > 0; })) {
        for (size_t i = 0; i < nodeLines.size(); ++i)
            owners[i] = lines.at(nodeLines[i]).component;
    } else {
        // Some node's line is unknown, so owners are assigned by order from the front, and any
        // nodes past the number of written records stay -1.
        std::copy_n(written.begin(), std::min(written.size(), owners.size()), owners.begin());
    }
    return owners;
}

void attributeShownFile(VrmlBrowser &browser, const QString &path, const ShownRecords &written,
                        const VrmlLineMap &lines)
{
    if (browser.refusal().isEmpty()) {
        std::vector<int> nodeLines(size_t(browser.document().topLevelCount()));
        for (size_t i = 0; i < nodeLines.size(); ++i)
            nodeLines[i] = browser.document().topLevelLine(int(i));
        browser.setNodeOwners(componentsOfNodes(written, nodeLines, lines));
    }
    if (browser.warnings().isEmpty())
        return;
    const VrmlWarning &first = browser.warnings().constFirst();
    if (const QString text = previewProblemText(written, lines, path, first); !text.isEmpty())
        browser.nameFirstProblem(first, text);
}
