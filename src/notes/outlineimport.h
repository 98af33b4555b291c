#pragma once
// Importing a TreePad or KeyNote file (outlinereader.h) into the item tree: one note item per
// node, placed under its parent by depth. The same code serves the window and the command-line
// tool; the caller reloads its tree afterwards.
#include "notes/outlinereader.h"

#include <QString>

#include <functional>

namespace kp {
class TDM;
}

namespace kp::notes::outline {

struct ImportResult {
    int items = 0;      // items stored
    int firstTopId = 0; // the first item made at depth 0; 0 when none was
    bool stopped = false; // the program was asked to end (core/stoprequest.h)
    QString error;      // why the run stopped early; empty when the whole file went in
    bool ok() const { return error.isEmpty(); }
};

// Told before each node: nodes stored so far, and where the reader stands in the file and its
// size (bytes).
using Progress = std::function<void(int nodes, qint64 position, qint64 size)>;

// Nodes written in one transaction: a kill leaves each batch whole or absent.
inline constexpr int NodesPerBatch = 200;

// Reads the nodes of a reader whose mark was checked (Reader::hasMark) and writes each as a
// note item: depth 0 under topOwner (0: the top of the tree), depth d under the item made last
// at d - 1, or else the nearest shallower one made before, or else topOwner. Items follow
// their stored siblings in file order. Writes batches of whole nodes; after a damaged node, a
// failed write or a stop request the items stored before stay, and the result says why it
// stopped. The search index follows in the same transactions.
ImportResult importNodes(TDM &dm, Reader &reader, int topOwner = 0, const Progress &progress = {});

} // namespace kp::notes::outline
