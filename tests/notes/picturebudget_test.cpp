// The pictures of one note decode within a budget of pixels: past it they show as placeholders
// that say so, and their bytes stay in the note.
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/rtf/rtf.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <gtest/gtest.h>

using namespace kp;

namespace {

// A side x side picture that compresses to little, told apart by one pixel.
QByteArray largePng(int side, int mark)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(mark, mark, qRgb(mark, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

std::vector<QString> pictureNames(const QTextDocument &doc)
{
    std::vector<QString> names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names.push_back(it.fragment().charFormat().toImageFormat().name());
    return names;
}

// What each picture of the document shows as: its size.
std::vector<QSize> shownSizes(const QTextDocument &doc)
{
    std::vector<QSize> sizes;
    for (const QString &name : pictureNames(doc))
        sizes.push_back(notebody::resourcePicture(doc, name).size());
    return sizes;
}

TEST(PictureBudget, PicturesPastTheBudgetShowAsPlaceholdersAndKeepTheirBytes)
{
    // Two fit the budget, a third would not (each under the most Qt decodes of one picture).
    const int side = 4800;
    ASSERT_GT(qint64(side) * side * 3, notebody::PicturePixelBudget);
    ASSERT_LE(qint64(side) * side * 2, notebody::PicturePixelBudget);
    const QByteArray first = largePng(side, 1), second = largePng(side, 2), third = largePng(side, 3);
    const QByteArray small = largePng(40, 4);
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (const QByteArray *png : {&first, &second, &third, &small})
        rtf += "{\\pict\\pngblip " + png->toHex() + "}\\par ";
    rtf += "}";
    const std::vector<QSize> expected = {QSize(side, side), QSize(side, side), QSize(360, 48), QSize(40, 40)};

    QTextDocument read;
    rtf::read(rtf, read);
    EXPECT_EQ(shownSizes(read), expected);
    const std::vector<QString> names = pictureNames(read);
    ASSERT_EQ(names.size(), 4u);
    QByteArray kept;
    ASSERT_TRUE(notebody::decodeDataUrl(names[2], kept));
    EXPECT_EQ(kept, third) << "the picture's own bytes stay in the note";

    // Stored and loaded again: the same, budget afresh for the loaded note.
    const QByteArray body = notebody::store(read);
    for (int round = 0; round < 2; ++round) {
        QTextDocument loaded;
        notebody::load(body, loaded);
        EXPECT_EQ(shownSizes(loaded), expected) << "round " << round;
    }
    // A note loaded into a document that showed another one starts with the whole budget.
    notebody::load(body, read);
    EXPECT_EQ(shownSizes(read), expected);

    // An HTML page's pictures fall under the same budget.
    QByteArray page = "<html><body><p>";
    for (const QByteArray *png : {&first, &second, &third, &small})
        page += "<img src=\"data:image/png;base64," + png->toBase64() + "\">";
    page += "</p></body></html>";
    notefiles::NoteDocument imported;
    notefiles::readHtml(page, QStringLiteral("/nonexistent"), imported);
    EXPECT_EQ(shownSizes(imported), expected);
}

} // namespace
