/*
 * Prints one contact on a single A4 page. RowScope holds the table to its current row, readContact
 * copies a row into a plain Contact, and paint draws that copy without touching the database;
 * writePdf runs paint on a PDF file. The rows() table drives the reading, the labels and the
 * drawing alike, so its columns must exist in the contacts table. Its entries must also stay in
 * top-to-bottom order, because paint carries the height added by a wrapped value on to the entries
 * that come after it.
 */
#include "contacts/report.h"

#include "contacts/birthdays.h"
#include "contacts/photo.h"
#include "core/outputfile.h"
#include "storage/table.h"
#include "storage/transaction.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace kp::contacts::report {

// The tops count from the start of the detail band, not of the page. Rules have neither name nor
// text, and headings have no column. Labels that read the same, such as the two "City:", are told
// apart by name. The table is built on the first call and lives until the program ends, so the
// reference stays valid.
const QVector<Row> &rows()
{
    static const QVector<Row> table = {
        {0.0, RowKind::Heading, "GeneralLabel", "General", nullptr},
        {5.3, RowKind::Rule, nullptr, nullptr, nullptr},
        {7.9, RowKind::Field, "FirstNameLabel", "First Name:", "FirstName"},
        {11.9, RowKind::Field, "MiddleNameLabel", "Middle Name:", "MiddleName"},
        {15.9, RowKind::Field, "LastNameLabel", "Last Name:", "LastName"},
        {19.8, RowKind::Field, "NicknameLabel", "Nickname:", "Nickname"},
        {26.5, RowKind::Heading, "PersonalLabel", "Personal", nullptr},
        {31.8, RowKind::Rule, nullptr, nullptr, nullptr},
        {34.4, RowKind::Field, "BirthdayLabel", "Birthday:", "Birthday"},
        {38.1, RowKind::Field, "PersonalAddressLabel", "Address:", "PersonalAddress"},
        {42.3, RowKind::Field, "PersonalCityLabel", "City:", "PersonalCity"},
        {46.3, RowKind::Field, "PersonalStateLabel", "State:", "PersonalState"},
        {50.3, RowKind::Field, "PersonalCountryLabel", "Country:", "PersonalCountry"},
        {54.2, RowKind::Field, "PersonalZIPLabel", "ZIP:", "PersonalZIP"},
        {58.2, RowKind::Field, "PersonalPhoneLabel", "Phone:", "PersonalPhone"},
        {62.2, RowKind::Field, "PersonalMobileLabel", "Mobile:", "PersonalMobile"},
        {66.1, RowKind::Field, "PersonalICQLabel", "ICQ:", "PersonalICQ"},
        {70.1, RowKind::Field, "PersonalEmailLabel", "E-mail:", "PersonalEmail"},
        {74.1, RowKind::Field, "PersonalWebLabel", "Web:", "PersonalWeb"},
        {80.7, RowKind::Heading, "BusinessLabel", "Business", nullptr},
        {86.0, RowKind::Rule, nullptr, nullptr, nullptr},
        {88.6, RowKind::Field, "CompanyLabel", "Company", "Company"},
        {92.6, RowKind::Field, "DepartmentLabel", "Department:", "Department"},
        {96.6, RowKind::Field, "PositionLabel", "Position:", "Position"},
        {100.5, RowKind::Field, "BusinessAddressLabel", "Address:", "BusinessAddress"},
        {104.5, RowKind::Field, "BusinessCityLabel", "City:", "BusinessCity"},
        {108.5, RowKind::Field, "BusinessStateLabel", "State:", "BusinessState"},
        {112.4, RowKind::Field, "BusinessZIPLabel", "ZIP:", "BusinessZIP"},
        {116.4, RowKind::Field, "BusinessCountryLabel", "Country:", "BusinessCountry"},
        {120.4, RowKind::Field, "BusinessPhoneLabel", "Phone:", "BusinessPhone"},
        {124.4, RowKind::Field, "BusinessMobileLabel", "Mobile:", "BusinessMobile"},
        {128.3, RowKind::Field, "BusinessFaxLabel", "Fax:", "BusinessFax"},
        {132.3, RowKind::Field, "BusinessEmailLabel", "E-mail:", "BusinessEmail"},
        {136.3, RowKind::Field, "BusinessWebLabel", "Web:", "BusinessWeb"},
    };
    return table;
}

Texts::Texts()
{
    // Rules have a null name and are passed over. A name that was not inserted here or by setText
    // gives an empty text.
    for (const Row &row : rows())
        if (row.name)
            m_texts.insert(QLatin1String(row.name), QString::fromLatin1(row.text));
}

