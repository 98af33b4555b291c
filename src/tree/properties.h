#pragma once
// What the properties dialog does with an item's Items row, free of widgets: what it shows,
// what OK writes (title and comment, then the password) and the attachment commands. The
// window only forwards its events here; tests drive this directly.
#include "tree/itemrecord.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kp {

class InterfaceTexts;
class TreeWorkspace;
namespace engine { class Table; }

// What the dialog shows when it opens.
struct PropertiesView {
    QString title;
    QString comment;
    QString creationDate; // the label's whole text
    QString password;     // for both boxes: empty, or the placeholder (never the stored value)
    QString fileName;     // the attachment's name, empty without one
};

class ItemProperties {
public:
    // The record must stay alive while this object does (records never move, see TItemList).
    ItemProperties(TreeWorkspace &workspace, TItemRecord &record, const InterfaceTexts &texts);

    // Reads the item's row; none when it is the root, the bin, or its row is missing. Clears
    // the password-changed flag.
    std::optional<PropertiesView> load();

    // The user edited either password box; only then does OK look at them.
    void passwordEdited() { m_passwordChanged = true; }
    bool passwordChanged() const { return m_passwordChanged; }

    // OK. Writes title and comment and, when a box was edited, the password, in one write:
    // boxes that differ give a warning (the title is saved nevertheless); the placeholder or
    // the current password leave it; anything else stores its verifier (empty removes it) and
    // updates HasPassword and the unlocked list. A failed write is reported and changes
    // nothing, in the file or in the record. False when the dialog must stay open (mismatch,
    // or a write failed).
    bool accept(const QString &title, const QString &comment, const QString &password,
                const QString &confirm);

    // The attachment commands write the row at once. False when nothing changed: cancelled,
    // or a file that could not be read or written (reported in the error box).
    bool addAttachment();
    bool deleteAttachment();
    bool saveAttachment();
    QString fileName() const { return m_record.FileName; }

    // Shown in both boxes for an existing password. Made of noncharacters that typedText()
    // removes, so it can never become a password.
    static QString placeholder();
    // A box's text as a password: the placeholder itself stays; remains of it left by typing
    // into a box that held it are dropped.
    static QString typedText(const QString &box);
    // "Date of creation: " + short date + " " + time, in the user's locale; the label
    // only when the row has no date.
    static QString creationDateText(const QVariant &oleDate, const InterfaceTexts &texts);

    static const QString fileFilter;

private:
    engine::Table &itemRow(); // the Items table on this item's row; throws when it is gone
    void reportError(const QString &text) const;
    // Edits the item's row, applies the change and posts it; on an error, reports it, leaves
    // nothing pending and returns false.
    bool writeItemRow(const std::function<void(engine::Table &)> &change);

    TreeWorkspace &m_workspace;
    TItemRecord &m_record;
    const InterfaceTexts &m_texts;
    QString m_loadedComment;
    bool m_passwordChanged = false;
};

} // namespace kp
