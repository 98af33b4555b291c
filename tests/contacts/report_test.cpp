// The contact report's page read back from the painter's calls: where each heading, label, value,
// rule and the photo box land in millimetres; and the Contacts table as it was afterwards.
#include "contacts/report.h"
#include "contacts/ui/reportform.h"
#include "contactfixture.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinterInfo>
#include <QTextItem>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kp;
using namespace kp::contacts;
using namespace kp::test;

namespace {

constexpr int Dpi = 600;
// At 600 dots per inch one millimetre is about 23.6 device pixels.
constexpr double PxPerMm = Dpi / 25.4;

struct DrawnText {
    QString text;
    double leftMm;
    double topMm; // the top of the line: baseline less the font's ascent
    double pointSize;
    bool bold;
};

// Keeps what the painter asked for, in millimetres from the painter's origin.
class RecordingEngine : public QPaintEngine {
public:
    // With all features claimed, QPainter passes shapes on in their own coordinates instead of
    // transforming or emulating them first. The engine therefore has to apply the transform itself
    // in every drawing method.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The transform is valid in the state only when its dirty flag is set. It is kept for the
        // calls that follow, which do not bring it along.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { images.append(mm(r)); }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        images.append(mm(r));
    }
    void drawRects(const QRectF *rects, int count) override
    {
        // The parameter hides the member of the same name, hence this-> when appending.
        for (int i = 0; i < count; ++i)
            this->rects.append(mm(rects[i]));
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            this->rects.append(mm(QRectF(rects[i])));
    }
    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF l = m_transform.map(lines[i]);
            this->lines.append(QLineF(l.p1() / PxPerMm, l.p2() / PxPerMm));
        }
    }
    void drawLines(const QLine *lines, int count) override
    {
        // The one-element array lives until the end of the full expression, so the pointer stays
        // valid for the whole call.
        for (int i = 0; i < count; ++i)
            drawLines(std::array<QLineF, 1>{QLineF(lines[i])}.data(), 1);
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QPointF at = m_transform.map(p);
        // Qt gives the baseline of the text. The ascent is measured for this paint device, so it
        // is in the same 600 dpi pixels as the mapped point and can be subtracted from it
        // directly.
        const double ascent = QFontMetricsF(item.font(), paintDevice()).ascent();
        texts.append({item.text(), at.x() / PxPerMm, (at.y() - ascent) / PxPerMm, item.font().pointSizeF(),
                      item.font().bold()});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnText> texts;
    QList<QRectF> rects;
    QList<QRectF> images;
    QList<QLineF> lines;

private:
    QRectF mm(const QRectF &r) const
    {
        const QRectF m = m_transform.mapRect(r);
        return {m.x() / PxPerMm, m.y() / PxPerMm, m.width() / PxPerMm, m.height() / PxPerMm};
    }
    QTransform m_transform;
};

