// The Memo column's format: telling stored bodies apart, and storing and loading a document
// with everything the editor can hold.
#include "notedocs.h"
#include "testsupport.h"

#include "notes/notebody.h"
#include "notes/rtf/rtf.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace kp::test;
using kp::notebody::Format;

TEST(NoteBody, DetectsTheFormatByItsFirstBytes)
{
    struct Case {
        QByteArray body;
        Format format;
    };
    const Case cases[] = {
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">", Format::Native},
        {"{\\rtf1\\ansi hello}", Format::Rtf},
        {"\xEF\xBB\xBF{\\rtf1 x}", Format::Rtf},
        {" \r\n\t{\\rtf1 x}", Format::Rtf},
        {"\xEF\xBB\xBF<!DOCTYPE HTML>", Format::Native},
        {"", Format::PlainText},
        {"hello", Format::PlainText},
        {"{\\rt", Format::PlainText},
        {"{ \\rtf1", Format::PlainText},
        {"<html><body>x</body></html>", Format::PlainText}, // HTML that is not ours stays text
        {"x{\\rtf1}", Format::PlainText},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kp::notebody::detect(c.body), c.format) << c.body.toStdString();
}

// Text without formatting is stored as the text, and loads as the same document; what plain
// text would not bring back as it was stays in our format.
// Bodies are encoded as toUtf8 encodes them, in a buffer of their own size; pairs and lone
// surrogates alike, wherever the encoder's pieces end.
TEST(NoteBody, Utf8IsToUtf8WithoutTheSpareRoom)
{
    const QString pieces[] = {
        QStringLiteral("plain"), QStringLiteral("é"), QStringLiteral("日本"), QStringLiteral("\U0001F600"),
        QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("\n"),
    };
    for (int piece = 0; piece < 7; ++piece) {
        for (const qsizetype before : {0, 4094, 4095, 4096, 9000}) {
            const QString text = QString(before, QLatin1Char('a')) + pieces[piece] + QStringLiteral("z") + pieces[(piece + 3) % 7];
            const QByteArray bytes = kp::notebody::utf8(text);
            EXPECT_EQ(bytes, text.toUtf8()) << piece << " " << before;
            EXPECT_LE(bytes.capacity(), bytes.size() + 1) << piece << " " << before;
        }
    }
}

TEST(NoteBody, UnformattedTextIsStoredAsText)
{
    const struct {
        QString text;
        bool asText;
    } cases[] = {
        {QStringLiteral("one\ntwo\n\n\nZ\u00fcrich\n"), true},
        {QString(200000, QLatin1Char('\n')), true},
        {QStringLiteral("   {\\rtf1 looks like RTF"), false},
        {QStringLiteral("<!DOCTYPE HTML> looks like ours"), false},
        {QStringLiteral("no\u00a0break"), false},
        {QStringLiteral("line\u2028separator"), false},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        const QByteArray stored = kp::notebody::store(doc);
        EXPECT_EQ(kp::notebody::detect(stored) == Format::PlainText, c.asText) << c.text.left(40).toStdString();
        if (c.asText) {
            EXPECT_EQ(stored, c.text.toUtf8());
        }
        QTextDocument loaded;
        kp::notebody::load(stored, loaded);
        EXPECT_EQ(loaded.toRawText(), doc.toRawText()) << c.text.left(40).toStdString();
        EXPECT_EQ(loaded.blockCount(), doc.blockCount());
    }
    QTextDocument bold;
    QTextCursor(&bold).insertText(QStringLiteral("x"), [] { QTextCharFormat f; f.setFontWeight(QFont::Bold); return f; }());
    EXPECT_EQ(kp::notebody::detect(kp::notebody::store(bold)), Format::Native);
    // A format once used and gone again leaves the text plain.
    QTextCursor undone(&bold);
    undone.select(QTextCursor::Document);
    undone.insertText(QStringLiteral("plain\nagain"), QTextCharFormat());
    EXPECT_EQ(kp::notebody::store(bold), QByteArray("plain\nagain"));
    // One bold word among many plain lines is formatting.
    QTextDocument mixed;
    mixed.setPlainText(QString(1000, QLatin1Char('\n')));
    QTextCursor(mixed.findBlockByNumber(500)).insertText(QStringLiteral("x"), [] { QTextCharFormat f; f.setFontWeight(QFont::Bold); return f; }());
    EXPECT_EQ(kp::notebody::detect(kp::notebody::store(mixed)), Format::Native);
}

TEST(NoteBody, StoreAndLoadKeepEverything)
{
    QTextDocument doc;
    buildRichDocument(doc);
    const QByteArray stored = kp::notebody::store(doc);
    EXPECT_EQ(kp::notebody::detect(stored), Format::Native);

    QTextDocument loaded;
    kp::notebody::load(stored, loaded);
    EXPECT_EQ(describe(loaded), describe(doc));

    // Saved and loaded over and over, a body does not drift. (The first reload only spells
    // out the table's zero margins, which Qt's import sets.)
    const QByteArray again = kp::notebody::store(loaded);
    QTextDocument reloaded;
    kp::notebody::load(again, reloaded);
    EXPECT_EQ(describe(reloaded), describe(doc));
    EXPECT_EQ(QString::fromUtf8(kp::notebody::store(reloaded)), QString::fromUtf8(again));
}

