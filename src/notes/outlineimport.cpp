#include "notes/outlineimport.h"

#include "core/errors.h"
#include "core/stoprequest.h"
#include "storage/datamodule.h"
#include "storage/transaction.h"
#include "tree/itemrecord.h"
#include "tree/itemwriter.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace kp::notes::outline {
namespace {

// Keeps a table on the row it stood on: the page shown may be bound to it, and the writer
// leaves it on the rows it made.
class KeepRow {
public:
    explicit KeepRow(engine::Table &table)
        : m_table(table), m_id(table.isOpen() && !table.isEditing() ? table.integer(QStringLiteral("ID")) : 0)
    {
    }
    ~KeepRow()
    {
        if (m_id != 0 && m_table.isOpen() && !m_table.isEditing())
            m_table.locate(m_id);
    }
    KeepRow(const KeepRow &) = delete;
    KeepRow &operator=(const KeepRow &) = delete;

private:
    engine::Table &m_table;
    qint64 m_id;
};

constexpr int DepthTableSize = 128;

class Importer {
public:
    Importer(TDM &dm, Reader &reader, int topOwner, const Progress &progress)
        : m_dm(dm), m_reader(reader), m_topOwner(topOwner), m_progress(progress)
    {
    }

    ImportResult run();

private:
    // Writes one batch; false once the nodes are done or the run stops.
    bool batch();
    int parentOf(int depth) const;
    void write(const Node &node);

    TDM &m_dm;
    Reader &m_reader;
    const int m_topOwner;
    const Progress &m_progress;
    ImportResult m_result;
    // For each depth the item made last at it in this run; 0 while none was.
    std::array<int, DepthTableSize> m_depthTable{};
    // Parent ID -> the next child's position. The top owner's is read again in every batch,
    // under its write lock; the items made here get their children from this run only.
    QHash<int, int> m_positions;
};

int Importer::parentOf(int depth) const
{
    // A depth with no parent in the table hangs under the nearest shallower item made before.
    for (int d = std::min(depth, DepthTableSize) - 1; d >= 0; --d)
        if (m_depthTable[size_t(d)] != 0)
            return m_depthTable[size_t(d)];
    return m_topOwner;
}

void Importer::write(const Node &node)
{
    const int depth = std::max(node.depth, 0);
    const int parent = parentOf(depth);
    NewItem item;
    item.ownerId = parent;
    item.mode = mode::Note;
    item.title = node.name;
    item.flags = m_positions.value(parent, 0);
    item.flagsAfterSiblings = true;
    item.detail = &m_dm.NotesTable;
    item.fillDetail = [&node](engine::Table &notes) { notes.setBlob(QStringLiteral("Memo"), node.body); };
    const int id = writeNewItem(m_dm, item);
    m_positions[parent] = item.flags + 1;
    if (depth < DepthTableSize)
        m_depthTable[size_t(depth)] = id;
    if (depth == 0 && m_result.firstTopId == 0)
        m_result.firstTopId = id;
}

bool Importer::batch()
{
    engine::Transaction transaction(m_dm.Connection);
    m_positions[m_topOwner] = std::max(m_positions.value(m_topOwner, 0), nextSiblingPosition(m_dm, m_topOwner));
    const int firstTopBefore = m_result.firstTopId;
    const std::array<int, DepthTableSize> tableBefore = m_depthTable;
    int written = 0;
    bool more = true;
    Node node;
    try {
        for (; written < NodesPerBatch; ++written) {
            if (m_progress)
                m_progress(m_result.items + written, m_reader.position(), m_reader.size());
            if (!m_reader.next(node)) {
                more = false;
                break;
            }
            write(node);
        }
    } catch (const Error &e) {
        // A damaged node or a failed write: the nodes before it are kept.
        m_result.error = e.message();
        more = false;
    }
    try {
        transaction.commit();
        m_result.items += written;
    } catch (const Error &e) {
        // The batch is gone: what refers to its items goes with it.
        m_result.error = e.message();
        m_result.firstTopId = firstTopBefore;
        m_depthTable = tableBefore;
        return false;
    }
    if (more && stopRequested()) {
        m_result.stopped = true;
        m_result.error = QStringLiteral("The import was stopped; %1 items were imported.").arg(m_result.items);
        return false;
    }
    return more;
}

ImportResult Importer::run()
{
    if (!m_dm.Connection.isOpen()) {
        m_result.error = QStringLiteral("No database is open. Nothing was imported.");
        return m_result;
    }
    m_dm.NotesTable.open();
    const KeepRow items(m_dm.ItemsTable), notes(m_dm.NotesTable);
    try {
        while (batch()) {
        }
    } catch (const Error &e) {
        // The write lock was not had (another program writing) or the like.
        m_result.error = e.message();
    }
    return m_result;
}

} // namespace

ImportResult importNodes(TDM &dm, Reader &reader, int topOwner, const Progress &progress)
{
    return Importer(dm, reader, topOwner, progress).run();
}

} // namespace kp::notes::outline