// The page inside its margins, 190 by 277 mm.
class RecordingDevice : public QPaintDevice {
public:
    // QPaintDevice declares paintEngine() const but wants a pointer that is not, so the engine is
    // a mutable member.
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    // The pixel sizes, the millimetre sizes and the resolution have to agree, since a layout may
    // derive its scale from any of them. The width, for example, is 190 * 600 / 25.4, cut to 4488
    // pixels.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return int(190 * PxPerMm);
        case PdmHeight: return int(277 * PxPerMm);
        case PdmWidthMM: return 190;
        case PdmHeightMM: return 277;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return Dpi;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same scale, so it stands for a pixel ratio of 1. The
        // default 0 below would give a ratio of 0.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

// The painter is ended before the recording is read. The reference returned belongs to the device,
// which has to outlive it.
RecordingEngine &draw(RecordingDevice &device, const report::Contact &contact,
                      const report::Texts &texts = report::Texts())
{
    QPainter painter(&device);
    report::paint(painter, contact, texts);
    painter.end();
    return device.engine;
}

// Every column the page prints, each with a value of its own.
report::Contact everyValue()
{
    report::Contact c;
    c.title = QStringLiteral("Lee Ann");
    // Each value is "v" and its column name, such as "vPersonalCity", so a text found on the page
    // tells which column it came from.
    for (const char *column :
         {"FirstName", "MiddleName", "LastName", "Nickname", "Birthday", "PersonalAddress", "PersonalCity",
          "PersonalState", "PersonalCountry", "PersonalZIP", "PersonalPhone", "PersonalMobile", "PersonalICQ",
          "PersonalEmail", "PersonalWeb", "Company", "Department", "Position", "BusinessAddress", "BusinessCity",
          "BusinessState", "BusinessZIP", "BusinessCountry", "BusinessPhone", "BusinessMobile", "BusinessFax",
          "BusinessEmail", "BusinessWeb"})
        c.values.insert(QLatin1String(column), QStringLiteral("v") + QLatin1String(column));
    return c;
}

// The countdown runs only on a match, since && skips it for other texts: nth 1 gives the second
// "City:". The pointer goes into the list and is null if there are too few matches.
const DrawnText *find(const QList<DrawnText> &texts, const QString &text, int nth = 0)
{
    for (const DrawnText &t : texts)
        if (t.text == text && nth-- == 0)
            return &t;
    return nullptr;
}

// About 1.2 device pixels at 600 dpi, which allows for rounding to whole pixels but not for a
// shifted row.
constexpr double Near = 0.05; // mm
constexpr double Band = 13.2; // the detail band starts under the title band

TEST(ContactReport, LabelsAndValuesStandWhereTheLayoutPutsThem)
{
    RecordingDevice device;
    const RecordingEngine &drawn = draw(device, everyValue());

    // The heights count from the top of the detail band, so the second "Address:" is expected at
    // 13.2 + 100.5 = 113.7 mm on the page. Personal and business rows share label texts, and nth
    // tells them apart by painting order, personal first.
    struct Field {
        const char *label;
        int nth; // which of the equal labels
        const char *column;
        double topMm;
    };
    const Field fields[] = {
        {"First Name:", 0, "FirstName", 7.9}, {"Middle Name:", 0, "MiddleName", 11.9},
        {"Last Name:", 0, "LastName", 15.9}, {"Nickname:", 0, "Nickname", 19.8},
        {"Birthday:", 0, "Birthday", 34.4}, {"Address:", 0, "PersonalAddress", 38.1},
        {"City:", 0, "PersonalCity", 42.3}, {"State:", 0, "PersonalState", 46.3},
        {"Country:", 0, "PersonalCountry", 50.3}, {"ZIP:", 0, "PersonalZIP", 54.2},
        {"Phone:", 0, "PersonalPhone", 58.2}, {"Mobile:", 0, "PersonalMobile", 62.2},
        {"ICQ:", 0, "PersonalICQ", 66.1}, {"E-mail:", 0, "PersonalEmail", 70.1},
        {"Web:", 0, "PersonalWeb", 74.1}, {"Company", 0, "Company", 88.6},
        {"Department:", 0, "Department", 92.6}, {"Position:", 0, "Position", 96.6},
        {"Address:", 1, "BusinessAddress", 100.5}, {"City:", 1, "BusinessCity", 104.5},
        {"State:", 1, "BusinessState", 108.5}, {"ZIP:", 1, "BusinessZIP", 112.4},
        {"Country:", 1, "BusinessCountry", 116.4}, {"Phone:", 1, "BusinessPhone", 120.4},
        {"Mobile:", 1, "BusinessMobile", 124.4}, {"Fax:", 0, "BusinessFax", 128.3},
        {"E-mail:", 1, "BusinessEmail", 132.3}, {"Web:", 1, "BusinessWeb", 136.3},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.column);
        const DrawnText *label = find(drawn.texts, QLatin1String(f.label), f.nth);
        const DrawnText *value = find(drawn.texts, QStringLiteral("v") + QLatin1String(f.column));
        // Stops here if either text is missing, because the lines below read through both
        // pointers.
        ASSERT_TRUE(label && value);
        EXPECT_NEAR(label->leftMm, 0.0, Near);
        EXPECT_NEAR(label->topMm, Band + f.topMm, Near);
        EXPECT_NEAR(value->leftMm, 23.8, Near);
        EXPECT_NEAR(value->topMm, Band + f.topMm, Near);
        EXPECT_DOUBLE_EQ(label->pointSize, 9.0);
        EXPECT_DOUBLE_EQ(value->pointSize, 9.0);
        EXPECT_FALSE(label->bold || value->bold);
    }
    // Index 2 would be a third "Address:", so this shows that the label is printed no more than
    // twice.
    EXPECT_EQ(find(drawn.texts, QStringLiteral("Address:"), 2), nullptr);