namespace {

const QString birthdayColumn = QStringLiteral("Birthday");

// Stored line breaks of either platform print as line breaks.
QString printable(QString text)
{
    // The pair goes first: if lone CRs were replaced before it, CR LF would turn into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QFont reportFont(double pointSize, bool bold)
{
    QFont font;
    // The designed face, or the first sans face installed where it is missing.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    // Without ligatures, text copied or searched in the PDF reads as it was stored.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Millimetres to the painter's device units.
struct Scale {
    // Device units per millimetre, kept for each axis because a device's two resolutions can
    // differ.
    double x;
    double y;
    QPointF point(double leftMm, double topMm) const { return {leftMm * x, topMm * y}; }
    QRectF rect(double leftMm, double topMm, double widthMm, double heightMm) const
    {
        return {leftMm * x, topMm * y, widthMm * x, heightMm * y};
    }
};

} // namespace

// Reads the row on which the table stands and does not move it. Each field row gets an entry in
// values, an empty one where the birthday is not to be printed.
Contact readContact(const engine::Table &contacts, const QString &title, const QLocale &locale)
{
    Contact c;
    c.title = title;
    for (const Row &row : rows()) {
        if (row.kind != RowKind::Field)
            continue;
        const QString column = QLatin1String(row.column);
        if (column == birthdayColumn) {
            // The flag being off or the date being null is enough to leave the birthday blank; a
            // date that birthdayDate finds invalid prints blank as well.
            const bool on = contacts.boolean(QStringLiteral("BirthdayFlag")) && !contacts.isNull(column);
            const QDate date = on ? birthdayDate(contacts.dateTime(column)) : QDate();
            c.values.insert(column, date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString());
        } else {
            c.values.insert(column, contacts.text(column));
        }
    }
    const int type = static_cast<int>(contacts.integer(QStringLiteral("PhotoType")));
    // The photo bytes are fetched only when the type code says that there is a photo. When they do
    // not decode, the image stays null and paint draws an empty frame.
    if (type != static_cast<int>(PhotoFormat::None)) {
        const DecodedPhoto decoded = decodePhoto(contacts.blob(QStringLiteral("Photo")), type);
        c.photo = decoded.image;
        c.photoError = decoded.error;
    }
    return c;
}

QSizeF photoBoxMm(QSize picture)
{
    // A 400 by 250 picture gets a box of 200 by 125 pixels, which is 52.9 by 33.05 mm.
    const QSize box = reportPhotoSize(picture);
    return {box.width() * photoMmPerPixelX, box.height() * photoMmPerPixelY};
}

void setUpPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter));
}

