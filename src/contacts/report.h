#pragma once
// The one-page contact report: its layout in millimetres, what it prints of a Contacts row, and
// the one drawing that preview, print and PDF share. QtGui only, so the command-line tool can
// write the same page.
#include <QHash>
#include <QImage>
#include <QString>
#include <QVector>

class QLocale;
class QPagedPaintDevice;
class QPainter;

namespace kp::engine { class Table; }

namespace kp::contacts::report {

// Page: A4 portrait, 10 mm margins; the bands stand one under the other from the top margin.
inline constexpr double marginMm = 10.0;
inline constexpr double titleBandMm = 13.2;
inline constexpr double detailBandMm = 144.2;
inline constexpr double valueLeftMm = 23.8;
inline constexpr double ruleLengthMm = 66.1;
inline constexpr double photoLeftMm = 71.4;
inline constexpr double photoTopMm = 5.3;
// Design pixels to millimetres: the whole box is 200 by 250 pixels, 52.9 by 66.1 mm.
inline constexpr double photoMmPerPixelX = 52.9 / 200.0;
inline constexpr double photoMmPerPixelY = 66.1 / 250.0;
inline constexpr double titlePointSize = 15.0;
inline constexpr double headingPointSize = 11.0;
inline constexpr double textPointSize = 9.0;

enum class RowKind { Heading, Rule, Field };

// One line of the detail band. `name` keys the text in ReportTexts (and the language files);
// `column` is the Contacts column a field prints ("Birthday" prints the formatted date).
struct Row {
    double topMm;
    RowKind kind;
    const char *name;
    const char *text;
    const char *column;
};
const QVector<Row> &rows();

// The headings and labels, English as designed; a language file may replace any by name.
class Texts {
public:
    Texts();
    QString text(const QString &name) const { return m_texts.value(name); }
    void setText(const QString &name, const QString &text) { m_texts.insert(name, text); }

private:
    QHash<QString, QString> m_texts;
};

// What one contact prints.
struct Contact {
    QString title;
    QHash<QString, QString> values; // by column; Birthday already formatted, empty when off
    QImage photo;                   // null without a photo or when it did not decode
    QString photoError;             // why a stored photo is not printed; empty otherwise
};

// The current row of the Contacts table: the printed columns as stored, the birthday in the
// locale's short date format when its flag is on, the photo decoded by its type.
Contact readContact(const engine::Table &contacts, const QString &title, const QLocale &locale);

// The photo box in millimetres for a picture of that natural size (none: the whole box).
QSizeF photoBoxMm(QSize picture);

// A4 portrait with the report's margins.
void setUpPage(QPagedPaintDevice &device);

// Draws the page with the painter's origin at the top-left corner inside the margins and its
// device's resolution for millimetres. Values wrap at the right edge of the page, or before the
// photo box beside it; a value that takes more than one line moves the rows under it down by
// the lines it adds, so nothing prints over anything else. Nothing is drawn below the page.
void paint(QPainter &painter, const Contact &contact, const Texts &texts);

// Writes the page as a one-page PDF file; false with the reason when the file cannot be
// written.
bool writePdf(const QString &path, const Contact &contact, const Texts &texts, QString *error);

// The steps around printing on the Contacts table: remembers its filter, filtering state and
// current row, stores a pending edit of the row first (one transaction), limits the table to
// that row; going away puts filter, filtering and row back as they were.
class RowScope {
public:
    explicit RowScope(engine::Table &contacts);
    ~RowScope();
    RowScope(const RowScope &) = delete;
    RowScope &operator=(const RowScope &) = delete;
    // False when the table was closed or stood on no row: there is nothing to print.
    bool hasRow() const { return m_active; }

private:
    engine::Table &m_table;
    QString m_filter;
    bool m_filtered = false;
    qint64 m_id = 0;
    bool m_active = false;
};

} // namespace kp::contacts::report