    const struct {
        const char *text;
        double topMm;
    } headings[] = {{"General", 0.0}, {"Personal", 26.5}, {"Business", 80.7}};
    for (const auto &h : headings) {
        const DrawnText *heading = find(drawn.texts, QLatin1String(h.text));
        ASSERT_TRUE(heading) << h.text;
        EXPECT_NEAR(heading->leftMm, 0.0, Near);
        EXPECT_NEAR(heading->topMm, Band + h.topMm, Near) << h.text;
        EXPECT_DOUBLE_EQ(heading->pointSize, 11.0);
        EXPECT_TRUE(heading->bold);
    }

    const DrawnText *title = find(drawn.texts, QStringLiteral("Lee Ann"));
    ASSERT_TRUE(title);
    // The title stands in the band above the detail, so its position is measured from the page
    // itself, without Band.
    EXPECT_NEAR(title->leftMm, 0.0, Near);
    EXPECT_NEAR(title->topMm, 0.0, Near);
    EXPECT_DOUBLE_EQ(title->pointSize, 15.0);
    EXPECT_TRUE(title->bold);

    ASSERT_EQ(drawn.lines.size(), 3);
    // Each rule lies 5.3 mm below the top of its heading: 26.5 + 5.3 = 31.8 for Personal and 80.7
    // + 5.3 = 86.0 for Business.
    const double ruleTops[] = {5.3, 31.8, 86.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(drawn.lines[i].x1(), 0.0, Near);
        EXPECT_NEAR(drawn.lines[i].length(), 66.1, Near);
        EXPECT_NEAR(drawn.lines[i].y1(), Band + ruleTops[i], Near);
        EXPECT_NEAR(drawn.lines[i].y2(), Band + ruleTops[i], Near);
    }
}

TEST(ContactReport, TheFramedPhotoBoxTakesTheSizeOfItsPicture)
{
    struct Case {
        QSize picture;
        double widthMm;
        double heightMm;
    };
    // Design pixels 200 by 250 are 52.9 by 66.1 mm.
    const Case cases[] = {
        {QSize(), 52.9, 66.1},                     // none: the whole box, empty
        {QSize(400, 250), 52.9, 125 * 66.1 / 250}, // 200 by 125
        {QSize(100, 500), 50 * 52.9 / 200, 66.1},  // 50 by 250
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture.width());
        report::Contact contact = everyValue();
        // A default QSize is invalid, which leaves the photo null and stands for a contact without
        // one.
        if (c.picture.isValid()) {
            contact.photo = QImage(c.picture, QImage::Format_RGB32);
            contact.photo.fill(Qt::red);
        }
        RecordingDevice device;
        const RecordingEngine &drawn = draw(device, contact);
        // One frame is drawn with or without a photo. Its top left corner stays where it is and
        // only the size changes: 100 by 500 is halved to 50 by 250 design pixels, which is 13.2 by
        // 66.1 mm.
        ASSERT_EQ(drawn.rects.size(), 1);
        const QRectF frame = drawn.rects.first();
        EXPECT_NEAR(frame.left(), 71.4, Near);
        EXPECT_NEAR(frame.top(), Band + 5.3, Near);
        EXPECT_NEAR(frame.width(), c.widthMm, Near);
        EXPECT_NEAR(frame.height(), c.heightMm, Near);
        if (c.picture.isValid()) {
            ASSERT_EQ(drawn.images.size(), 1);
            EXPECT_EQ(drawn.images.first(), frame); // stretched to the box
        } else {
            EXPECT_TRUE(drawn.images.isEmpty());
        }
    }
}

