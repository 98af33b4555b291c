#include "notes/quickhtml.h"

#include <QHash>
#include <QTextBlock>

#include <algorithm>
#include <QTextCursor>
#include <QTextDocument>

namespace kp::quickhtml {

namespace {

// Stands for a taken paragraph's content while Qt parses the rest. A private-use character,
// and the HTML is refused if it holds one already.
constexpr char16_t Marker = 0xE000;

// The style sheet lines Qt's export writes; paragraphs and list items are pre-wrap, and
// nothing styles a span.
bool knownStyleSheet(QStringView sheet)
{
    static const QLatin1String known[] = {
        QLatin1String("p, li { white-space: pre-wrap; }"),
        QLatin1String("hr { height: 1px; border-width: 0; }"),
        QLatin1String("li.unchecked::marker { content: \"\\2610\"; }"),
        QLatin1String("li.checked::marker { content: \"\\2612\"; }"),
    };
    bool preWrap = false;
    for (QStringView line : sheet.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        bool found = false;
        for (const QLatin1String &k : known)
            found = found || line == k;
        if (!found)
            return false;
        preWrap = preWrap || line == known[0];
    }
    return preWrap;
}

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Index just past the '>' closing the tag that starts at `at` ('<'), passing over quoted
// attribute values; -1 when the tag never closes.
qsizetype tagEnd(QStringView html, qsizetype at)
{
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return -1;
}

QStringView tagName(QStringView html, qsizetype at)
{
    qsizetype i = at + 1;
    if (i < html.size() && html[i] == u'/')
        ++i;
    const qsizetype start = i;
    while (i < html.size() && isNameChar(html[i]))
        ++i;
    return html.sliced(start, i - start);
}

bool parseColor(QStringView value, QColor &color)
{
    if (value.size() != 7 || value[0] != u'#')
        return false;
    for (qsizetype i = 1; i < 7; ++i)
        if (!isxdigit(value[i].toLatin1()))
            return false;
    color = QColor(value.toString());
    return color.isValid();
}

bool parseNumber(QStringView text, double &number)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || c == u'.'))
            return false;
    bool ok = false;
    number = text.toDouble(&ok);
    return ok;
}

