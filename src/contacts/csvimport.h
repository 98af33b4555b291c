#pragma once
// Importing contacts from a separated-value file: the contact fields a file's columns can fill,
// pairing columns with them (by hand or by equal names), and the import itself, which adds one
// contact item per record. The dialog and korvelpad-cli both run it.
#include "contacts/csvreader.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kp {
class TreeWorkspace;
struct TreeNode;
}

namespace kp::contacts::csv {

enum class Kind { String, Integer, Date };

// A contact field a column can fill.
struct Target {
    QString name;   // shown to the user, and the header name "Auto" looks for
    QString column; // of the Contacts table
    Kind kind = Kind::String;
};

// The 32 fields, in the order the dialog lists them.
const std::vector<Target> &targets();
// The target of that shown name or column name (shown names first); -1 when none.
int targetIndex(const QString &name);

// A source column (its position in the header) paired with a target (its position in targets()).
struct Pair {
    int source = -1;
    int target = -1;
    bool operator==(const Pair &) const = default;
};

// What the pair list shows: the source's name, " -> " and the target's shown name.
QString pairLabel(const QString &sourceName, int target);

// The pairs "Auto" adds to pairs: for each source in header order and each target in list
// order, a source named exactly (case-sensitive) as the target, unless a pair has that source
// already.
std::vector<Pair> autoPairs(const QStringList &sources, const std::vector<Pair> &pairs);

// A date as addresses books write it, read as an OLE date: ISO form (date, or date and time),
// or the locale's short or long date, with or without its time, a two-digit year also given
// in four digits. None when it is no date.
std::optional<double> readDate(const QString &text, const QLocale &locale);

// A file chosen for import: its text and its header.
struct File {
    QString path;
    QString text;
    Header header;
};

// Reads the file (through the safe reader with its size limit). A separator given replaces
// the one the header suggests, and cuts the header too. Throws kp::Error, naming the file,
// when it cannot be read.
File readFile(const QString &path, QChar separator = {});

struct Options {
    TreeNode *at = nullptr;         // the selected node (none: the root); see importContacts
    bool selectImported = true;     // the window selects the last contact made
    QLocale locale;                 // the dates' regional forms
};

struct Result {
    int imported = 0; // contacts stored
    QString error;    // why the run stopped; empty when it went through
    bool ok() const { return error.isEmpty(); }
};

// One contact per record after the header, each field set as its pairs say. The contacts go
// under options.at when it is a folder (the root and the bin count as ones), else beside it,
// last among their siblings, in file order; the parent is expanded. Title: the first and last
// names as the contact card would show them, "Imported" when both are empty.
// Written in transactions of many contacts, each contact whole or not at all. A value that is
// no date (or number) where one is paired, or a write that fails, stops the run with the
// message; the contacts stored before stay and are shown. The tree shows a contact once its
// transaction has committed.
Result importContacts(TreeWorkspace &workspace, const File &file, const std::vector<Pair> &pairs,
                      const Options &options);

// The header's pairs from a text "Source=Target;Source=Target" (a target by its shown or column
// name, a source by its header name, the first one not yet paired), or by "auto". Throws
// kp::Error naming what is not found.
std::vector<Pair> parseMap(const QString &map, const QStringList &sources);

} // namespace kp::contacts::csv