TEST(ContactReport, EmptyValuesPrintNothingAndLongOnesWrapWithoutPrintingOverTheNextRow)
{
    report::Contact contact = everyValue();
    contact.values[QStringLiteral("Birthday")].clear();
    contact.values[QStringLiteral("PersonalAddress")] = QStringLiteral("12 Long Road\r\nFlat 4");
    QString words;
    // Thirty words of six characters and "omega" make 185 characters, too long for one line and
    // short enough for two.
    for (int i = 0; i < 30; ++i)
        words += QStringLiteral("alpha ");
    contact.values[QStringLiteral("BusinessWeb")] = words + QStringLiteral("omega");
    RecordingDevice device;
    const RecordingEngine &drawn = draw(device, contact);

    const DrawnText *birthday = find(drawn.texts, QStringLiteral("Birthday:"));
    ASSERT_TRUE(birthday);
    // The label starts at 0 mm and a value would start at 23.8 mm, so any text in this row beyond
    // 1 mm would be a birthday that should not print.
    for (const DrawnText &t : drawn.texts)
        EXPECT_FALSE(std::abs(t.topMm - birthday->topMm) < Near && t.leftMm > 1.0) << t.text.toStdString();

    // Two stored lines print as two; the rows under them move down by one line.
    const DrawnText *road = find(drawn.texts, QStringLiteral("12 Long Road"));
    const DrawnText *flat = find(drawn.texts, QStringLiteral("Flat 4"));
    const DrawnText *city = find(drawn.texts, QStringLiteral("City:"));
    ASSERT_TRUE(road && flat && city);
    EXPECT_NEAR(road->topMm, Band + 38.1, Near);
    EXPECT_GT(flat->topMm, road->topMm + 3.0);
    EXPECT_GT(city->topMm, flat->topMm + 3.0);
    // The distance City moved from its usual 42.3 mm. Everything below the address moves by the
    // same amount, so it is added to the expected place of the Business heading here and of the
    // Web row further down.
    const double pushed = city->topMm - (Band + 42.3);
    EXPECT_NEAR(find(drawn.texts, QStringLiteral("Business"))->topMm, Band + 80.7 + pushed, Near);

    // Under the photo box a long value wraps at the page's right edge, 190 mm: each line starts
    // 23.8 mm from the left edge, the lines under one another.
    QList<double> tops;
    for (const DrawnText &t : drawn.texts) {
        if (!t.text.contains(QLatin1String("alpha")) && !t.text.contains(QLatin1String("omega")))
            continue;
        EXPECT_NEAR(t.leftMm, 23.8, Near) << t.text.toStdString();
        // One printed line can arrive as more than one text item, so a new line is counted only
        // when the top changes.
        if (tops.isEmpty() || std::abs(tops.last() - t.topMm) > Near)
            tops.append(t.topMm);
    }
    ASSERT_EQ(tops.size(), 2) << "the value was not wrapped into two lines";
    EXPECT_NEAR(tops[0], Band + 136.3 + pushed, Near);
    EXPECT_GT(tops[1], tops[0] + 3.0);
}

TEST(ContactReport, TextsComeFromTheLanguageAndTheBirthdayInTheShortDateFormat)
{
    report::Texts texts;
    // Texts are set by the name of the label and not by its wording. The old wording must then be
    // gone from the page, which the last check of this part looks for.
    texts.setText(QStringLiteral("FirstNameLabel"), QStringLiteral("Vorname:"));
    texts.setText(QStringLiteral("GeneralLabel"), QStringLiteral("Allgemein"));
    RecordingDevice device;
    const RecordingEngine &drawn = draw(device, everyValue(), texts);
    EXPECT_TRUE(find(drawn.texts, QStringLiteral("Vorname:")));
    EXPECT_TRUE(find(drawn.texts, QStringLiteral("Allgemein")));
    EXPECT_FALSE(find(drawn.texts, QStringLiteral("First Name:")));

    ContactFixture f;
    // The half day added is noon, which must not show, as the report prints the date alone.
    f.addContact({{QStringLiteral("FirstName"), QStringLiteral("Ann")},
                  {QStringLiteral("BirthdayFlag"), 1},
                  {QStringLiteral("Birthday"), oleDay(QDate(1980, 3, 7)) + 0.5}});
    // Bob has a birthday stored but its flag is off, and a photo type whose bytes do not decode.
    // The first must print as empty and the second must be reported in photoError.
    f.addContact({{QStringLiteral("FirstName"), QStringLiteral("Bob")},
                  {QStringLiteral("BirthdayFlag"), 0},
                  {QStringLiteral("Birthday"), oleDay(QDate(1980, 3, 7))},
                  {QStringLiteral("PhotoType"), 2},
                  {QStringLiteral("Photo"), QByteArray("not a picture")}});
    f.open();
    const QLocale german(QLocale::German, QLocale::Germany);
    // readContact reads the table's current row and does not look for the title given. Ann is
    // current after opening, and next() below moves on to Bob.
    const report::Contact ann = report::readContact(f.dm.ContactsTable, QStringLiteral("Ann"), german);
    // The expected text comes from the same locale object, so the test does not depend on how a Qt
    // version writes the German short date.
    EXPECT_EQ(ann.values.value(QStringLiteral("Birthday")), german.toString(QDate(1980, 3, 7), QLocale::ShortFormat));
    EXPECT_EQ(ann.values.value(QStringLiteral("FirstName")), QStringLiteral("Ann"));
    EXPECT_TRUE(ann.photo.isNull());
    EXPECT_TRUE(ann.photoError.isEmpty());
    f.dm.ContactsTable.next();
    const report::Contact bob = report::readContact(f.dm.ContactsTable, QStringLiteral("Bob"), german);
    EXPECT_TRUE(bob.values.value(QStringLiteral("Birthday")).isEmpty()); // the flag is off
    EXPECT_TRUE(bob.photo.isNull());
    EXPECT_FALSE(bob.photoError.isEmpty());
}