// What one span's style attribute sets, as Qt's CSS import sets it; false for anything else.
bool parseStyle(QStringView style, QTextCharFormat &format)
{
    for (QStringView declaration : style.split(u';')) {
        declaration = declaration.trimmed();
        if (declaration.isEmpty())
            continue;
        const qsizetype colon = declaration.indexOf(u':');
        if (colon <= 0)
            return false;
        const QStringView name = declaration.first(colon).trimmed();
        const QStringView value = declaration.sliced(colon + 1).trimmed();
        if (name == u"font-family") {
            QStringList families;
            for (QStringView family : value.split(u',')) {
                family = family.trimmed();
                if (family.size() < 3 || family.front() != u'\'' || family.back() != u'\'')
                    return false;
                family = family.sliced(1, family.size() - 2);
                for (QChar c : family)
                    if (c == u'\'' || c == u'"' || c == u'\\' || c == u'&')
                        return false;
                families.append(family.toString());
            }
            format.setFontFamilies(families);
        } else if (name == u"font-size") {
            double size = 0;
            if (value.endsWith(u"pt") && parseNumber(value.chopped(2), size) && size > 0)
                format.setFontPointSize(size);
            else
                return false;
        } else if (name == u"font-weight") {
            double weight = 0;
            if (!parseNumber(value, weight) || value.contains(u'.') || weight < 1 || weight > 1000)
                return false;
            format.setFontWeight(int(weight));
        } else if (name == u"font-style") {
            if (value == u"italic")
                format.setFontItalic(true);
            else if (value == u"normal")
                format.setFontItalic(false);
            else
                return false;
        } else if (name == u"text-decoration") {
            for (QStringView word : value.split(u' ', Qt::SkipEmptyParts)) {
                // Qt's CSS import sets the older underline flag beside the style.
                if (word == u"underline") {
                    format.setFontUnderline(true);
                    format.setProperty(QTextFormat::FontUnderline, true);
                } else if (word == u"overline") {
                    format.setFontOverline(true);
                } else if (word == u"line-through") {
                    format.setFontStrikeOut(true);
                } else if (word == u"none") {
                    format.setFontUnderline(false);
                    format.setProperty(QTextFormat::FontUnderline, false);
                    format.setFontOverline(false);
                    format.setFontStrikeOut(false);
                } else {
                    return false;
                }
            }
        } else if (name == u"color" || name == u"background-color") {
            QColor color;
            if (!parseColor(value, color))
                return false;
            if (name == u"color")
                format.setForeground(color);
            else
                format.setBackground(color);
        } else if (name == u"vertical-align") {
            if (value == u"super")
                format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            else if (value == u"sub")
                format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
            else
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The elements Qt's export writes. Anything else, or a document whose elements do not close
// in order, is left to Qt: its parser mends broken structure in ways the markers must not
// change.
bool isVoidElement(QStringView name)
{
    return name == u"br" || name == u"img" || name == u"hr" || name == u"meta";
}

bool isKnownElement(QStringView name)
{
    static const char16_t *const known[] = {
        u"p", u"span", u"a", u"table", u"thead", u"tbody", u"tfoot", u"tr", u"td", u"th", u"ul", u"ol", u"li",
        u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"pre", u"div", u"body", u"html",
    };
    for (const char16_t *k : known)
        if (name == QStringView(k))
            return true;
    return isVoidElement(name);
}

bool appendEntity(QStringView entity, QString &text)
{
    if (entity == u"lt")
        text += u'<';
    else if (entity == u"gt")
        text += u'>';
    else if (entity == u"amp")
        text += u'&';
    else if (entity == u"quot")
        text += u'"';
    else if (entity == u"nbsp")
        text += QChar(QChar::Nbsp);
    else
        return false;
    return true;
}

class ContentParser {
public:
    ContentParser(QStringView html, QStringView endTag, Prepared &out, QHash<QString, int> &styleIndex)
        : m_html(html), m_endTag(endTag), m_out(out), m_styleIndex(styleIndex)
    {
    }

    // Parses the content starting at `at` up to the end tag. On success, `runs` holds it and
    // `end` is the index of the end tag's '<'.
    bool parse(qsizetype at, std::vector<Run> &runs, qsizetype &end)
    {
        // Text before the first tag belongs to the paragraph's own element, and Qt gives it
        // the paragraph's (or its cell's) background; later text and spans do not inherit it.
        int style = LeadingText;
        bool inSpan = false;
        QString text;
        auto flush = [&] {
            if (!text.isEmpty()) {
                if (!runs.empty() && runs.back().style == style)
                    runs.back().text += text;
                else
                    runs.push_back({text, style});
                text.clear();
            }
        };
        for (qsizetype i = at; i < m_html.size();) {
            const QChar c = m_html[i];
            if (c == u'<') {
                const qsizetype close = tagEnd(m_html, i);
                if (close < 0)
                    return false;
                const QStringView tag = m_html.sliced(i, close - i);
                flush();
                if (style == LeadingText)
                    style = -1;
                if (tag == m_endTag) {
                    if (inSpan)
                        return false;
                    end = i;
                    return true;
                }
                if (tag == u"<br />" || tag == u"<br/>" || tag == u"<br>") {
                    text += QChar(QChar::LineSeparator);
                } else if (tag == u"</span>") {
                    if (!inSpan)
                        return false;
                    inSpan = false;
                    style = -1;
                } else if (tag.startsWith(u"<span style=\"") && tag.endsWith(u"\">")) {
                    const QStringView value = tag.sliced(13, tag.size() - 15);
                    if (inSpan || value.contains(u'"'))
                        return false;
                    style = styleFor(value);
                    if (style < 0)
                        return false;
                    inSpan = true;
                } else {
                    return false;
                }
                i = close;
            } else if (c == u'&') {
                const qsizetype semicolon = m_html.indexOf(u';', i);
                if (semicolon < 0 || semicolon - i > 10 || !appendEntity(m_html.sliced(i + 1, semicolon - i - 1), text))
                    return false;
                i = semicolon + 1;
            } else if ((c.unicode() < 0x20 && c != u'\t') || (c.isSpace() && c != u' ' && c != u'\t')
                       || c == QChar::ObjectReplacementCharacter || c == QChar::ByteOrderMark) {
                // Line ends, control characters, other spaces and separators: Qt's
                // white-space handling decides what they become.
                return false;
            } else {
                text += c;
                ++i;
            }
        }
        return false;
    }

    static constexpr int LeadingText = -2;

private:
    int styleFor(QStringView value)
    {
        const QString key = value.toString();
        if (auto it = m_styleIndex.constFind(key); it != m_styleIndex.cend())
            return it.value();
        QTextCharFormat format;
        const int index = parseStyle(value, format) ? int(m_out.styles.size()) : -1;
        if (index >= 0)
            m_out.styles.push_back(format);
        m_styleIndex.insert(key, index);
        return index;
    }

    QStringView m_html;
    QStringView m_endTag;
    Prepared &m_out;
    QHash<QString, int> &m_styleIndex;
};

} // namespace

bool prepare(const QString &source, Prepared &out)
{
    out = Prepared();
    const QStringView html(source);
    if (html.contains(QChar(Marker)) || html.contains(u"#57344", Qt::CaseInsensitive)
        || html.contains(u"#xe000", Qt::CaseInsensitive) || html.contains(u"<!--"))
        return false;
    const qsizetype body = html.indexOf(u"<body");
    if (body < 0)
        return false;
    const QLatin1String sheetStart("<style type=\"text/css\">");
    const qsizetype sheet = html.first(body).indexOf(sheetStart);
    if (sheet < 0)
        return false;
    const qsizetype sheetEnd = html.indexOf(u"</style>", sheet);
    if (sheetEnd < 0 || sheetEnd > body || !knownStyleSheet(html.sliced(sheet + sheetStart.size(), sheetEnd - sheet - sheetStart.size())))
        return false;

    QHash<QString, int> styleIndex;
    std::vector<QStringView> elements{u"html", u"body"};
    // Where each taken paragraph is: its start tag, its content, its end tag's end; and
    // whether it follows the one before as another of a run of like paragraphs.
    struct Place {
        qsizetype open, close, end, endTagEnd;
        bool follows;
    };
    std::vector<Place> places;
    QStringView runTag, runSeparator; // the run the last taken paragraph belongs to
    int runLength = 0;
    qsizetype i = tagEnd(html, body);
    while (i >= 0 && i < html.size()) {
        const qsizetype open = html.indexOf(u'<', i);
        if (open < 0)
            break;
        const qsizetype close = tagEnd(html, open);
        if (close < 0)
            break;
        const QStringView name = tagName(html, open);
        const bool start = html[open + 1] != u'/';
        if (!isKnownElement(name))
            return false;
        i = close;
        if (!start) {
            if (elements.empty() || elements.back() != name)
                return false;
            elements.pop_back();
            continue;
        }
        if (isVoidElement(name) || html[close - 2] == u'/')
            continue;
        elements.push_back(name);
        if (name != u"p" && name != u"li")
            continue;
        // Qt drops the content of a paragraph marked empty (its <br />).
        if (html.sliced(open, close - open).contains(u"-qt-paragraph-type"))
            continue;
        const QStringView endTag = name == u"p" ? QStringView(u"</p>") : QStringView(u"</li>");
        std::vector<Run> runs;
        qsizetype end = -1;
        ContentParser parser(html, endTag, out, styleIndex);
        if (!parser.parse(close, runs, end) || runs.empty())
            continue;
        // Paragraphs (not list items: Qt adds those to their list) of the same start tag with
        // only the same white space between them, whose own white space only the style sheet
        // sets (pre-wrap).
        const QStringView startTag = html.sliced(open, close - open);
        const bool repeatable = name == u"p" && !startTag.contains(u"white-space", Qt::CaseInsensitive);
        const qsizetype previousEnd = places.empty() ? -1 : places.back().endTagEnd;
        const QStringView between = previousEnd >= 0 ? html.sliced(previousEnd, open - previousEnd) : QStringView(u"<");
        const bool onlySpace = std::all_of(between.begin(), between.end(), [](QChar c) {
            return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
        });
        bool follows = repeatable && runLength > 0 && onlySpace && startTag == runTag;
        if (follows && runLength == 1)
            runSeparator = between;
        else if (follows)
            follows = between == runSeparator;
        if (follows) {
            ++runLength;
        } else {
            runTag = repeatable ? startTag : QStringView();
            runLength = 1;
        }
        places.push_back({open, close, end, end + endTag.size(), follows});
        out.paragraphs.push_back(std::move(runs));
        i = end; // the end tag comes next and closes the element
    }
    if (!elements.empty())
        return false;

    // In a run of like paragraphs Qt reads the first two and the last: the second, entered
    // and left as each in the middle is, gives them its formats (what comes after a
    // paragraph may change its block, so the last stays Qt's).
    out.repeated.assign(places.size(), 0);
    for (size_t first = 0; first < places.size();) {
        size_t last = first;
        while (last + 1 < places.size() && places[last + 1].follows)
            ++last;
        for (size_t p = first + 2; p < last; ++p)
            out.repeated[p] = 1;
        first = last + 1;
    }
    qsizetype copied = 0;
    for (size_t p = 0; p < places.size(); ++p) {
        const Place &at = places[p];
        if (out.repeated[p]) {
            // Taken out whole, with the white space before it.
            const qsizetype previousEnd = places[p - 1].endTagEnd;
            if (copied < previousEnd)
                out.html.append(html.sliced(copied, previousEnd - copied));
            copied = at.endTagEnd;
            continue;
        }
        out.html.append(html.sliced(copied, at.close - copied));
        out.html.append(QChar(Marker));
        copied = at.end;
    }
    out.html.append(html.sliced(copied));
    return true;
}

bool load(const Prepared &prepared, QTextDocument &doc)
{
    constexpr int LeadingText = ContentParser::LeadingText;
    doc.setHtml(prepared.html);
    std::vector<QTextBlock> blocks;
    blocks.reserve(prepared.paragraphs.size());
    const QString marker{QChar(Marker)};
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (block.length() == 2 && block.text() == marker)
            blocks.push_back(block);
    const size_t inHtml = size_t(std::count(prepared.repeated.begin(), prepared.repeated.end(), 0));
    if (blocks.size() != inHtml || prepared.repeated.size() != prepared.paragraphs.size())
        return false;
    // A run's first two paragraphs must have come out as two blocks one after the other: then
    // nothing between them (white space Qt keeps) stood between the ones taken out either.
    for (size_t p = 0, m = 0; p < prepared.paragraphs.size(); ++p) {
        if (!prepared.repeated[p]) {
            ++m;
            continue;
        }
        if (!prepared.repeated[p - 1] && (p < 2 || prepared.repeated[p - 2] || blocks[m - 2].next() != blocks[m - 1]))
            return false;
    }

    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    QTextCharFormat leading, inner, blockChar;
    QTextBlockFormat blockFormat;
    for (size_t p = 0, m = 0; p < prepared.paragraphs.size(); ++p) {
        if (prepared.repeated[p]) {
            // As Qt's import appends a paragraph's block: the cursor is at the previous one's end.
            cursor.insertBlock(blockFormat, blockChar);
        } else {
            const QTextBlock block = blocks[m++];
            const int position = block.position();
            cursor.setPosition(position);
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            // The marker stands where leading text would: it has the paragraph element's format.
            leading = cursor.charFormat();
            inner = leading;
            inner.clearProperty(QTextFormat::BackgroundBrush);
            blockFormat = block.blockFormat();
            blockChar = block.charFormat();
            cursor.removeSelectedText();
        }
        for (const Run &run : prepared.paragraphs[p]) {
            if (run.style == LeadingText) {
                cursor.insertText(run.text, leading);
            } else if (run.style < 0) {
                cursor.insertText(run.text, inner);
            } else {
                QTextCharFormat format = inner;
                format.merge(prepared.styles[size_t(run.style)]);
                cursor.insertText(run.text, format);
            }
        }
    }
    cursor.endEditBlock();
    return true;
}

} // namespace kp::quickhtml
