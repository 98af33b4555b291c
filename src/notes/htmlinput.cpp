#include "notes/htmlinput.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace kp::htmlinput {
namespace {

// Elements whose content is not markup.
bool isRawText(QStringView name)
{
    return name.compare(u"script", Qt::CaseInsensitive) == 0 || name.compare(u"style", Qt::CaseInsensitive) == 0
        || name.compare(u"textarea", Qt::CaseInsensitive) == 0 || name.compare(u"title", Qt::CaseInsensitive) == 0;
}

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool is(QStringView name, QStringView what) { return name.compare(what, Qt::CaseInsensitive) == 0; }

// Replacements of [at, at + length) by text, in increasing order of at, applied in one pass.
struct Edit {
    qsizetype at = 0;
    qsizetype length = 0;
    QString text;
};

QString applied(const QString &html, const std::vector<Edit> &edits)
{
    if (edits.empty())
        return html;
    QString out;
    qsizetype grows = 0;
    for (const Edit &e : edits)
        grows += e.text.size() - e.length;
    out.reserve(html.size() + std::max<qsizetype>(0, grows));
    qsizetype copied = 0;
    for (const Edit &e : edits) {
        out += QStringView(html).sliced(copied, e.at - copied);
        out += e.text;
        copied = e.at + e.length;
    }
    out += QStringView(html).sliced(copied);
    return out;
}

} // namespace

void scanTags(const QString &html, const std::function<bool(const Tag &)> &onTag)
{
    const qsizetype n = html.size();
    qsizetype i = html.indexOf(QLatin1Char('<'));
    while (i >= 0 && i + 1 < n) {
        if (QStringView(html).sliced(i).startsWith(u"<!--")) {
            // An unclosed comment or raw-text element is scanned on as markup: Qt's parser
            // may well read tags in it.
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = html.indexOf(QLatin1Char('<'), end < 0 ? i + 4 : end + 3);
            continue;
        }
        const bool closing = html[i + 1] == QLatin1Char('/');
        qsizetype j = i + (closing ? 2 : 1);
        const qsizetype nameStart = j;
        while (j < n && html[j].isLetterOrNumber())
            ++j;
        if (j == nameStart) {
            i = html.indexOf(QLatin1Char('<'), i + 1);
            continue;
        }
        const QStringView name = QStringView(html).sliced(nameStart, j - nameStart);
        // The tag's end, passing over quoted attribute values.
        QChar quote;
        qsizetype close = -1;
        for (; j < n; ++j) {
            const QChar c = html[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                close = j + 1;
                break;
            }
        }
        if (close < 0) { // an unmatched quote: the tag ends at the next '>' all the same
            close = html.indexOf(QLatin1Char('>'), nameStart);
            if (close < 0) {
                onTag({i, n, name, closing, true});
                return;
            }
            ++close;
        }
        if (!onTag({i, close, name, closing, false}))
            return;
        if (!closing && isRawText(name)) {
            const qsizetype end = html.indexOf(QLatin1String("</") + name.toString(), close, Qt::CaseInsensitive);
            i = end < 0 ? html.indexOf(QLatin1Char('<'), close) : end;
            continue;
        }
        i = html.indexOf(QLatin1Char('<'), close);
    }
}

