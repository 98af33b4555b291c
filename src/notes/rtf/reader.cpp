// The RTF reader: a loop over the tokenizer's tokens with an explicit stack of group states, so
// nesting costs heap, not call stack, and every token is looked at once.
#include "core/stoprequest.h"
#include "notes/notebody.h"
#include "notes/rtf/keywords.h"
#include "notes/rtf/metafile.h"
#include "notes/rtf/rtf.h"
#include "notes/rtf/tokenizer.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kp::rtf {

QString encodeLinkTarget(const QString &target)
{
    QString out;
    out.reserve(target.size());
    for (const QChar c : target) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char(' '))
            out += QLatin1String("%20");
        else
            out += c;
    }
    return out;
}

namespace {

// Groups deeper than this keep the state of the group at the limit; real files nest a few
// dozen levels at most.
constexpr int kMaxDepth = 1024;
// Tables in cells in cells ...: deeper levels of a damaged file are read into the deepest one.
constexpr int kMaxTableDepth = 8;
// Columns of one table. Qt keeps a table as a full grid, so one row of many cells in a long
// table would make every row that wide; a row's cells past the limit are read into its last
// cell, each as a paragraph of its own.
constexpr int kMaxTableColumns = 64;
// Widening a table costs Qt time by the square of its cells. Past this many rows a table is
// not widened: a row whose definition asks for more columns starts a new table, and cells
// past a row's definition are read into its last cell.
constexpr int kMaxWideningRows = 16;
// Cells of one table. Qt's removal of rows or columns searches the table's cell list once per
// cell removed, so cutting a table grown by doubling back to its rows costs the product of
// the two: a longer table goes on in a new one.
constexpr int kMaxTableCells = 8192;
// Items of one list object; see finishParagraph.
constexpr int kMaxBulletItems = 256;
constexpr int kMaxNumberedItems = 1000;
// What is kept of a list level's text.
constexpr qsizetype kMaxLevelText = 64;
// RTF measures in twips; the document lays out in pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;

const char *codecName(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28595: return "ISO-8859-5";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// \fcharset to code page; 0 means "the document's own".
int charsetCodePage(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // 0 ANSI, 1 default, 2 symbol and the rest: the document's code page
    }
}

// One decoder per code page, made on first use (ICU decoders are costly to create).
class Decoders {
public:
    QString decode(int codePage, QByteArrayView bytes)
    {
        return get(codePage).decode(bytes);
    }

private:
    QStringDecoder &get(int codePage)
    {
        auto it = m_decoders.find(codePage);
        if (it != m_decoders.end())
            return *it->second;
        std::unique_ptr<QStringDecoder> decoder;
        if (const char *name = codecName(codePage))
            decoder = std::make_unique<QStringDecoder>(name, QStringDecoder::Flag::Stateless);
        if (!decoder || !decoder->isValid())
            decoder = std::make_unique<QStringDecoder>("windows-1252", QStringDecoder::Flag::Stateless);
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>(QStringDecoder::Latin1);
        return *m_decoders.emplace(codePage, std::move(decoder)).first->second;
    }

    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

enum class Dest : std::uint8_t {
    Normal, FontTable, ColorTable, Pict, FieldInst, ListTable, List, ListLevel, LevelText,
    ListOverrideTable, ListOverride, Pn, Background, ShapeProp, ShapeName, ShapeValue, Upr,
    NestTableProps,
};

// What closing a group finishes.
enum class EndAction : std::uint8_t { None, FontTable, Pict, FieldInst, Field, ShapeProp, Pn, ListOverride };

enum class Underline : std::uint8_t { None, Single, Dotted, Dash, Wave };

struct CharState {
    int font = -1; // -1: the document's default font (\deff)
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    Underline underline = Underline::None;
    int fg = 0; // colour table index; 0 is "automatic"
    int bg = 0;
    int vertical = 0; // 1 superscript, 2 subscript
    int link = -1;    // index into Reader::m_links
    bool operator==(const CharState &) const = default;
};

struct ParaState {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0; // twips
    bool slMult = false;
    int shading = 0;
    bool pageBreakBefore = false;
    bool rtl = false;
    bool bottomBorder = false; // on an empty paragraph: a horizontal line
    int depth = 0; // table nesting: 0 outside tables, 1 in a table, 2 in a table in a cell, ...
    int ls = 0;
    int ilvl = 0;
    // Old-style (\pn) numbering: a QTextListFormat style, 0 for none.
    int pnStyle = 0;
    int pnLevel = 1;
    bool pnBullet = false;
};

struct Group {
    Dest dest = Dest::Normal;
    Dest outer = Dest::Normal; // the destination a \upr group replaced
    EndAction end = EndAction::None;
    bool star = false; // after \*: an unknown destination skips the group
    int uc = 1;
    CharState ch;
    ParaState para;
};

struct FontDef {
    QString name;
    int codePage = 0;
};

struct ListLevelDef {
    int nfc = 0;
    QString text;
};

struct ListDef {
    int id = 0;
    std::vector<ListLevelDef> levels;
};

struct CellDef {
    int right = 0;
    bool hMergeFirst = false, hMerge = false, vMergeFirst = false, vMerge = false;
    bool border = false;
    int bg = 0;
};

struct RowDef {
    std::vector<CellDef> cells;
    int align = 0;
};

enum class PictKind : std::uint8_t { Unknown, Png, Jpeg, Dib, Wmf, Emf };

struct Pict {
    bool active = false;
    PictKind kind = PictKind::Unknown;
    QByteArray data;
    int pendingNibble = -1;
    int picW = 0, picH = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
};

struct Field {
    QString instruction;
    int link = -1;
};

QTextListFormat::Style styleForNfc(int nfc, const QString &levelText)
{
    switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: break;
    }
    // A bullet: its character (after the length byte) tells the shape.
    const QString shown = levelText.mid(1);
    if (shown.contains(QLatin1Char('o')) || shown.contains(QChar(0x25CB)) || shown.contains(QChar(0x25E6)))
        return QTextListFormat::ListCircle;
    if (shown.contains(QChar(0xF0A7)) || shown.contains(QChar(0xF0A8)) || shown.contains(QChar(0x25A0))
        || shown.contains(QChar(0x25AA)))
        return QTextListFormat::ListSquare;
    return QTextListFormat::ListDisc;
}

// HYPERLINK "target" [\l "anchor"] [\o "tip"]: the encoded target, empty for other fields.
QString hyperlinkTarget(const QString &instruction)
{
    struct Word {
        QString text;
        bool quoted;
    };
    std::vector<Word> words;
    const qsizetype n = instruction.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = instruction[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Word w{{}, c == QLatin1Char('"')};
        if (w.quoted) {
            for (++i; i < n && instruction[i] != QLatin1Char('"'); ++i) {
                if (instruction[i] == QLatin1Char('\\') && i + 1 < n
                    && (instruction[i + 1] == QLatin1Char('\\') || instruction[i + 1] == QLatin1Char('"')))
                    ++i;
                w.text += instruction[i];
            }
            ++i; // the closing quote
        } else {
            for (; i < n && !instruction[i].isSpace(); ++i)
                w.text += instruction[i];
        }
        words.push_back(std::move(w));
    }
    if (words.empty() || words[0].text.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return {};
    QString url;
    QString anchor;
    for (size_t i = 1; i < words.size(); ++i) {
        const Word &w = words[i];
        if (!w.quoted && w.text.startsWith(QLatin1Char('\\'))) {
            const QString sw = w.text.mid(1).toLower();
            if ((sw == QLatin1String("l") || sw == QLatin1String("o") || sw == QLatin1String("t"))
                && i + 1 < words.size()) {
                if (sw == QLatin1String("l"))
                    anchor = words[i + 1].text;
                ++i;
            }
            continue;
        }
        if (url.isEmpty())
            url = w.text;
    }
    if (!anchor.isEmpty())
        url += QLatin1Char('#') + anchor;
    return encodeLinkTarget(url);
}

void appendLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint32 readLe32(const QByteArray &in, qsizetype at)
{
    if (at + 4 > in.size())
        return 0;
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(in[at + i]);
    return v;
}

quint16 readLe16(const QByteArray &in, qsizetype at)
{
    if (at + 2 > in.size())
        return 0;
    return quint16(quint8(in[at]) | (quint8(in[at + 1]) << 8));
}

// A device-independent bitmap in RTF lacks the file header a .bmp file has; put one in front.
// Empty when it is no bitmap.
QByteArray bmpFromDib(const QByteArray &dib)
{
    if (dib.size() < 40)
        return {};
    const quint32 headerSize = readLe32(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 paletteBytes = 0;
    if (headerSize >= 40) {
        const quint16 bits = readLe16(dib, 14);
        const quint32 compression = readLe32(dib, 16);
        quint32 colours = readLe32(dib, 32);
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        if (colours > 256)
            return {};
        paletteBytes = colours * 4;
        if (compression == 3 && headerSize == 40)
            paletteBytes += 12; // the three bit-field masks
    }
    QByteArray bmp("BM");
    appendLe32(bmp, quint32(14 + dib.size()));
    appendLe32(bmp, 0);
    appendLe32(bmp, 14 + headerSize + paletteBytes);
    bmp += dib;
    return bmp;
}

class Reader {
public:
    Reader(const QByteArray &rtf, QTextDocument &doc)
        : m_tokens(rtf), m_doc(doc), m_cursor(&doc)
    {
        m_groups.reserve(64);
        m_groups.push_back(Group{});
    }

    void run();

private:
    Group &top() { return m_groups.back(); }
    // The next token; the reading ends (m_stopped) once the program is asked to end, looked at
    // every few thousand tokens.
    Token nextToken();

    void pushGroup();
    void popGroup();
    void skipGroup();
    void endGroup(const Group &closed);

    void controlWord(const Token &t);
    void controlSymbol(char symbol);
    void destination(const Keyword &k);
    void characterWord(const Keyword &k, int value, bool on);
    void paragraphWord(const Keyword &k, int value, bool on);

    void appendBytes(QByteArrayView bytes);
    void appendText(const QString &text);
    void appendChar(char32_t c);
    void decodePending();
    void flush();

    int codePageFor(int font) const;
    QString fontName(int font) const;
    QColor colour(int index) const;
    QTextCharFormat charFormat(const CharState &ch);
    QTextBlockFormat blockFormat(const ParaState &p, bool inList) const;

    void ensureContext();
    void paragraphBreak(bool pageBreak);
    void finishParagraph();
    void cellEnd(int level);
    void rowEnd(int level);
    struct TableLevel;
    static void growColumns(TableLevel &t, int columns);
    static int columnLimit(const TableLevel &t);
    static int rowLimit(int columns);
    int definedColumns(int level) const;
    void startTable(int level, int columns = 0);
    void endTable();
    RowDef &rowDef();
    void finishPicture();
    void finish();

    Tokenizer m_tokens;
    QTextDocument &m_doc;
    QTextCursor m_cursor;
    Decoders m_decoders;
    std::vector<Group> m_groups;
    int m_overflow = 0; // groups opened beyond kMaxDepth and not yet closed
    bool m_overflowStar = false;
    bool m_done = false;
    bool m_stopped = false;
    unsigned m_tokensRead = 0;
    int m_ucSkip = 0;

    // Document tables.
    int m_codePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontDef> m_fonts;
    int m_fontEntry = -1;
    QByteArray m_fontNameBytes;
    std::vector<QColor> m_colours;
    int m_red = -1, m_green = -1, m_blue = -1;
    std::vector<ListDef> m_listDefs;
    QHash<int, size_t> m_listIndex; // \listid -> the first definition with it
    QHash<int, int> m_overrides; // \ls -> \listid
    int m_overrideListId = 0;
    int m_overrideLs = 0;
    QStringList m_links;

    // Text waiting to go into the document, all in one character format.
    QByteArray m_pendingBytes;
    int m_pendingCodePage = 0;
    QString m_pendingText;
    CharState m_cachedState;
    QTextCharFormat m_cachedFormat;
    bool m_haveCachedFormat = false;

    // Where the document stands.
    bool m_blockFromPar = false; // the cursor's block was opened by \par and holds nothing yet
    bool m_breakNext = false;
    QHash<qint64, QPointer<QTextList>> m_lists;
    QHash<qint64, QPointer<QTextList>> m_pnLists; // old-style lists run only while uninterrupted

    // The tables being built, outermost first: a table in a cell is one level deeper.
    struct TableLevel {
        QTextTable *table = nullptr;
        int row = 0, col = 0;
        int cursorRow = -1, cursorCol = -1;
        bool rowDone = false;
        bool breakDue = false; // a cell past the last column: its content starts a paragraph
        // The table grows by doubling and is cut to these at its end: every insertRows or
        // insertColumns makes Qt rebuild the table's whole grid on the next look-up.
        int usedRows = 1, usedColumns = 1;
        std::vector<RowDef> rows;
    };
    std::vector<TableLevel> m_tables;
    std::vector<RowDef> m_rowDefs; // the row definition being read, per level
    CellDef m_cellDef;

    Pict m_pict;
    std::vector<Field> m_fields;
    bool m_inBackground = false;
    QString m_spName, m_spValue;
    QColor m_background;
};

Token Reader::nextToken()
{
    if (m_tokensRead++ % 4096 == 0 && stopRequested()) {
        m_stopped = m_done = true;
        return Token{};
    }
    return m_tokens.next();
}

void Reader::run()
{
    while (!m_done) {
        Token t = nextToken();
        if (t.type == Token::End)
            break;

        if (m_ucSkip > 0) {
            // The fallback after \uN: N characters, a control word or \'hh counting as one.
            switch (t.type) {
            case Token::Text: {
                const qsizetype drop = qMin<qsizetype>(m_ucSkip, t.text.size());
                m_ucSkip -= int(drop);
                t.text = t.text.sliced(drop);
                if (t.text.isEmpty())
                    continue;
                break;
            }
            case Token::HexByte:
            case Token::ControlWord:
            case Token::ControlSymbol:
            case Token::Binary:
                --m_ucSkip;
                continue;
            default:
                m_ucSkip = 0;
                break;
            }
        }

        switch (t.type) {
        case Token::GroupStart:
            pushGroup();
            break;
        case Token::GroupEnd:
            popGroup();
            break;
        case Token::ControlWord:
            controlWord(t);
            break;
        case Token::ControlSymbol:
            controlSymbol(t.symbol);
            break;
        case Token::HexByte: {
            const char b = char(t.byte);
            appendBytes(QByteArrayView(&b, 1));
            break;
        }
        case Token::Text:
            appendBytes(t.text);
            break;
        case Token::Binary:
            if (top().dest == Dest::Pict)
                m_pict.data += t.text.toByteArray();
            break;
        case Token::End:
            break;
        }
    }
    if (!m_stopped)
        finish();
}

void Reader::pushGroup()
{
    flush();
    m_ucSkip = 0;
    m_overflowStar = false;
    if (int(m_groups.size()) >= kMaxDepth) {
        ++m_overflow;
        return;
    }
    Group g = top();
    g.end = EndAction::None;
    g.star = false;
    m_groups.push_back(std::move(g));
}

void Reader::popGroup()
{
    flush();
    m_ucSkip = 0;
    m_overflowStar = false;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_groups.size() <= 1)
        return; // a stray closing brace
    const Group closed = std::move(m_groups.back());
    m_groups.pop_back();
    endGroup(closed);
    if (m_groups.size() == 1)
        m_done = true; // the outermost group is closed: what follows is not part of the file
}

// Skips to the end of the current group; braces inside \binN data and escaped ones do not count.
void Reader::skipGroup()
{
    flush();
    int depth = 1;
    while (true) {
        const Token t = nextToken();
        if (t.type == Token::End)
            return;
        if (t.type == Token::GroupStart)
            ++depth;
        else if (t.type == Token::GroupEnd && --depth == 0)
            break;
    }
    popGroup();
}

void Reader::endGroup(const Group &closed)
{
    switch (closed.end) {
    case EndAction::None:
        break;
    case EndAction::FontTable:
        m_haveCachedFormat = false;
        if (m_fontEntry >= 0 && !m_fontNameBytes.isEmpty())
            m_fonts[m_fontEntry].name = m_decoders.decode(codePageFor(m_fontEntry), m_fontNameBytes).trimmed();
        m_fontNameBytes.clear();
        break;
    case EndAction::Pict:
        finishPicture();
        break;
    case EndAction::FieldInst:
        if (!m_fields.empty()) {
            const QString target = hyperlinkTarget(m_fields.back().instruction);
            if (!target.isEmpty()) {
                m_links.append(target);
                m_fields.back().link = int(m_links.size() - 1);
            }
        }
        break;
    case EndAction::Field:
        if (!m_fields.empty())
            m_fields.pop_back();
        break;
    case EndAction::ShapeProp:
        if (m_inBackground && m_spName.trimmed() == QLatin1String("fillColor")) {
            bool ok = false;
            const uint bgr = m_spValue.trimmed().toUInt(&ok);
            if (ok)
                m_background = QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
        }
        break;
    case EndAction::ListOverride:
        if (m_overrideLs > 0)
            m_overrides.insert(m_overrideLs, m_overrideListId);
        break;
    case EndAction::Pn: {
        ParaState &p = top().para;
        p.pnLevel = qBound(1, closed.para.pnLevel, 9);
        p.pnStyle = closed.para.pnBullet ? int(QTextListFormat::ListDisc)
                                         : (closed.para.pnStyle ? closed.para.pnStyle
                                                                : int(QTextListFormat::ListDecimal));
        break;
    }
    }
    if (closed.dest == Dest::Background && top().dest != Dest::Background)
        m_inBackground = false;
}

void Reader::controlWord(const Token &t)
{
    const Keyword *k = findKeyword(t.text);
    Group &g = top();
    const bool star = g.star;
    g.star = false;
    if (star && (!k || k->kind != Kind::Destination)) {
        skipGroup();
        return;
    }
    if (m_overflow > 0) {
        // Beyond the depth limit no group state is kept: only text is read, and groups
        // that would need a state of their own are skipped.
        const bool overflowStar = std::exchange(m_overflowStar, false);
        if (k && k->kind == Kind::Destination) {
            switch (k->id) {
            case Kw::Rtf: case Kw::Field: case Kw::FldRslt: case Kw::ShpPict: case Kw::Object:
            case Kw::Result: case Kw::ShpRslt: case Kw::Shp:
                return;
            default:
                skipGroup();
                return;
            }
        }
        if (overflowStar) {
            skipGroup();
            return;
        }
        if (!k || (k->kind != Kind::Symbol && k->id != Kw::U))
            return;
    }
    if (!k)
        return; // unknown words are ignored where they stand
    const int value = t.hasParam ? t.param : k->defaultValue;
    const bool on = k->kind == Kind::Toggle ? (!t.hasParam || t.param != 0) : true;

    switch (k->kind) {
    case Kind::Destination:
        destination(*k);
        return;
    case Kind::Symbol:
        break;
    default:
        if (k->id != Kw::U)
            flush();
        break;
    }

    const Dest dest = g.dest;
    switch (k->id) {
    // Document and fonts.
    case Kw::Ansi: m_codePage = 1252; return;
    case Kw::Mac: m_codePage = 10000; return;
    case Kw::Pc: m_codePage = 437; return;
    case Kw::Pca: m_codePage = 850; return;
    case Kw::AnsiCpg: m_codePage = value; return;
    case Kw::Deff: m_defaultFont = value; return;
    case Kw::F:
        if (dest == Dest::FontTable) {
            if (m_fontEntry >= 0 && !m_fontNameBytes.isEmpty())
                m_fonts[m_fontEntry].name = m_decoders.decode(codePageFor(m_fontEntry), m_fontNameBytes).trimmed();
            m_fontNameBytes.clear();
            m_fontEntry = value;
            m_fonts.insert(value, FontDef{});
        } else {
            g.ch.font = value;
        }
        return;
    case Kw::FCharset:
        if (dest == Dest::FontTable && m_fontEntry >= 0)
            m_fonts[m_fontEntry].codePage = charsetCodePage(value);
        return;
    case Kw::Cpg:
        if (dest == Dest::FontTable && m_fontEntry >= 0)
            m_fonts[m_fontEntry].codePage = value;
        return;
    case Kw::Red: m_red = qBound(0, value, 255); return;
    case Kw::Green: m_green = qBound(0, value, 255); return;
    case Kw::Blue: m_blue = qBound(0, value, 255); return;
    case Kw::Uc: g.uc = qBound(0, value, 16); return;
    case Kw::U: {
        int code = value;
        if (code < 0)
            code += 65536;
        appendChar(char32_t(code));
        m_ucSkip = g.uc;
        return;
    }

    // Lists and old-style numbering.
    case Kw::ListId:
        if (dest == Dest::List && !m_listDefs.empty()) {
            const size_t at = m_listDefs.size() - 1;
            if (auto it = m_listIndex.find(m_listDefs.back().id); it != m_listIndex.end() && *it == at)
                m_listIndex.erase(it);
            m_listDefs.back().id = value;
            if (!m_listIndex.contains(value))
                m_listIndex.insert(value, at);
        }
        else if (dest == Dest::ListOverride)
            m_overrideListId = value;
        return;
    case Kw::LevelNfc:
        if ((dest == Dest::ListLevel || dest == Dest::LevelText) && !m_listDefs.empty()
            && !m_listDefs.back().levels.empty())
            m_listDefs.back().levels.back().nfc = value;
        return;
    case Kw::PnLvl: g.para.pnLevel = value; return;
    case Kw::PnLvlBlt: g.para.pnBullet = true; return;
    case Kw::PnLvlBody: g.para.pnBullet = false; return;
    case Kw::PnDec: g.para.pnStyle = QTextListFormat::ListDecimal; return;
    case Kw::PnUcRm: g.para.pnStyle = QTextListFormat::ListUpperRoman; return;
    case Kw::PnLcRm: g.para.pnStyle = QTextListFormat::ListLowerRoman; return;
    case Kw::PnUcLtr: g.para.pnStyle = QTextListFormat::ListUpperAlpha; return;
    case Kw::PnLcLtr: g.para.pnStyle = QTextListFormat::ListLowerAlpha; return;

    // Tables.
    case Kw::TRowD: rowDef() = RowDef{}; m_cellDef = CellDef{}; return;
    case Kw::CellX:
        m_cellDef.right = value;
        if (rowDef().cells.size() < 1000) // a row of more cells than that is garbage
            rowDef().cells.push_back(m_cellDef);
        m_cellDef = CellDef{};
        return;
    case Kw::ClMgf: m_cellDef.hMergeFirst = true; return;
    case Kw::ClMrg: m_cellDef.hMerge = true; return;
    case Kw::ClVMgf: m_cellDef.vMergeFirst = true; return;
    case Kw::ClVMrg: m_cellDef.vMerge = true; return;
    case Kw::ClCbPat: m_cellDef.bg = value; return;
    case Kw::ClBrdr: m_cellDef.border = true; return;
    case Kw::TrQc: rowDef().align = 1; return;
    case Kw::TrQr: rowDef().align = 2; return;

    // Pictures.
    case Kw::PngBlip: m_pict.kind = PictKind::Png; return;
    case Kw::JpegBlip: m_pict.kind = PictKind::Jpeg; return;
    case Kw::DiBitmap: m_pict.kind = PictKind::Dib; return;
    case Kw::WMetafile: m_pict.kind = PictKind::Wmf; return;
    case Kw::EmfBlip: m_pict.kind = PictKind::Emf; return;
    case Kw::OtherPicture: m_pict.kind = PictKind::Unknown; return;
    case Kw::PicW: m_pict.picW = value; return;
    case Kw::PicH: m_pict.picH = value; return;
    case Kw::PicWGoal: m_pict.goalW = value; return;
    case Kw::PicHGoal: m_pict.goalH = value; return;
    case Kw::PicScaleX: m_pict.scaleX = value; return;
    case Kw::PicScaleY: m_pict.scaleY = value; return;

    // Breaks.
    case Kw::Par:
    case Kw::Sect:
        if (dest == Dest::Normal)
            paragraphBreak(false);
        return;
    case Kw::NestCell:
        if (dest == Dest::Normal)
            cellEnd(qMax(2, top().para.depth) - 1);
        return;
    case Kw::NestRow:
        if (dest == Dest::Normal || dest == Dest::NestTableProps)
            rowEnd(qMax(2, top().para.depth) - 1);
        return;
    case Kw::Page:
        if (dest == Dest::Normal)
            paragraphBreak(true);
        return;
    case Kw::Cell:
        if (dest == Dest::Normal)
            cellEnd(0);
        return;
    case Kw::Row:
        if (dest == Dest::Normal)
            rowEnd(0);
        return;

    // Characters.
    case Kw::Line: appendChar(QChar::LineSeparator); return;
    case Kw::Tab: appendChar(U'\t'); return;
    case Kw::EmDash: appendChar(0x2014); return;
    case Kw::EnDash: appendChar(0x2013); return;
    case Kw::EmSpace: appendChar(0x2003); return;
    case Kw::EnSpace: appendChar(0x2002); return;
    case Kw::QmSpace: appendChar(0x2005); return;
    case Kw::Bullet: appendChar(0x2022); return;
    case Kw::LQuote: appendChar(0x2018); return;
    case Kw::RQuote: appendChar(0x2019); return;
    case Kw::LDblQuote: appendChar(0x201C); return;
    case Kw::RDblQuote: appendChar(0x201D); return;
    case Kw::Zwj: appendChar(0x200D); return;
    case Kw::Zwnj: appendChar(0x200C); return;
    case Kw::LtrMark: appendChar(0x200E); return;
    case Kw::RtlMark: appendChar(0x200F); return;

    default:
        break;
    }

    if (k->id == Kw::Ls && dest == Dest::ListOverride) {
        m_overrideLs = value;
        return;
    }
    characterWord(*k, value, on);
    paragraphWord(*k, value, on);
}

void Reader::characterWord(const Keyword &k, int value, bool on)
{
    CharState &ch = top().ch;
    switch (k.id) {
    case Kw::Plain: {
        const int link = ch.link;
        ch = CharState{};
        ch.link = link; // \plain inside a link's result keeps the link
        break;
    }
    case Kw::B: ch.bold = on; break;
    case Kw::I: ch.italic = on; break;
    case Kw::Ul: ch.underline = on ? Underline::Single : Underline::None; break;
    case Kw::UlDotted: ch.underline = on ? Underline::Dotted : Underline::None; break;
    case Kw::UlDash: ch.underline = on ? Underline::Dash : Underline::None; break;
    case Kw::UlWave: ch.underline = on ? Underline::Wave : Underline::None; break;
    case Kw::UlNone: ch.underline = Underline::None; break;
    case Kw::Strike: ch.strike = on; break;
    case Kw::Hidden: ch.hidden = on; break;
    case Kw::Fs: ch.halfPoints = value > 0 && value <= 3276 ? value : 24; break;
    case Kw::Cf: ch.fg = value; break;
    case Kw::Cb:
    case Kw::Highlight:
    case Kw::ChCbPat: ch.bg = value; break;
    case Kw::Super: ch.vertical = 1; break;
    case Kw::Sub: ch.vertical = 2; break;
    case Kw::NoSuperSub: ch.vertical = 0; break;
    default: break;
    }
}

void Reader::paragraphWord(const Keyword &k, int value, bool on)
{
    ParaState &p = top().para;
    switch (k.id) {
    case Kw::Pard: {
        p = ParaState{};
        break;
    }
    case Kw::Ql: p.align = 0; break;
    case Kw::Qc: p.align = 1; break;
    case Kw::Qr: p.align = 2; break;
    case Kw::Qj: p.align = 3; break;
    case Kw::Li: p.li = value; break;
    case Kw::Ri: p.ri = value; break;
    case Kw::Fi: p.fi = value; break;
    case Kw::Sb: p.sb = value; break;
    case Kw::Sa: p.sa = value; break;
    case Kw::Sl: p.sl = value; break;
    case Kw::SlMult: p.slMult = value != 0; break;
    case Kw::CbPat: p.shading = value; break;
    case Kw::PageBB: p.pageBreakBefore = on; break;
    case Kw::RtlPar: p.rtl = true; break;
    case Kw::LtrPar: p.rtl = false; break;
    case Kw::Ls: p.ls = value; break;
    case Kw::Ilvl: p.ilvl = qBound(0, value, 8); break;
    case Kw::InTbl: p.depth = qMax(p.depth, 1); break;
    case Kw::BrdrB: p.bottomBorder = true; break;
    case Kw::Itap: p.depth = qBound(0, value, kMaxTableDepth); break;
    default: break;
    }
}

void Reader::destination(const Keyword &k)
{
    Group &g = top();
    const Dest dest = g.dest;
    switch (k.id) {
    case Kw::Rtf:
        return; // the outermost group; its body is the document
    case Kw::NestTableProps:
        if (dest != Dest::Normal)
            break;
        g.dest = Dest::NestTableProps; // a nested table's row definition and its \nestrow
        return;
    case Kw::FontTable:
        g.dest = Dest::FontTable;
        g.end = EndAction::FontTable;
        m_fontEntry = -1;
        return;
    case Kw::ColorTable:
        g.dest = Dest::ColorTable;
        m_haveCachedFormat = false;
        m_colours.clear();
        m_red = m_green = m_blue = -1;
        return;
    case Kw::ListTable:
        g.dest = Dest::ListTable;
        return;
    case Kw::List:
        if (dest != Dest::ListTable)
            break;
        g.dest = Dest::List;
        m_listDefs.push_back(ListDef{});
        if (!m_listIndex.contains(0))
            m_listIndex.insert(0, m_listDefs.size() - 1);
        return;
    case Kw::ListLevel:
        if (dest != Dest::List || m_listDefs.empty())
            break;
        g.dest = Dest::ListLevel;
        if (m_listDefs.back().levels.size() < 9)
            m_listDefs.back().levels.push_back(ListLevelDef{});
        return;
    case Kw::LevelText:
        if (dest != Dest::ListLevel)
            break;
        g.dest = Dest::LevelText;
        return;
    case Kw::ListOverrideTable:
        g.dest = Dest::ListOverrideTable;
        return;
    case Kw::ListOverride:
        if (dest != Dest::ListOverrideTable)
            break;
        g.dest = Dest::ListOverride;
        g.end = EndAction::ListOverride;
        m_overrideListId = 0;
        m_overrideLs = 0;
        return;
    case Kw::Pn:
        if (dest != Dest::Normal)
            break;
        g.dest = Dest::Pn;
        g.end = EndAction::Pn;
        g.para.pnStyle = 0;
        g.para.pnBullet = false;
        g.para.pnLevel = 1;
        return;
    case Kw::Pict:
        if (dest != Dest::Normal || m_pict.active)
            break;
        g.dest = Dest::Pict;
        g.end = EndAction::Pict;
        m_pict = Pict{};
        m_pict.active = true;
        return;
    case Kw::ShpPict:
    case Kw::Object:
    case Kw::Result:
    case Kw::ShpRslt:
        if (dest != Dest::Normal)
            break;
        return; // their content is ordinary document content
    case Kw::Field:
        if (dest != Dest::Normal)
            break;
        if (m_fields.size() >= 64)
            return; // nested that deep, a field is read as a plain group
        g.end = EndAction::Field;
        m_fields.push_back(Field{});
        return;
    case Kw::FldInst:
        if (dest != Dest::Normal || m_fields.empty())
            break;
        g.dest = Dest::FieldInst;
        g.end = EndAction::FieldInst;
        return;
    case Kw::FldRslt:
        if (dest != Dest::Normal)
            break;
        if (!m_fields.empty() && m_fields.back().link >= 0)
            g.ch.link = m_fields.back().link;
        return;
    case Kw::Background:
        if (dest != Dest::Normal)
            break;
        g.dest = Dest::Background;
        m_inBackground = true;
        return;
    case Kw::Shp:
        if (dest == Dest::Background || dest == Dest::Normal)
            return; // a shape in the body: its \shprslt is read, its \shpinst skipped
        break;
    case Kw::ShpInst:
        if (dest == Dest::Background)
            return;
        break;
    case Kw::Sp:
        if (dest != Dest::Background)
            break;
        g.dest = Dest::ShapeProp;
        g.end = EndAction::ShapeProp;
        m_spName.clear();
        m_spValue.clear();
        return;
    case Kw::Sn:
    case Kw::Sv:
        if (dest != Dest::ShapeProp)
            break;
        g.dest = k.id == Kw::Sn ? Dest::ShapeName : Dest::ShapeValue;
        return;
    case Kw::Upr:
        g.outer = dest;
        g.dest = Dest::Upr;
        return;
    case Kw::Ud:
        if (dest != Dest::Upr)
            break;
        g.dest = g.outer; // the Unicode form replaces the ANSI one
        return;
    default:
        break;
    }
    skipGroup();
}

void Reader::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}': {
        appendBytes(QByteArrayView(&symbol, 1));
        return;
    }
    case '~': appendChar(0x00A0); return;
    case '-': appendChar(0x00AD); return;
    case '_': appendChar(0x2011); return;
    case '*':
        if (m_overflow == 0)
            top().star = true;
        else
            m_overflowStar = true;
        return;
    case '\r':
    case '\n':
        if (top().dest == Dest::Normal) {
            flush();
            paragraphBreak(false);
        }
        return;
    default:
        return;
    }
}