// Preview and print on the data module's table: the filter and current row come back.
class ReportOnTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids follow this order: ids[0] is Ann, ids[1] Bob and ids[2] Cid.
        for (const char *name : {"Ann", "Bob", "Cid"})
            ids.append(f.addContact({{QStringLiteral("FirstName"), QString::fromLatin1(name)}}));
        f.open();
    }
    // What a report has to leave as it found it: the filter's text, whether it is on, and the
    // current row. The defaulted comparison covers all three.
    struct TableState {
        QString filter;
        bool filtered;
        qint64 id;
        bool operator==(const TableState &o) const = default;
    };
    TableState state() const
    {
        const engine::Table &t = f.dm.ContactsTable;
        return {t.filter(), t.isFiltered(), t.integer(QStringLiteral("ID"))};
    }

    ContactFixture f;
    QList<qint64> ids;
    ScriptedPrompts prompts;
    // Declared after prompts and so destroyed before it, which means the installation never
    // outlasts the object it points to.
    ScopedInstall<Prompts> installed{&prompts};
};

// Stands in for the preview dialog: nothing is shown, and during runs at the moment the dialog
// would be open. Tests use it to look at the table while the report holds it.
class PreviewPrompts : public ScriptedPrompts {
public:
    std::function<void()> during;
    bool runDialog(const QString &objectName, const std::function<bool()> &) override
    {
        dialogs.append(objectName);
        if (during)
            during();
        return true;
    }
};

TEST_F(ReportOnTable, PreviewLimitsTheTableToTheContactAndPutsFilterAndRowBack)
{
    PreviewPrompts preview;
    // Replaces the fixture's prompts for this test. It is declared after preview, so it goes out
    // of scope first.
    ScopedInstall<Prompts> installPreview(&preview);
    engine::Table &t = f.dm.ContactsTable;

    // The first round starts with no filter and three rows, the second with a filter of the user's
    // own that leaves one row. Both have to come back as they were.
    for (const bool filteredBefore : {false, true}) {
        SCOPED_TRACE(filteredBefore);
        t.setFiltered(false);
        t.setFilter(filteredBefore ? QStringLiteral("ID=") + QString::number(ids[1]) : QString());
        t.setFiltered(filteredBefore);
        ASSERT_TRUE(t.locate(ids[1]));
        const TableState before = state();
        int seen = 0;
        // The callback holds references to locals of this round, so it is assigned anew each time
        // and must run before the round ends.
        preview.during = [&] {
            ++seen;
            EXPECT_TRUE(t.isFiltered());
            EXPECT_EQ(t.filter(), QStringLiteral("ID=") + QString::number(ids[1]));
            EXPECT_EQ(t.recordCount(), 1);
            EXPECT_EQ(t.text(QStringLiteral("FirstName")), QStringLiteral("Bob"));
        };
        previewContactReport(nullptr, f.dm, QStringLiteral("Bob"));
        // Shows that the callback ran, and ran once. Without it, the expectations inside could be
        // skipped unnoticed.
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(t.recordCount(), filteredBefore ? 1 : 3);
    }
    EXPECT_EQ(preview.dialogs, (QStringList{QStringLiteral("ReportPreviewDialog"), QStringLiteral("ReportPreviewDialog")}));
    EXPECT_TRUE(preview.messages.isEmpty());
}