QString attribute(QStringView tag, QStringView name, qsizetype *valueStart, qsizetype *valueLength)
{
    QString found;
    qsizetype i = 1;
    const qsizetype n = tag.size();
    if (i < n && tag[i] == u'/')
        ++i;
    while (i < n && tag[i].isLetterOrNumber())
        ++i;
    while (i < n) {
        while (i < n && (isSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        if (i >= n || tag[i] == u'>')
            break;
        const qsizetype nameStart = i;
        while (i < n && !isSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'>' && tag[i] != u'/')
            ++i;
        const QStringView attr = tag.sliced(nameStart, i - nameStart);
        while (i < n && isSpace(tag[i]))
            ++i;
        qsizetype start = i, length = 0;
        bool hasValue = false;
        if (i < n && tag[i] == u'=') {
            ++i;
            while (i < n && isSpace(tag[i]))
                ++i;
            hasValue = true;
            if (i < n && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i];
                start = ++i;
                while (i < n && tag[i] != quote)
                    ++i;
                length = i - start;
                if (i < n)
                    ++i;
            } else {
                start = i;
                while (i < n && !isSpace(tag[i]) && tag[i] != u'>')
                    ++i;
                length = i - start;
            }
        }
        if (attr.isEmpty()) {
            ++i; // a stray character
            continue;
        }
        if (attr.compare(name, Qt::CaseInsensitive) == 0) { // the last one counts, as in Qt
            found = hasValue ? tag.sliced(start, length).toString() : QStringLiteral("");
            if (valueStart)
                *valueStart = start;
            if (valueLength)
                *valueLength = length;
        }
    }
    return found;
}

QString capRowSpans(const QString &html)
{
    struct Span {
        qsizetype at, length;
        qint64 value;
        size_t table;
        qint64 row; // the row it starts in, counting from 1 (0: before any)
    };
    std::vector<qint64> rows; // per table, in order of their start tags
    std::vector<size_t> open;
    std::vector<Span> spans;
    scanTags(html, [&](const Tag &t) {
        if (t.cutOff)
            return false;
        if (is(t.name, u"table")) {
            if (!t.closing) {
                open.push_back(rows.size());
                rows.push_back(0);
            } else if (!open.empty()) {
                open.pop_back();
            }
        } else if (!t.closing && !open.empty()) {
            if (is(t.name, u"tr")) {
                ++rows[open.back()];
            } else if (is(t.name, u"td") || is(t.name, u"th")) {
                qsizetype at = 0, length = 0;
                const QString value = attribute(QStringView(html).sliced(t.start, t.end - t.start), u"rowspan", &at, &length);
                bool ok = false;
                const int span = value.toInt(&ok); // as Qt reads it
                if (ok && span > 1)
                    spans.push_back({t.start + at, length, span, open.back(), rows[open.back()]});
            }
        }
        return true;
    });
    std::vector<Edit> edits;
    for (const Span &s : spans) {
        const qint64 room = std::max<qint64>(1, rows[s.table] - std::max<qint64>(s.row, 1) + 1);
        if (s.value > room)
            edits.push_back({s.at, s.length, QString::number(room)});
    }
    return applied(html, edits);
}

namespace {

// The rules of a page's style sheets for classes, and where the sheets are.
struct ClassRules {
    struct Rule {
        QString element; // empty: any element
        int order = 0;
        QString declarations;
    };
    std::vector<Rule> rules;
    QHash<QString, std::vector<int>> byClass; // class name -> its rules, in order
    std::vector<Edit> sheets;                 // each sheet with the class rules taken out
};

// Below this many class rules Qt's own matching costs little, and the page goes to Qt as it is.
constexpr int kFewClassRules = 64;

// Reads a style sheet; false when it holds anything the inlining could get wrong: at-rules,
// escapes, !important, selectors other than ".class", "element.class", "element" or "*", or
// declarations that could not stand in a style attribute.
bool readSheet(QStringView sheet, ClassRules &out, QString &kept)
{
    static const QRegularExpression classSelector(QStringLiteral("^([A-Za-z][A-Za-z0-9]*)?\\.([A-Za-z_-][A-Za-z0-9_-]*)$"));
    static const QRegularExpression elementSelector(QStringLiteral("^([A-Za-z][A-Za-z0-9]*|\\*)$"));
    QString text = sheet.toString();
    // Comments go first.
    for (qsizetype c = text.indexOf(QLatin1String("/*")); c >= 0; c = text.indexOf(QLatin1String("/*"), c)) {
        const qsizetype end = text.indexOf(QLatin1String("*/"), c + 2);
        if (end < 0)
            return false;
        text.replace(c, end + 2 - c, QLatin1String(" "));
    }
    if (text.contains(QLatin1Char('@')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1String("!important"))
        || text.contains(QLatin1String("<!--")) || text.contains(QLatin1String("-->")))
        return false;
    qsizetype i = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0)
            return QStringView(text).sliced(i).trimmed().isEmpty();
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            return false;
        const QStringView declarations = QStringView(text).sliced(open + 1, close - open - 1).trimmed();
        if (declarations.contains(u'{') || declarations.contains(u'"') || declarations.contains(u'\'')
            || declarations.contains(u'<') || declarations.contains(u'>') || declarations.contains(u'&'))
            return false;
        QString declared = declarations.toString();
        while (declared.endsWith(QLatin1Char(';')))
            declared.chop(1);
        QStringList others;
        for (const QStringView selector : QStringView(text).sliced(i, open - i).split(u',')) {
            const QString trimmed = selector.trimmed().toString();
            const QRegularExpressionMatch m = classSelector.match(trimmed);
            if (m.hasMatch()) {
                const int index = int(out.rules.size());
                out.rules.push_back({m.captured(1).toLower(), index, declared.trimmed()});
                out.byClass[m.captured(2)].push_back(index);
            } else if (elementSelector.match(trimmed).hasMatch()) {
                others.append(trimmed);
            } else {
                return false;
            }
        }
        if (!others.isEmpty())
            kept += others.join(QLatin1String(", ")) + QLatin1String(" { ") + declarations.toString() + QLatin1String(" }\n");
        i = close + 1;
    }
}

} // namespace