int Reader::codePageFor(int font) const
{
    const auto it = m_fonts.constFind(font < 0 ? m_defaultFont : font);
    if (it != m_fonts.constEnd() && it->codePage != 0)
        return it->codePage;
    return m_codePage;
}

QString Reader::fontName(int font) const
{
    const auto it = m_fonts.constFind(font < 0 ? m_defaultFont : font);
    return it != m_fonts.constEnd() ? it->name : QString();
}

QColor Reader::colour(int index) const
{
    if (index <= 0 || index >= int(m_colours.size()))
        return {};
    return m_colours[size_t(index)];
}

void Reader::appendBytes(QByteArrayView bytes)
{
    Group &g = top();
    switch (g.dest) {
    case Dest::Normal: {
        if (g.ch.hidden)
            return;
        const int cp = codePageFor(g.ch.font);
        if (cp != m_pendingCodePage && !m_pendingBytes.isEmpty())
            decodePending();
        m_pendingCodePage = cp;
        for (const char c : bytes) {
            // Control characters are not text in RTF; a literal tab is.
            if (uchar(c) >= 0x20 || c == '\t')
                m_pendingBytes.append(c);
        }
        return;
    }
    case Dest::FontTable:
        for (const char c : bytes) {
            if (c == ';') {
                if (m_fontEntry >= 0)
                    m_fonts[m_fontEntry].name = m_decoders.decode(codePageFor(m_fontEntry), m_fontNameBytes).trimmed();
                m_fontNameBytes.clear();
            } else if (m_fontNameBytes.size() < 256) {
                m_fontNameBytes.append(c);
            }
        }
        return;
    case Dest::ColorTable:
        for (const char c : bytes) {
            if (c != ';')
                continue;
            if (m_colours.size() >= 65536)
                return;
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colours.push_back(QColor()); // "auto"
            else
                m_colours.push_back(QColor(qMax(m_red, 0), qMax(m_green, 0), qMax(m_blue, 0)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::Pict:
        for (const char c : bytes) {
            const int v = hexValue(c);
            if (v < 0)
                continue;
            if (m_pict.pendingNibble < 0) {
                m_pict.pendingNibble = v;
            } else {
                m_pict.data.append(char(m_pict.pendingNibble * 16 + v));
                m_pict.pendingNibble = -1;
            }
        }
        return;
    case Dest::FieldInst:
    case Dest::LevelText:
    case Dest::ShapeName:
    case Dest::ShapeValue:
        appendText(m_decoders.decode(codePageFor(g.ch.font), bytes));
        return;
    default:
        return;
    }
}

void Reader::appendText(const QString &text)
{
    Group &g = top();
    switch (g.dest) {
    case Dest::Normal:
        if (g.ch.hidden)
            return;
        decodePending();
        m_pendingText += text;
        return;
    case Dest::FieldInst:
        if (!m_fields.empty() && m_fields.back().instruction.size() < 65536)
            m_fields.back().instruction += text;
        return;
    case Dest::LevelText:
        if (!m_listDefs.empty() && !m_listDefs.back().levels.empty()) {
            // Only the first characters tell a bullet's shape; the rest is not kept.
            QString &kept = m_listDefs.back().levels.back().text;
            if (kept.size() < kMaxLevelText)
                kept += QStringView(text).left(kMaxLevelText - kept.size());
        }
        return;
    case Dest::ShapeName:
        m_spName += text.left(256);
        return;
    case Dest::ShapeValue:
        m_spValue += text.left(256);
        return;
    default:
        return;
    }
}

void Reader::appendChar(char32_t c)
{
    if ((c < 0x20 && c != U'\t') || c > 0x10FFFF)
        return;
    appendText(QString::fromUcs4(&c, 1));
}

void Reader::decodePending()
{
    if (m_pendingBytes.isEmpty())
        return;
    m_pendingText += m_decoders.decode(m_pendingCodePage, m_pendingBytes);
    m_pendingBytes.clear();
}

void Reader::flush()
{
    decodePending();
    if (m_pendingText.isEmpty())
        return;
    ensureContext();
    m_cursor.insertText(m_pendingText, charFormat(top().ch));
    m_pendingText.clear();
    m_blockFromPar = false;
}

QTextCharFormat Reader::charFormat(const CharState &ch)
{
    if (m_haveCachedFormat && ch == m_cachedState)
        return m_cachedFormat;
    QTextCharFormat f;
    const QString family = fontName(ch.font);
    if (!family.isEmpty())
        // The family as a string, which fontFamilies() gives as a one-name list: Qt's format
        // collection hashes a list by its type alone, so formats differing only in a font
        // name would all share one hash bucket and make every run's look-up linear.
        f.setProperty(QTextFormat::FontFamilies, family);
    f.setFontPointSize(ch.halfPoints / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    switch (ch.underline) {
    case Underline::None: break;
    case Underline::Single: f.setUnderlineStyle(QTextCharFormat::SingleUnderline); break;
    case Underline::Dotted: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case Underline::Dash: f.setUnderlineStyle(QTextCharFormat::DashUnderline); break;
    case Underline::Wave: f.setUnderlineStyle(QTextCharFormat::WaveUnderline); break;
    }
    if (ch.strike)
        f.setFontStrikeOut(true);
    if (const QColor c = colour(ch.fg); c.isValid())
        f.setForeground(c);
    if (const QColor c = colour(ch.bg); c.isValid())
        f.setBackground(c);
    if (ch.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (ch.link >= 0 && ch.link < m_links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[ch.link]);
    }
    m_cachedState = ch;
    m_cachedFormat = f;
    m_haveCachedFormat = true;
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState &p, bool inList) const
{
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    // A list indents its items itself; the paragraph's own indents describe the same space.
    if (!inList) {
        if (p.li != 0)
            f.setLeftMargin(p.li / kTwipsPerPixel);
        if (p.fi != 0)
            f.setTextIndent(p.fi / kTwipsPerPixel);
    }
    if (p.ri != 0)
        f.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.sb != 0)
        f.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa != 0)
        f.setBottomMargin(p.sa / kTwipsPerPixel);
    if (p.sl != 0) {
        if (p.slMult && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    if (const QColor c = colour(p.shading); c.isValid())
        f.setBackground(c);
    if (p.pageBreakBefore || m_breakNext)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    return f;
}

// Moves the cursor to where content of the current paragraph belongs: into the table being
// built (a new row or cell when one is due), or out of it.
void Reader::ensureContext()
{
    const int depth = top().para.depth;
    while (int(m_tables.size()) > depth)
        endTable();
    for (int level = 0; level < depth; ++level) {
        if (level == int(m_tables.size()))
            startTable(level); // at the cursor: in the enclosing table's current cell
        if (const TableLevel &current = m_tables[size_t(level)]; current.rowDone) {
            const int columns = current.table->columns();
            const int used = current.usedColumns;
            const bool wider = current.usedRows > kMaxWideningRows && definedColumns(level) > columns;
            const bool full = current.usedRows >= rowLimit(columns);
            if (wider || full) {
                while (int(m_tables.size()) > level)
                    endTable();
                startTable(level, wider ? definedColumns(level) : used);
            }
        }
        TableLevel &t = m_tables[size_t(level)];
        if (t.rowDone) {
            ++t.row;
            t.col = 0;
            t.rowDone = false;
            t.breakDue = false;
            t.usedRows = t.row + 1;
            if (t.row >= t.table->rows())
                t.table->appendRows(qMin(t.table->rows(), rowLimit(t.table->columns()) - t.table->rows()));
        }
        if (t.row != t.cursorRow || t.col != t.cursorCol) {
            // Leaving a cell ends the tables inside it.
            while (int(m_tables.size()) > level + 1)
                endTable();
            growColumns(t, t.col + 1);
            m_cursor = t.table->cellAt(t.row, t.col).firstCursorPosition();
            t.cursorRow = t.row;
            t.cursorCol = t.col;
            m_blockFromPar = false;
        }
        if (t.breakDue) {
            t.breakDue = false;
            m_cursor.insertBlock(QTextBlockFormat(), charFormat(top().ch));
        }
    }
}

void Reader::paragraphBreak(bool pageBreak)
{
    flush();
    ensureContext();
    finishParagraph();
    m_cursor.insertBlock(QTextBlockFormat(), charFormat(top().ch));
    m_blockFromPar = true;
    m_breakNext = pageBreak;
}

void Reader::finishParagraph()
{
    const ParaState &p = top().para;
    qint64 key = 0;
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int indent = 1;
    if (p.ls > 0) {
        key = (qint64(p.ls) << 4) | p.ilvl;
        indent = p.ilvl + 1;
        const int listId = m_overrides.value(p.ls, -1);
        if (auto it = m_listIndex.constFind(listId); it != m_listIndex.cend()) {
            const ListDef &def = m_listDefs[*it];
            if (size_t(p.ilvl) < def.levels.size()) {
                const ListLevelDef &level = def.levels[size_t(p.ilvl)];
                style = styleForNfc(level.nfc, level.text);
            }
        }
    } else if (p.pnStyle != 0) {
        key = -((qint64(p.pnStyle) << 4) | p.pnLevel);
        style = QTextListFormat::Style(p.pnStyle);
        indent = p.pnLevel;
    }
    if (p.pnStyle == 0 && p.ls <= 0)
        m_pnLists.clear(); // an ordinary paragraph ends old-style lists

    // Each setter is a look-up in the document's trees: paragraphs that already have their
    // formats (most of them: a new block takes the current ones) are left alone.
    const QTextBlock block = m_cursor.block();
    if (const QTextBlockFormat f = blockFormat(p, key != 0); block.blockFormat() != f)
        m_cursor.setBlockFormat(f);
    if (block.length() == 1) { // an empty line keeps its font's height
        if (const QTextCharFormat f = charFormat(top().ch); block.charFormat() != f)
            m_cursor.setBlockCharFormat(f);
    }
    if (p.bottomBorder && m_cursor.block().length() == 1) {
        // An empty paragraph drawn as its bottom border is how RTF keeps a horizontal line.
        QTextBlockFormat f = m_cursor.blockFormat();
        f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
        m_cursor.setBlockFormat(f);
    }
    m_breakNext = false;
    if (key == 0)
        return;
    QPointer<QTextList> &list = key > 0 ? m_lists[key] : m_pnLists[key];
    // Qt touches every item of a list when one is added, so a long list is carried on in a
    // new list object of the same look: bullets show no seam, numbers start again.
    const int most = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                             || style == QTextListFormat::ListSquare
                         ? kMaxBulletItems
                         : kMaxNumberedItems;
    if (list && list->count() < most) {
        list->add(m_cursor.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(style);
        lf.setIndent(indent);
        list = m_cursor.createList(lf);
    }
}

// Ends a cell of the table at `level` (0 the outermost): \cell for tables in the text,
// \nestcell for tables in cells.
void Reader::cellEnd(int level)
{
    flush();
    ParaState &p = top().para;
    p.depth = qMax(p.depth, level + 1); // a cell mark means a table even where \intbl is missing
    ensureContext();
    finishParagraph();
    TableLevel &t = m_tables[size_t(level)];
    if (t.col + 1 < columnLimit(t))
        ++t.col;
    else
        t.breakDue = true; // the next cell's content goes below, in this one
    m_blockFromPar = false;
}

void Reader::rowEnd(int level)
{
    flush();
    if (int(m_tables.size()) <= level)
        return;
    while (int(m_tables.size()) > level + 1)
        endTable();
    TableLevel &t = m_tables[size_t(level)];
    if (t.rowDone)
        return;
    const RowDef &def = size_t(level) < m_rowDefs.size() ? m_rowDefs[size_t(level)] : RowDef{};
    if (int(t.rows.size()) <= t.row)
        t.rows.resize(size_t(t.row) + 1);
    t.rows[size_t(t.row)] = def;
    growColumns(t, int(def.cells.size()));
    t.rowDone = true;
}

// The row definition keywords describe: the outermost table's rows, except inside
// \nesttableprops, where they describe the rows of the table the paragraph is in.
// At least `columns` columns, by doubling.
int Reader::rowLimit(int columns)
{
    return qMax(kMaxWideningRows + 1, kMaxTableCells / qMax(1, columns));
}

int Reader::columnLimit(const TableLevel &t)
{
    return t.usedRows > kMaxWideningRows ? t.table->columns() : kMaxTableColumns;
}

// The columns the row definition being read at a level asks for.
int Reader::definedColumns(int level) const
{
    return size_t(level) < m_rowDefs.size() ? int(qMin(m_rowDefs[size_t(level)].cells.size(), size_t(kMaxTableColumns))) : 0;
}

void Reader::growColumns(TableLevel &t, int columns)
{
    columns = qMin(columns, columnLimit(t));
    t.usedColumns = qMax(t.usedColumns, columns);
    const int have = t.table->columns();
    if (columns > have)
        t.table->appendColumns(qMax(columns - have, have));
}

RowDef &Reader::rowDef()
{
    const Group &g = top();
    const size_t level = g.dest == Dest::NestTableProps ? size_t(qMax(2, g.para.depth) - 1) : 0;
    if (m_rowDefs.size() <= level)
        m_rowDefs.resize(level + 1);
    return m_rowDefs[level];
}

void Reader::startTable(int level, int columns)
{
    // The empty paragraph a \par opened before the table would stay above it as an extra line
    // (in a cell: when a paragraph of the same cell comes before it).
    bool dropEmpty = m_blockFromPar && m_cursor.block().length() == 1 && m_cursor.block().previous().isValid();
    if (dropEmpty && level > 0) {
        const TableLevel &host = m_tables[size_t(level) - 1];
        dropEmpty = m_cursor.block().previous().position() >= host.table->cellAt(host.cursorRow, host.cursorCol).firstPosition();
    }
    if (dropEmpty)
        m_cursor.deletePreviousChar();
    QTextTableFormat tf;
    tf.setCellPadding(4);
    tf.setCellSpacing(0);
    tf.setBorder(0);
    tf.setBorderCollapse(true);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // A table in a cell gets its row definitions after each row's cells: it starts with one
    // column and grows, rather than take the last nested table's definition.
    const size_t defined = columns > 0 ? size_t(columns) : level == 0 && !m_rowDefs.empty() ? m_rowDefs.front().cells.size() : 0;
    TableLevel t;
    t.table = m_cursor.insertTable(1, qBound(1, int(defined), kMaxTableColumns), tf);
    t.usedColumns = t.table->columns();
    t.cursorRow = 0;
    t.cursorCol = 0;
    m_tables.push_back(std::move(t));
    m_blockFromPar = false;
}

// Ends the innermost table being built: column widths, borders, cell colours and merges
// from its row definitions, and the cursor after it.
void Reader::endTable()
{
    TableLevel level = std::move(m_tables.back());
    m_tables.pop_back();
    QTextTable *table = level.table;
    if (table->rows() > level.usedRows)
        table->removeRows(level.usedRows, table->rows() - level.usedRows);
    if (table->columns() > level.usedColumns)
        table->removeColumns(level.usedColumns, table->columns() - level.usedColumns);
    const std::vector<RowDef> &tableRows = level.rows;
    const int rows = table->rows();
    const int columns = table->columns();

    QTextTableFormat tf = table->format();
    bool borders = false;
    if (!tableRows.empty()) {
        const RowDef &first = tableRows.front();
        QList<QTextLength> widths;
        int left = 0;
        for (const CellDef &cell : first.cells) {
            if (widths.size() >= columns)
                break;
            const int width = cell.right - left;
            left = cell.right;
            if (width <= 0) {
                widths.clear();
                break;
            }
            widths.append(QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
        }
        if (!widths.isEmpty()) {
            while (widths.size() < columns)
                widths.append(QTextLength());
            tf.setColumnWidthConstraints(widths);
        }
        if (first.align == 1)
            tf.setAlignment(Qt::AlignHCenter);
        else if (first.align == 2)
            tf.setAlignment(Qt::AlignRight);
    }
    for (const RowDef &row : tableRows)
        for (const CellDef &cell : row.cells)
            borders = borders || cell.border;
    tf.setBorder(borders ? 1 : 0);
    table->setFormat(tf);

    // Cell backgrounds, then merged cells (Qt moves merged cells' content into the first).
    for (int r = 0; r < rows && r < int(tableRows.size()); ++r) {
        const auto &cells = tableRows[size_t(r)].cells;
        for (int c = 0; c < columns && c < int(cells.size()); ++c) {
            const QColor bg = colour(cells[size_t(c)].bg);
            if (!bg.isValid())
                continue;
            QTextTableCell cell = table->cellAt(r, c);
            QTextCharFormat cf = cell.format();
            cf.setBackground(bg);
            cell.setFormat(cf);
        }
    }
    for (int r = 0; r < rows && r < int(tableRows.size()); ++r) {
        const auto &cells = tableRows[size_t(r)].cells;
        for (int c = 0; c < columns && c < int(cells.size()); ++c) {
            const CellDef &cell = cells[size_t(c)];
            int colSpan = 1;
            if (cell.hMergeFirst)
                while (c + colSpan < columns && c + colSpan < int(cells.size()) && cells[size_t(c + colSpan)].hMerge)
                    ++colSpan;
            int rowSpan = 1;
            if (cell.vMergeFirst)
                while (r + rowSpan < rows && r + rowSpan < int(tableRows.size())
                       && c < int(tableRows[size_t(r + rowSpan)].cells.size())
                       && tableRows[size_t(r + rowSpan)].cells[size_t(c)].vMerge)
                    ++rowSpan;
            const QTextTableCell existing = table->cellAt(r, c);
            // Only a cell not already covered by an earlier merge may start one.
            if ((colSpan > 1 || rowSpan > 1) && existing.row() == r && existing.column() == c
                && existing.rowSpan() == 1 && existing.columnSpan() == 1)
                table->mergeCells(r, c, rowSpan, colSpan);
        }
    }
    if (m_tables.empty())
        m_cursor.movePosition(QTextCursor::End);
    else
        m_cursor.setPosition(table->lastPosition() + 1); // back in the enclosing cell
    m_blockFromPar = false;
}

void Reader::finishPicture()
{
    Pict pict = std::move(m_pict);
    m_pict = Pict{};
    QByteArray bytes;
    const char *mime = nullptr;
    QImage image;
    switch (pict.kind) {
    case PictKind::Png:
    case PictKind::Jpeg:
        mime = pict.kind == PictKind::Png ? "image/png" : "image/jpeg";
        image = notebody::decodePicture(m_doc, pict.data, pict.kind == PictKind::Png ? "PNG" : "JPEG");
        if (image.isNull())
            return;
        bytes = std::move(pict.data);
        break;
    case PictKind::Dib:
    case PictKind::Wmf:
    case PictKind::Emf: {
        const QByteArray bmp = bmpFromDib(pict.kind == PictKind::Wmf   ? bitmapFromWmf(pict.data)
                                          : pict.kind == PictKind::Emf ? bitmapFromEmf(pict.data)
                                                                       : pict.data);
        if (bmp.isEmpty())
            return;
        bool placeholder = false;
        image = notebody::decodePicture(m_doc, bmp, "BMP", &placeholder);
        if (image.isNull())
            return;
        // Kept as PNG; a bitmap past the picture budget (shown as a placeholder) keeps its own bytes.
        const bool decoded = !placeholder;
        bytes = decoded ? notebody::pngBytes(image) : bmp;
        if (bytes.isEmpty())
            return;
        mime = decoded ? "image/png" : "image/bmp";
        break;
    }
    case PictKind::Unknown:
        return; // device-dependent bitmaps and the like: the text around them stays
    }

    const QString name = notebody::imageName(bytes, mime);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);

    auto size = [](int goal, int pixels, int scale) {
        const double s = (scale > 0 && scale <= 10000 ? scale : 100) / 100.0;
        const double px = goal > 0 ? goal / kTwipsPerPixel * s : pixels * s;
        return qBound(1.0, px, 20000.0);
    };
    QTextImageFormat f;
    f.merge(charFormat(top().ch));
    f.setName(name);
    f.setWidth(size(pict.goalW, image.width(), pict.scaleX));
    f.setHeight(size(pict.goalH, image.height(), pict.scaleY));
    flush();
    ensureContext();
    m_cursor.insertImage(f);
    m_blockFromPar = false;
}

void Reader::finish()
{
    // A truncated file: close what is open, so fields, pictures and tables end as read.
    while (m_groups.size() > 1) {
        flush();
        const Group closed = std::move(m_groups.back());
        m_groups.pop_back();
        endGroup(closed);
    }
    flush();
    if (!m_tables.empty()) {
        if (m_tables.back().cursorRow >= 0)
            finishParagraph(); // the paragraph open in a cell
        while (!m_tables.empty())
            endTable();
    } else if (m_blockFromPar && m_cursor.block().length() == 1 && m_cursor.block().previous().isValid()) {
        // A final \par ends the last paragraph; it opens no empty one.
        m_cursor.deletePreviousChar();
    } else {
        finishParagraph();
    }
    if (m_background.isValid()) {
        QTextFrameFormat ff = m_doc.rootFrame()->frameFormat();
        ff.setBackground(m_background);
        m_doc.rootFrame()->setFrameFormat(ff);
    }
}

} // namespace

void read(const QByteArray &rtf, QTextDocument &doc)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    notebody::resetPictureBudget(doc);
    // One edit block for the whole read: inside it the cursor does not lay out the paragraph
    // after every insertion, which would make long paragraphs quadratic.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    Reader(rtf, doc).run();
    edit.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

} // namespace kp::rtf