TEST(NoteBody, BodiesAreSelfContained)
{
    QTextDocument doc;
    buildRichDocument(doc);
    // A picture held under a plain name, as pasting might leave it.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted.png")), testImage(5, 5));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextImageFormat pasted;
    pasted.setName(QStringLiteral("pasted.png"));
    c.insertImage(pasted);

    const QString stored = QString::fromUtf8(kp::notebody::store(doc));
    EXPECT_FALSE(stored.contains(QLatin1String("pasted.png")));
    const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""));
    int pictures = 0;
    for (auto it = src.globalMatch(stored); it.hasNext(); ++pictures)
        EXPECT_TRUE(it.next().captured(1).startsWith(QLatin1String("data:image/")));
    EXPECT_EQ(pictures, 3);

    QTextDocument loaded; // a fresh document knows no resources but the body's own
    kp::notebody::load(stored.toUtf8(), loaded);
    EXPECT_EQ(describe(loaded), describe(doc));
}

TEST(NoteBody, PictureBytesAreKept)
{
    QTextDocument doc;
    const QByteArray jpeg = jpegBytes(testImage(16, 16));
    QTextImageFormat f;
    f.setName(kp::notebody::imageName(jpeg, "image/jpeg"));
    QTextCursor(&doc).insertImage(f);
    const QByteArray stored = kp::notebody::store(doc);
    EXPECT_TRUE(stored.contains("data:image/jpeg;base64," + jpeg.toBase64()));
}

TEST(NoteBody, LoadingRegistersPictures)
{
    // Loaded pictures are document resources at once, decoded, before anything is laid out.
    QTextDocument doc;
    buildRichDocument(doc);
    const QByteArray stored = kp::notebody::store(doc);
    QTextDocument loaded;
    kp::notebody::load(stored, loaded);
    int found = 0;
    for (QTextBlock b = loaded.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat())
                continue;
            ++found;
            const QVariant res = loaded.resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name()));
            EXPECT_TRUE(res.typeId() == QMetaType::QImage || res.typeId() == QMetaType::QPixmap);
        }
    EXPECT_EQ(found, 2);
}

TEST(NoteBody, LoadsRtfBodies)
{
    const QByteArray rtf = rtfFixture(QStringLiteral("richedit_note.rtf"));
    QTextDocument viaBody;
    kp::notebody::load(rtf, viaBody);
    QTextDocument direct;
    kp::rtf::read(rtf, direct);
    EXPECT_EQ(describe(viaBody), describe(direct));
    EXPECT_TRUE(viaBody.toPlainText().startsWith(QLatin1String("Shopping list")));
}

TEST(NoteBody, LoadsPlainText)
{
    struct Case {
        QByteArray body;
        QString text;
    };
    const Case cases[] = {
        {"one\r\ntwo\nthree\rfour", QStringLiteral("one\ntwo\nthree\nfour")},
        {"caf\xC3\xA9 \xE2\x82\xAC", QStringLiteral("café €")},        // UTF-8
        {"caf\xE9 \x80", QStringLiteral("café €")},                    // not UTF-8: Windows-1252
        {"\xEF\xBB\xBFmarked", QStringLiteral("marked")},              // the byte order mark goes
        {"<b>not bold</b>", QStringLiteral("<b>not bold</b>")},        // markup in text stays text
        {"", QString()},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        kp::notebody::load(c.body, doc);
        EXPECT_EQ(doc.toPlainText(), c.text) << c.body.toStdString();
        EXPECT_EQ(doc.begin().begin().fragment().charFormat().fontWeight(), QFont::Normal);
    }
}

TEST(NoteBody, LoadingReplacesTheDocumentAndKeepsUndoOff)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old text"));
    const bool undo = doc.isUndoRedoEnabled();
    const QUrl previousPicture(QStringLiteral("previous-note.png"));
    for (const QByteArray &body : {QByteArray("{\\rtf1 new}"), QByteArray("new"),
                                   kp::notebody::store(doc).replace("old text", "new")}) {
        // The previous note's background and pictures do not stay with the page.
        QTextFrameFormat root = doc.rootFrame()->frameFormat();
        root.setBackground(Qt::yellow);
        doc.rootFrame()->setFrameFormat(root);
        doc.addResource(QTextDocument::ImageResource, previousPicture, testImage(4, 4));
        kp::notebody::load(body, doc);
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("new")) << body.left(40).toStdString();
        EXPECT_EQ(doc.rootFrame()->frameFormat().background().style(), Qt::NoBrush);
        EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, previousPicture).isValid());
        EXPECT_FALSE(doc.isUndoAvailable()); // loading is not an edit the user can undo
        EXPECT_EQ(doc.isUndoRedoEnabled(), undo);
    }
}

} // namespace