QString inlineClassRules(const QString &html)
{
    ClassRules rules;
    bool fit = true;
    scanTags(html, [&](const Tag &t) {
        if (t.cutOff || t.closing || !is(t.name, u"style"))
            return true;
        qsizetype end = html.indexOf(QLatin1String("</style"), t.end, Qt::CaseInsensitive);
        if (end < 0)
            end = html.size();
        QString kept;
        if (!readSheet(QStringView(html).sliced(t.end, end - t.end), rules, kept)) {
            fit = false;
            return false;
        }
        rules.sheets.push_back({t.end, end - t.end, kept});
        return true;
    });
    if (!fit || rules.rules.size() < size_t(kFewClassRules))
        return html;

    std::vector<Edit> edits = std::move(rules.sheets);
    qsizetype added = 0;
    std::vector<int> matched;
    scanTags(html, [&](const Tag &t) {
        if (t.cutOff || t.closing)
            return !t.cutOff;
        const QStringView tag = QStringView(html).sliced(t.start, t.end - t.start);
        const QString classes = attribute(tag, u"class");
        if (classes.isEmpty())
            return true;
        matched.clear();
        // Qt splits the attribute at spaces only and compares classes by case.
        for (QStringView name : QStringView(classes).split(u' ', Qt::SkipEmptyParts)) {
            const auto it = rules.byClass.constFind(name.toString());
            if (it == rules.byClass.cend())
                continue;
            for (const int r : *it) {
                const QString &element = rules.rules[size_t(r)].element;
                if (element.isEmpty() || is(t.name, element))
                    matched.push_back(r);
            }
        }
        if (matched.empty())
            return true;
        // The cascade: "element.class" before ".class" by specificity, then the sheet's order.
        std::sort(matched.begin(), matched.end(), [&](int a, int b) {
            const bool ea = !rules.rules[size_t(a)].element.isEmpty(), eb = !rules.rules[size_t(b)].element.isEmpty();
            return ea != eb ? eb : a < b;
        });
        matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
        QString style = QStringLiteral(" style=\"");
        for (const int r : matched)
            style += rules.rules[size_t(r)].declarations + QLatin1Char(';');
        style += QLatin1Char('"');
        added += style.size();
        if (added > html.size()) {
            fit = false;
            return false;
        }
        // First among the attributes: the element's own style and attributes come after it and
        // win, as they win over the style sheet.
        edits.push_back({t.start + 1 + t.name.size(), 0, style});
        return true;
    });
    if (!fit)
        return html;
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at < b.at; });
    return applied(html, edits);
}