void paint(QPainter &painter, const Contact &contact, const Texts &texts)
{
    const QPaintDevice *device = painter.device();
    // At 254 dpi this gives 10 units per millimetre.
    const Scale mm{device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4};
    // 210 by 297 mm less 10 on each side leaves 190 by 277. The size is fixed here and not asked
    // of the device, so the layout does not depend on the paper the device reports.
    const QSizeF pageMm = QSizeF(QPageSize(QPageSize::A4).size(QPageSize::Millimeter))
                              .shrunkBy(QMarginsF(marginMm, marginMm, marginMm, marginMm));

    // Paired with the restore at the end, so the caller gets back its pen, font and clip.
    painter.save();
    // Long values can push rows past the bottom margin; the clip cuts them off there, as no second
    // page is begun.
    painter.setClipRect(mm.rect(0, 0, pageMm.width(), pageMm.height()));
    QPen thin(Qt::black);
    thin.setWidthF(0.25 * mm.x);
    painter.setPen(thin);
    painter.setBrush(Qt::NoBrush);

    // Title band.
    painter.setFont(reportFont(titlePointSize, true));
    // A long title wraps inside its band, and what does not fit into the 13.2 mm is cut off;
    // unlike a wrapped value, it does not move the rows below.
    painter.drawText(mm.rect(0, 0, pageMm.width(), titleBandMm), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     contact.title);

    // Photo box, framed, the picture stretched into it.
    const double bandTop = titleBandMm;
    // A null image has the size 0 by 0, for which the whole box is used, so the frame prints
    // without a photo too.
    const QSizeF box = photoBoxMm(contact.photo.size());
    const QRectF photoRect = mm.rect(photoLeftMm, bandTop + photoTopMm, box.width(), box.height());
    if (!contact.photo.isNull())
        painter.drawImage(photoRect, contact.photo);
    // Drawn after the picture, which would otherwise cover the inner half of the line.
    painter.drawRect(photoRect);
    // Counted from the top of the detail band, as the rows are: 5.3 + 66.1 = 71.4 for the whole
    // box.
    const double photoBottomMm = photoTopMm + box.height();

    // Detail band: rows at their places, moved down by what wrapped values above them added.
    double pushedMm = 0;
    const QFont headingFont = reportFont(headingPointSize, true);
    const QFont textFont = reportFont(textPointSize, false);
    // Measured for the device being painted on, since a font's metrics depend on the resolution.
    const QFontMetricsF textMetrics(textFont, device);
    const double lineMm = textMetrics.height() / mm.y;
    for (const Row &row : rows()) {
        const double top = bandTop + row.topMm + pushedMm;
        switch (row.kind) {
        case RowKind::Heading:
            painter.setFont(headingFont);
            // Drawing at a point puts the baseline there; adding the ascent makes top the upper
            // edge of the text. Field labels do the same, which lines them up with values drawn
            // into a rectangle.
            painter.drawText(mm.point(0, top) + QPointF(0, QFontMetricsF(headingFont, device).ascent()),
                             texts.text(QLatin1String(row.name)));
            break;
        case RowKind::Rule:
            painter.drawLine(mm.point(0, top), mm.point(ruleLengthMm, top));
            break;
        case RowKind::Field: {
            painter.setFont(textFont);
            painter.drawText(mm.point(0, top) + QPointF(0, textMetrics.ascent()), texts.text(QLatin1String(row.name)));
            const QString value = printable(contact.values.value(QLatin1String(row.column)));
            if (value.isEmpty())
                break;
            // Beside the photo box a value stops short of it; below it, at the page's edge.
            const bool besidePhoto = top - bandTop < photoBottomMm;
            // The test uses the row's place after pushing, so a row moved below the photo gets the
            // full width. With the whole box, the row at 70.1 ends at 70.4, 1 mm before the frame;
            // pushed down by 4 mm, it starts at 74.1 and may run to 190.
            const double rightMm = besidePhoto ? photoLeftMm - 1.0 : pageMm.width();
            const QRectF area = mm.rect(valueLeftMm, top, rightMm - valueLeftMm, pageMm.height() - top);
            const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            QRectF used;
            painter.drawText(area, flags, value, &used);
            // The height used, turned into millimetres and divided by the line height, gives the
            // line count; rounding absorbs small differences. With lines of 3.8 mm, a used height
            // of 11.4 is 3 lines and pushes the later rows down by 7.6. The minimum of 1 keeps
            // rows from moving up.
            const int lines = std::max(1, static_cast<int>(std::lround(used.height() / mm.y / lineMm)));
            pushedMm += (lines - 1) * lineMm;
            break;
        }
        }
    }
    painter.restore();
}

bool writePdf(const QString &path, const Contact &contact, const Texts &texts, QString *error)
{
    // Never over one of our files, and through a temporary file: a failure leaves the old one.
    return outputfile::write(
        path,
        [&](QIODevice &device, QString &) {
            QPdfWriter writer(&device);
            writer.setTitle(contact.title);
            writer.setCreator(QStringLiteral("Korvel Pad"));
            // Set before the painter begins, so the first page already has this size and these
            // margins.
            setUpPage(writer);
            // Declared after the writer, so it is destroyed first on an early return. On the
            // normal path it is ended by hand, because the result of end() is what the callback
            // returns.
            QPainter painter;
            if (!painter.begin(&writer))
                return false;
            paint(painter, contact, texts);
            return painter.end();
        },
        error);
}

// Keeps a reference to the table, which must outlive the scope.
RowScope::RowScope(engine::Table &contacts) : m_table(contacts)
{
    if (!m_table.isOpen() || m_table.eof())
        return;
    if (m_table.isEditing()) {
        // What the card holds pending is what prints; it is stored as any other change is.
        engine::Transaction transaction(m_table.connection());
        // Stored before the filter is touched: if this throws, the table's filter is unchanged,
        // and the destructor of the unfinished scope does not run.
        m_table.post();
        transaction.commit();
    }
    m_filter = m_table.filter();
    m_filtered = m_table.isFiltered();
    // Read while the table still stands on the row, before the filter changes.
    m_id = m_table.integer(QStringLiteral("ID"));
    m_table.setFiltered(false);
    // A row with ID 42 gives "ID=42"; this takes the place of the former filter and is not
    // combined with it.
    m_table.setFilter(QStringLiteral("ID=") + QString::number(m_id));
    m_table.setFiltered(true);
    // Set last, so hasRow() is true only once the table is limited to the row.
    m_active = true;
}

RowScope::~RowScope()
{
    if (!m_active)
        return;
    try {
        if (m_table.isEditing())
            m_table.cancel(); // the report changes nothing
        // The former text goes in while filtering is off, and then the former state returns. The
        // row is looked up last, among the rows that the restored filter lets through.
        m_table.setFiltered(false);
        m_table.setFilter(m_filter);
        m_table.setFiltered(m_filtered);
        m_table.locate(m_id);
    } catch (...) {
        // A destructor must not throw; the table stays open on a row either way.
    }
}

} // namespace kp::contacts::report
