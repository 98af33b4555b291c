/*
 * Carries out list and indent commands on a QTextDocument. Each public function opens an EditBlock
 * first, then collects the touched paragraphs with selectedBlocks() and changes them. toggleList()
 * only chooses between the two helpers that applyList() and removeList() use directly, so the
 * three agree on what joining and leaving a list means.
 */
#include "notes/paragraphs.h"

#include "notes/editblock.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace kp::paragraphs {

namespace {

std::vector<QTextBlock> selectedBlocks(const QTextCursor &cursor)
{
    std::vector<QTextBlock> blocks;
    const QTextDocument *doc = cursor.document();
    // The block holding the selection's end is included, even when the selection stops at its very
    // start.
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        blocks.push_back(b);
        if (b == last)
            break;
    }
    return blocks;
}

bool isItemOf(const QTextBlock &block, QTextListFormat::Style style)
{
    const QTextList *list = block.textList();
    return list && list->format().style() == style;
}

void removeFromLists(const std::vector<QTextBlock> &blocks)
{
    for (const QTextBlock &b : blocks) {
        if (QTextList *list = b.textList())
            list->remove(b);
        // The format is read after the removal: an earlier copy would still name the list and put
        // the block back. QTextList::remove() also adds the list's indent to the block, so the
        // reset to 0 has to follow it.
        QTextCursor at(b);
        QTextBlockFormat f = at.blockFormat();
        f.setIndent(0);
        at.setBlockFormat(f);
    }
}

void makeItems(QTextCursor cursor, const std::vector<QTextBlock> &blocks, QTextListFormat::Style style)
{
    const bool allItems = std::all_of(blocks.begin(), blocks.end(), [](const QTextBlock &b) { return b.textList(); });
    if (allItems) {
        for (const QTextBlock &b : blocks) {
            QTextList *list = b.textList();
            if (list->format().style() != style) {
                QTextListFormat f = list->format();
                f.setStyle(style);
                // This changes the list itself, so its items outside the selection change too.
                // Later blocks of the same list then already match and are skipped.
                list->setFormat(f);
            }
        }
        return;
    }
    const auto joined = std::find_if(blocks.begin(), blocks.end(), [style](const QTextBlock &b) { return isItemOf(b, style); });
    if (joined == blocks.end()) {
        cursor.createList(style);
        return;
    }
    QTextList *list = joined->textList();
    // Items of other lists move over as well. With a plain, a bulleted and a numbered paragraph
    // and bullets asked for, the first and third join the second's list.
    for (const QTextBlock &b : blocks)
        if (b.textList() != list)
            list->add(b);
}

} // namespace

void toggleList(const QTextCursor &cursor, QTextListFormat::Style style)
{
    const EditBlock edit(cursor);
    const std::vector<QTextBlock> blocks = selectedBlocks(cursor);
    // A mixed selection therefore becomes a list on the first call and leaves it on the second.
    if (std::all_of(blocks.begin(), blocks.end(), [style](const QTextBlock &b) { return isItemOf(b, style); }))
        removeFromLists(blocks);
    else
        makeItems(cursor, blocks, style);
}

void applyList(const QTextCursor &cursor, QTextListFormat::Style style)
{
    const EditBlock edit(cursor);
    makeItems(cursor, selectedBlocks(cursor), style);
}

void removeList(const QTextCursor &cursor)
{
    const EditBlock edit(cursor);
    removeFromLists(selectedBlocks(cursor));
}

bool changeIndent(const QTextCursor &cursor, int delta)
{
    const EditBlock edit(cursor);
    bool moved = false;
    for (const QTextBlock &b : selectedBlocks(cursor)) {
        // With a delta of 24, 190 stops at 200 and 230 stays 230; with -24, 10 becomes 0.
        const qreal now = b.blockFormat().leftMargin();
        // A paragraph already beyond the limit is not pulled back by Increase.
        const qreal indent = delta > 0 ? std::max(now, std::min<qreal>(now + delta, MaxIndent))
                                       : std::max<qreal>(0, now + delta);
        if (indent == now)
            continue;
        // The format holds only the margin, so merging it leaves alignment, list membership and
        // the rest alone.
        QTextBlockFormat change;
        change.setLeftMargin(indent);
        QTextCursor(b).mergeBlockFormat(change);
        moved = true;
    }
    return moved;
}

} // namespace kp::paragraphs