namespace {

// Stands for a taken picture while Qt imports the page (another private-use character than
// the quick loader's).
constexpr char16_t PictureMarker = 0xE001;
// Below this many pictures Qt's own placing costs little.
constexpr int kFewPictures = 32;

// Imports nothing but markup: no resource is ever loaded from an address.
class BareDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

QString takePictures(const QString &html, std::vector<QString> &tags)
{
    tags.clear();
    if (html.contains(QChar(PictureMarker)))
        return html;
    std::vector<Edit> edits;
    bool fit = true;
    scanTags(html, [&](const Tag &t) {
        if (t.cutOff || t.closing || !is(t.name, u"img"))
            return !t.cutOff;
        QString tag = html.sliced(t.start, t.end - t.start);
        if (tag.contains(QLatin1String("float"), Qt::CaseInsensitive)) {
            fit = false; // placed beside the text as a frame: left to Qt
            return false;
        }
        edits.push_back({t.start, t.end - t.start, QString(QChar(PictureMarker))});
        tags.push_back(std::move(tag));
        return true;
    });
    if (!fit || tags.size() < size_t(kFewPictures)) {
        tags.clear();
        return html;
    }
    return applied(html, edits);
}

bool placePictures(QTextDocument &doc, const std::vector<QString> &tags)
{
    std::vector<int> positions;
    positions.reserve(tags.size());
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (qsizetype i = text.indexOf(QChar(PictureMarker)); i >= 0; i = text.indexOf(QChar(PictureMarker), i + 1))
            positions.push_back(b.position() + int(i));
    }
    if (positions.size() != tags.size())
        return false;
    // What Qt makes of each distinct tag alone: its name, size and own style.
    QHash<QString, QTextImageFormat> formats;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (size_t k = 0; k < tags.size(); ++k) {
        auto it = formats.find(tags[k]);
        if (it == formats.end()) {
            BareDocument alone;
            alone.setHtml(QStringLiteral("<html><body>") + tags[k] + QStringLiteral("</body></html>"));
            QTextImageFormat image;
            bool found = false;
            for (QTextBlock b = alone.begin(); b.isValid() && !found; b = b.next())
                for (auto f = b.begin(); !f.atEnd() && !found; ++f)
                    if (f.fragment().charFormat().isImageFormat()) {
                        image = f.fragment().charFormat().toImageFormat();
                        found = true;
                    }
            it = formats.insert(tags[k], found ? image : QTextImageFormat());
        }
        if (it->name().isEmpty() && !it->hasProperty(QTextFormat::ImageName)) {
            cursor.endEditBlock();
            return false;
        }
        // The marker's format is what the picture inherits from around it; its own wins.
        cursor.setPosition(positions[k] + 1);
        QTextImageFormat format;
        format.merge(cursor.charFormat());
        format.merge(*it);
        cursor.setPosition(positions[k]);
        cursor.setPosition(positions[k] + 1, QTextCursor::KeepAnchor);
        cursor.insertImage(format);
    }
    cursor.endEditBlock();
    return true;
}

namespace {

// Tags the first two paragraphs of each run of like paragraphs while Qt imports the page.
constexpr char16_t LikeMarker = 0xE002;
// Shorter runs are left to Qt: they cost it little.
constexpr int kFewLikeParagraphs = 8;

// Text Qt takes as it is in any white-space mode but nowrap (which the check after the import
// catches): no markup, entities, line ends, other spaces or runs of spaces, none at either end.
bool isPlainText(QStringView text)
{
    if (text.isEmpty() || text.front() == u' ' || text.back() == u' ')
        return false;
    QChar previous;
    for (const QChar c : text) {
        if (c == u'<' || c == u'&' || c.unicode() < 0x20 || (c.isSpace() && c != u' ') || (c == u' ' && previous == u' ')
            || (c.unicode() >= 0xE000 && c.unicode() <= 0xE0FF) || c == QChar::ObjectReplacementCharacter
            || c == QChar::ByteOrderMark || c.category() == QChar::Other_Format)
            return false;
        previous = c;
    }
    return true;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; });
}

// Style sheets whose selectors could tell paragraphs alike apart (by their place among their
// siblings) rule the runs out.
bool sheetsAllowRuns(const QString &html)
{
    bool allowed = true;
    scanTags(html, [&](const Tag &t) {
        if (t.cutOff || t.closing)
            return !t.cutOff;
        if (is(t.name, u"link")) {
            allowed = false;
        } else if (is(t.name, u"style")) {
            qsizetype end = html.indexOf(QLatin1String("</style"), t.end, Qt::CaseInsensitive);
            if (end < 0)
                end = html.size();
            int depth = 0;
            for (qsizetype i = t.end; i < end && allowed; ++i) {
                const QChar c = html[i];
                if (c == u'{')
                    ++depth;
                else if (c == u'}')
                    depth = std::max(0, depth - 1);
                else if (depth == 0 && (c == u':' || c == u'+' || c == u'~' || c == u'@'))
                    allowed = false;
            }
        }
        return allowed;
    });
    return allowed;
}

} // namespace