TEST_F(ReportOnTable, APendingEditIsStoredFirstAndIsWhatPrints)
{
    PreviewPrompts preview;
    ScopedInstall<Prompts> installPreview(&preview);
    engine::Table &t = f.dm.ContactsTable;
    ASSERT_TRUE(t.locate(ids[2]));
    // The edit is left open on purpose: the preview has to store it before it filters the table
    // and reads the row.
    t.edit();
    t.setText(QStringLiteral("FirstName"), QStringLiteral("Cyd"));
    QString shown;
    preview.during = [&] { shown = t.text(QStringLiteral("FirstName")); };
    previewContactReport(nullptr, f.dm, QStringLiteral("Cyd"));
    EXPECT_EQ(shown, QStringLiteral("Cyd"));
    EXPECT_FALSE(t.isEditing());
    EXPECT_EQ(state(), (TableState{QString(), false, ids[2]}));
    // Reads the row again, so the name compared below comes from storage and not from the edit.
    t.refresh();
    EXPECT_EQ(t.text(QStringLiteral("FirstName")), QStringLiteral("Cyd"));

    // A closed table prints nothing and asks nothing.
    t.close();
    printContactReport(nullptr, f.dm, QStringLiteral("Cyd"));
    previewContactReport(nullptr, f.dm, QStringLiteral("Cyd"));
    // The one dialog is from the preview above, so neither call on the closed table opened
    // another.
    EXPECT_EQ(preview.dialogs.size(), 1);
    EXPECT_TRUE(preview.messages.isEmpty());
}

TEST_F(ReportOnTable, PrintingWithoutAPrinterSaysSoOnceAndPutsTheTableBack)
{
    // The test needs a machine without a default printer; with one, it would put a real page on
    // paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a default printer is installed: the test would print on it";
    engine::Table &t = f.dm.ContactsTable;
    ASSERT_TRUE(t.locate(ids[1]));
    printContactReport(nullptr, f.dm, QStringLiteral("Bob"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("no printer"))) << prompts.messages[0].text.toStdString();
    // The table's state has to come back after a failed print as well, not only after a preview
    // that ran through.
    EXPECT_EQ(state(), (TableState{QString(), false, ids[1]}));
}

TEST_F(ReportOnTable, APhotoThatDoesNotDecodeIsReportedOnceAndThePagePrintsWithoutIt)
{
    PreviewPrompts preview;
    ScopedInstall<Prompts> installPreview(&preview);
    engine::Table &t = f.dm.ContactsTable;
    {
        // The block ends the row edit before the preview starts. The bytes begin like a bitmap and
        // are stored under type 1, but are no picture.
        engine::RowEdit edit(t);
        edit.set(QStringLiteral("PhotoType"), 1).set(QStringLiteral("Photo"), QByteArray("BMnot a bitmap"));
        edit.post();
    }
    previewContactReport(nullptr, f.dm, QStringLiteral("Ann"));
    ASSERT_EQ(preview.messages.size(), 1);
    EXPECT_EQ(preview.messages[0].icon, MessageIcon::Error);
    // The error does not stop the report: the preview still opens, once, after the message.
    EXPECT_EQ(preview.dialogs.size(), 1);
    EXPECT_EQ(state(), (TableState{QString(), false, ids[0]}));
}

TEST(ContactReportForm, LanguageFilesReachEveryHeadingAndLabel)
{
    TContactsReportForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("ContactsReportForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Contacts Report"));
    auto *label = form.findChild<QObject *>(QStringLiteral("BusinessAddressLabel"));
    ASSERT_TRUE(label);
    // The label is found by its object name and changed through its "text" property, so both names
    // are fixed points that a rename would break. texts() must then give the new wording.
    label->setProperty("text", QStringLiteral("Adresse:"));
    const report::Texts texts = form.texts();
    EXPECT_EQ(texts.text(QStringLiteral("BusinessAddressLabel")), QStringLiteral("Adresse:"));
    // Shares the default "Address:" with the business label, so this shows that the change reached
    // only the label it was meant for.
    EXPECT_EQ(texts.text(QStringLiteral("PersonalAddressLabel")), QStringLiteral("Address:"));
    EXPECT_EQ(texts.text(QStringLiteral("CompanyLabel")), QStringLiteral("Company"));
}

} // namespace