QString takeLikeParagraphs(const QString &html, LikeParagraphs &out)
{
    out.runs.clear();
    if (html.contains(QChar(LikeMarker)) || !html.contains(QLatin1String("</p"), Qt::CaseInsensitive))
        return html;
    struct Paragraph {
        qsizetype start = -1, tagEnd = -1, textEnd = -1, end = -1; // end: past its end tag
    };
    struct Current {
        Paragraph first, second, last;
        QStringView separator;
        // The texts after the second; the last of them stays in the page.
        std::vector<std::pair<qsizetype, qsizetype>> taken;
        qsizetype beforeLastEnd = -1; // past the end tag of the one before the last
        int length = 0;
    } run;
    std::vector<Edit> edits;
    const auto finish = [&] {
        if (run.length >= kFewLikeParagraphs) {
            // What follows a paragraph may change its block (white space Qt keeps takes its
            // bottom margin), so the last stays with Qt; the second, entered and left as those
            // in the middle are, gives them its formats.
            run.taken.pop_back();
            edits.push_back({run.first.tagEnd, 0, QString(QChar(LikeMarker))});
            edits.push_back({run.second.tagEnd, 0, QString(QChar(LikeMarker))});
            edits.push_back({run.second.end, run.beforeLastEnd - run.second.end, QString()});
            out.runs.push_back({html.sliced(run.first.tagEnd, run.first.textEnd - run.first.tagEnd),
                                html.sliced(run.second.tagEnd, run.second.textEnd - run.second.tagEnd),
                                std::move(run.taken)});
        }
        run = {};
    };
    Paragraph open; // a paragraph's start tag seen, its end tag not yet
    scanTags(html, [&](const Tag &t) {
        if (t.cutOff)
            return false;
        if (!t.closing && is(t.name, u"p")) {
            open = {t.start, t.end, -1, -1};
            return true;
        }
        if (t.closing && is(t.name, u"p") && open.start >= 0) {
            Paragraph p = open;
            open = {};
            p.textEnd = t.start;
            p.end = t.end;
            const QStringView tag = QStringView(html).sliced(p.start, p.tagEnd - p.start);
            if (!isPlainText(QStringView(html).sliced(p.tagEnd, p.textEnd - p.tagEnd))
                || tag.contains(u"white-space", Qt::CaseInsensitive)) {
                finish();
                return true;
            }
            const bool alike = run.length > 0 && isBlank(QStringView(html).sliced(run.last.end, p.start - run.last.end))
                && tag == QStringView(html).sliced(run.first.start, run.first.tagEnd - run.first.start);
            const QStringView between = alike ? QStringView(html).sliced(run.last.end, p.start - run.last.end) : QStringView();
            if (alike && run.length == 1) {
                run.second = p;
                run.separator = between;
            } else if (alike && between == run.separator) {
                run.taken.emplace_back(p.tagEnd, p.textEnd - p.tagEnd);
            } else {
                finish();
                run.first = p;
            }
            run.beforeLastEnd = run.last.end;
            run.last = p;
            ++run.length;
            return true;
        }
        // Any other tag ends the run; a start tag inside a paragraph makes it no plain one.
        open = {};
        finish();
        return true;
    });
    finish();
    if (out.runs.empty() || !sheetsAllowRuns(html)) {
        out.runs.clear();
        return html;
    }
    return applied(html, edits);
}

bool putLikeParagraphs(QTextDocument &doc, const QString &html, const LikeParagraphs &taken)
{
    std::vector<QTextBlock> marked;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(QChar(LikeMarker)))
            marked.push_back(b);
    if (marked.size() != 2 * taken.runs.size())
        return false;
    const auto holds = [](const QTextBlock &b, const QString &text) {
        const QString shown = b.text();
        // One fragment: the marker has the text's format (no anchor name took it).
        return shown.size() == text.size() + 1 && QStringView(shown).sliced(1) == text && b.begin().fragment().length() == shown.size();
    };
    for (size_t r = 0; r < taken.runs.size(); ++r)
        if (!holds(marked[2 * r], taken.runs[r].first) || !holds(marked[2 * r + 1], taken.runs[r].second)
            || marked[2 * r].next() != marked[2 * r + 1])
            return false;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (size_t r = 0; r < taken.runs.size(); ++r) {
        for (const QTextBlock &b : {marked[2 * r], marked[2 * r + 1]}) {
            cursor.setPosition(b.position());
            cursor.deleteChar();
        }
        const QTextBlock second = marked[2 * r + 1];
        const QTextBlockFormat blockFormat = second.blockFormat();
        const QTextCharFormat blockChar = second.charFormat();
        const QTextCharFormat text = second.begin().fragment().charFormat();
        cursor.setPosition(second.position() + second.length() - 1);
        for (const auto &[at, length] : taken.runs[r].taken) {
            cursor.insertBlock(blockFormat, blockChar);
            cursor.insertText(html.sliced(at, length), text);
        }
    }
    cursor.endEditBlock();
    return true;
}

} // namespace kp::htmlinput
