/*
 * Turns statements of the Jet dialect that create tables and indexes or add columns into SQLite's
 * SQL, and hands other statements on unchanged. translate() cuts the text into tokens and picks a
 * function by the leading words; that function walks the one Parser from the first token to the
 * last and collects SQL in a Translation. Text it cannot follow ends in an EngineError, and
 * nothing is executed here. columnFromDeclaration() goes the other way and reads a column's type
 * back from the declaration columnSql() wrote, so the two must change together.
 */
#include "storage/jetsql.h"

#include <QRegularExpression>

namespace kp::engine::jetsql {
namespace {

// Quotes and brackets are already taken off text, so kind is what keeps the name [table] from
// being taken for the keyword.
struct Token {
    enum Kind { End, Word, Quoted, Number, String, Symbol };
    Kind kind = End;
    QString text;
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Splits a statement into tokens; comments and white space are dropped. Returns false on an
// unterminated quote.
bool tokenize(const QString &sql, QVector<Token> &tokens)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            tokens.append({Token::Word, sql.mid(start, i - start)});
        } else if (c.isDigit()) {
            // Digits only: 1.5 becomes the three tokens 1, . and 5, and a minus sign is a symbol
            // of its own.
            const qsizetype start = i;
            while (i < n && sql[i].isDigit())
                ++i;
            tokens.append({Token::Number, sql.mid(start, i - start)});
        } else if (c == u'[') {
            // Brackets know no doubling: the name ends at the first closing one. [] gives an empty
            // text, which identifier() refuses.
            const qsizetype end = sql.indexOf(u']', i + 1);
            if (end < 0)
                return false;
            tokens.append({Token::Quoted, sql.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c == u'"' || c == u'`' || c == u'\'') {
            // A doubled quote stands for itself inside the quotes.
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                // In 'it''s' the quote after it is followed by another, so one is kept and both
                // are skipped; the last quote stands alone and ends the token.
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            tokens.append({c == u'\'' ? Token::String : Token::Quoted, text});
        } else {
            tokens.append({Token::Symbol, QString(c)});
            ++i;
        }
    }
    // peek() relies on this token: there is one to return even for an empty statement.
    tokens.append({Token::End, QString()});
    return true;
}

// width stays 0 for every type but Text, where columnDef() sets 1 to 255.
struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Integer;
    int width = 0;
    bool notNull = false;
};

// A cursor over the tokens. The accept methods move on only when they match and return false
// otherwise; the expect methods, identifier() and number() throw instead. Nothing moves past the
// End token, and m_tokens does not change after construction, so a reference from peek() stays
// valid while the cursor moves.
class Parser {
public:
    Parser(const QString &sql, QVector<Token> tokens) : m_sql(sql), m_tokens(std::move(tokens)) {}

    [[noreturn]] void fail(const QString &why) const
    {
        throw EngineError(QStringLiteral("Cannot understand the statement \"") + m_sql
                          + QStringLiteral("\": ") + why);
    }

    const Token &peek(int ahead = 0) const
    {
        // Looking past the end gives End again, so a statement of one word can be tested two
        // tokens ahead.
        const qsizetype at = std::min<qsizetype>(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[at];
    }
    bool isWord(const char *word, int ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool acceptWord(const char *word)
    {
        if (!isWord(word))
            return false;
        ++m_pos;
        return true;
    }
    void expectWord(const char *word)
    {
        if (!acceptWord(word))
            fail(QStringLiteral("expected \"%1\"%2").arg(QLatin1String(word), near()));
    }
    bool acceptSymbol(char symbol)
    {
        const Token &t = peek();
        if (t.kind != Token::Symbol || t.text != QLatin1Char(symbol))
            return false;
        ++m_pos;
        return true;
    }
    void expectSymbol(char symbol)
    {
        if (!acceptSymbol(symbol))
            fail(QStringLiteral("expected \"%1\"%2").arg(QString(QLatin1Char(symbol)), near()));
    }
    // Takes keywords as well, so a column may be called Date without quotes; the SQL built from it
    // quotes the name.
    QString identifier(const char *what)
    {
        const Token &t = peek();
        if (t.kind != Token::Word && t.kind != Token::Quoted)
            fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
        if (t.text.isEmpty())
            fail(QStringLiteral("empty %1").arg(QLatin1String(what)));
        ++m_pos;
        return t.text;
    }
    int number(const char *what)
    {
        const Token &t = peek();
        bool ok = false;
        // toInt() clears ok on overflow, so 99999999999 is refused like a missing number.
        const int value = t.kind == Token::Number ? t.text.toInt(&ok) : 0;
        if (!ok)
            fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
        ++m_pos;
        return value;
    }
    void expectEnd()
    {
        // Semicolons at the end are dropped; a second statement after them is refused.
        while (acceptSymbol(';')) {
        }
        if (peek().kind != Token::End)
            fail(QStringLiteral("unexpected text") + near());
    }
    QString near() const
    {
        const Token &t = peek();
        return t.kind == Token::End ? QStringLiteral(" at the end")
                                    : QStringLiteral(" near \"") + t.text + QLatin1Char('"');
    }

    // Leaves the cursor on whatever follows the definition, for the caller to judge. Title
    // text(50) not null gives width 50 and notNull; integer(4) stops at the bracket, which the
    // caller then refuses.
    ColumnDef columnDef()
    {
        ColumnDef def;
        def.name = identifier("a column name");
        const Token &typeToken = peek();
        if (typeToken.kind != Token::Word)
            fail(QStringLiteral("expected the type of column ") + def.name + near());
        const QString type = typeToken.text.toLower();
        // The cursor now stands behind the type, so the message for an unknown type names
        // typeToken instead of using near().
        ++m_pos;
        if (type == QLatin1String("counter"))
            def.type = ColumnType::Counter;
        else if (type == QLatin1String("integer"))
            def.type = ColumnType::Integer;
        else if (type == QLatin1String("text"))
            def.type = ColumnType::Text;
        else if (type == QLatin1String("longbinary"))
            def.type = ColumnType::LongBinary;
        else if (type == QLatin1String("yesno"))
            def.type = ColumnType::YesNo;
        else if (type == QLatin1String("date"))
            def.type = ColumnType::Date;
        else if (type == QLatin1String("time"))
            def.type = ColumnType::Time;
        else if (type == QLatin1String("datetime"))
            def.type = ColumnType::DateTime;
        else
            fail(QStringLiteral("unknown type \"%1\" of column %2").arg(typeToken.text, def.name));
        if (def.type == ColumnType::Text) {
            def.width = 255;
            if (acceptSymbol('(')) {
                def.width = number("a text width");
                if (def.width < 1 || def.width > 255)
                    fail(QStringLiteral("text width of column %1 must be 1 to 255").arg(def.name));
                expectSymbol(')');
            }
        }
        if (acceptWord("not")) {
            expectWord("null");
            def.notNull = true;
        }
        return def;
    }

private:
    QString m_sql;
    QVector<Token> m_tokens;
    qsizetype m_pos = 0;
};

// Dates, times, yes/no and binary columns are declared with two words: the first lets
// columnFromDeclaration() tell them apart, the second sets SQLite's affinity. DATE alone would get
// numeric affinity; DATE REAL gets real.
QString columnSql(const QString &table, const ColumnDef &def)
{
    const QString name = quoteIdentifier(def.name);
    QString sql = name + QLatin1Char(' ');
    switch (def.type) {
    case ColumnType::Counter:
        // A rowid alias: the row's key itself; AUTOINCREMENT so numbers are never reused.
        sql += QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
    case ColumnType::Integer:
        sql += QLatin1String("INTEGER");
        break;
    // For Title text(50) the check is length("Title") <= 50. A null passes, since SQLite takes a
    // null result as no violation. The constraint's name is the whole widthMessage() text, which
    // SQLite repeats in its error when the check fails.
    case ColumnType::Text:
        // The check backs up our own width test for statements that write directly.
        sql += QStringLiteral("TEXT(%1) CONSTRAINT %2 CHECK(length(%3) <= %1)")
                   .arg(def.width)
                   .arg(quoteIdentifier(widthMessage(table, def.name, def.width)), name);
        break;
    case ColumnType::LongBinary:
        sql += QLatin1String("LONGBINARY BLOB");
        break;
    case ColumnType::YesNo:
        sql += QLatin1String("YESNO INTEGER");
        break;
    case ColumnType::Date:
        sql += QLatin1String("DATE REAL");
        break;
    case ColumnType::Time:
        sql += QLatin1String("TIME REAL");
        break;
    case ColumnType::DateTime:
        sql += QLatin1String("DATETIME REAL");
        break;
    }
    if (def.notNull)
        sql += QLatin1String(" NOT NULL");
    return sql;
}

Translation createTable(Parser &p)
{
    p.expectWord("create");
    p.expectWord("table");
    bool ifNotExists = false;
    if (p.acceptWord("if")) {
        p.expectWord("not");
        p.expectWord("exists");
        ifNotExists = true;
    }
    const QString table = p.identifier("a table name");
    p.expectSymbol('(');
    QStringList columns;
    bool hasCounter = false;
    do {
        const ColumnDef def = p.columnDef();
        // A second counter would mean a second PRIMARY KEY, which SQLite refuses.
        if (def.type == ColumnType::Counter) {
            if (hasCounter)
                p.fail(QStringLiteral("a table has at most one counter column"));
            hasCounter = true;
        }
        columns.append(columnSql(table, def));
    } while (p.acceptSymbol(','));
    p.expectSymbol(')');
    p.expectEnd();
    Translation t;
    t.changesSchema = true;
    t.statements.append(QStringLiteral("CREATE TABLE ")
                        + (ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString())
                        + quoteIdentifier(table) + QStringLiteral(" (")
                        + columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return t;
}

// The table must exist already: columnsOf supplies its columns, and an empty answer counts as no
// table. CREATE UNIQUE INDEX ByName ON Items (Name DESC) becomes CREATE UNIQUE INDEX
// "ByName_Items" ON "Items" ("Name" DESC).
Translation createIndex(Parser &p, const ColumnLookup &columnsOf)
{
    p.expectWord("create");
    const bool unique = p.acceptWord("unique");
    p.expectWord("index");
    const QString index = p.identifier("an index name");
    p.expectWord("on");
    const QString table = p.identifier("a table name");
    const QVector<ColumnInfo> tableColumns = columnsOf(table);
    if (tableColumns.isEmpty())
        p.fail(QStringLiteral("there is no table ") + table);

    p.expectSymbol('(');
    QStringList parts;
    const ColumnInfo *single = nullptr;
    do {
        const QString column = p.identifier("a column name");
        const ColumnInfo *found = nullptr;
        for (const ColumnInfo &info : tableColumns)
            if (info.name.compare(column, Qt::CaseInsensitive) == 0)
                found = &info;
        if (!found)
            p.fail(QStringLiteral("table %1 has no column %2").arg(table, column));
        // The table's own spelling of the name goes into the SQL, not the statement's.
        QString part = quoteIdentifier(found->name);
        if (p.acceptWord("desc"))
            part += QLatin1String(" DESC");
        else
            p.acceptWord("asc");
        // Set by the first column and cleared by a second, so it must be worked out before part is
        // appended. After the loop it is null unless the index has exactly one column. It points
        // into tableColumns, which outlives it.
        single = parts.isEmpty() ? found : nullptr;
        parts.append(part);
    } while (p.acceptSymbol(','));
    p.expectSymbol(')');

    // One option at most; a second is caught by expectEnd(). A primary index becomes a unique one,
    // because SQLite cannot add a primary key to an existing table.
    bool primary = false;
    if (p.acceptWord("with")) {
        if (p.acceptWord("primary")) {
            primary = true;
        } else if (p.acceptWord("disallow") || p.acceptWord("ignore")) {
            p.expectWord("null");
        } else {
            p.fail(QStringLiteral("unknown index option") + p.near());
        }
    }
    p.expectEnd();

    // For a primary index on the counter alone, statements stays empty, so the caller must cope
    // with a translation that has nothing to run. A counter together with a second column still
    // gets its index.
    Translation t;
    t.changesSchema = true;
    // The counter is the rowid already, which is the table's primary key.
    if (primary && single && single->type == ColumnType::Counter)
        return t;
    // SQLite index names are database-wide; Jet's are per table.
    t.statements.append(QStringLiteral("CREATE ")
                        + (unique || primary ? QStringLiteral("UNIQUE ") : QString())
                        + QStringLiteral("INDEX ") + quoteIdentifier(index + QLatin1Char('_') + table)
                        + QStringLiteral(" ON ") + quoteIdentifier(table) + QStringLiteral(" (")
                        + parts.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return t;
}

// SQLite adds one column per ALTER TABLE, so ADD (A integer, B text(10)) gives two statements, in
// the order written. If a later column is refused, the exception drops the earlier ones too.
Translation alterTableAdd(Parser &p)
{
    p.expectWord("alter");
    p.expectWord("table");
    const QString table = p.identifier("a table name");
    p.expectWord("add");
    const bool parenthesised = p.acceptSymbol('(');
    Translation t;
    t.changesSchema = true;
    do {
        p.acceptWord("column");
        const ColumnDef def = p.columnDef();
        // SQLite cannot add a primary key column.
        if (def.type == ColumnType::Counter)
            p.fail(QStringLiteral("a counter column cannot be added to an existing table"));
        // Rows already there would have no value for it: SQLite wants a default other than null,
        // and columnDef() reads no default.
        if (def.notNull)
            p.fail(QStringLiteral("an added column cannot be \"not null\""));
        t.statements.append(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table)
                            + QStringLiteral(" ADD COLUMN ") + columnSql(table, def));
    } while (p.acceptSymbol(','));
    if (parenthesised)
        p.expectSymbol(')');
    p.expectEnd();
    return t;
}

} // namespace

// Takes the bare name; one already quoted would be quoted twice. A quote inside is doubled, so a"b
// becomes "a""b" and cannot end the name early.
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// columnSql() also writes this text into the table as a constraint name, so tables created before
// a change of wording keep the old one.
QString widthMessage(const QString &table, const QString &column, int width)
{
    return QStringLiteral("Value too long for column %1.%2 (at most %3 characters)")
        .arg(table, column)
        .arg(width);
}

// Even statements that are passed on go through tokenize() first, so an unclosed quote in an
// insert is refused here.
Translation translate(const QString &sql, const ColumnLookup &columnsOf)
{
    QVector<Token> tokens;
    if (!tokenize(sql, tokens))
        throw EngineError(QStringLiteral("Cannot understand the statement \"") + sql
                          + QStringLiteral("\": unterminated quote or comment"));
    Parser p(sql, tokens);
    if (p.peek().kind == Token::End)
        p.fail(QStringLiteral("the statement is empty"));

    // These tests only look ahead and take nothing, since the chosen function reads its statement
    // from the first word.
    if (p.isWord("create")) {
        if (p.isWord("table", 1))
            return createTable(p);
        if (p.isWord("index", 1) || (p.isWord("unique", 1) && p.isWord("index", 2)))
            return createIndex(p, columnsOf);
    } else if (p.isWord("alter") && p.isWord("table", 1) && p.isWord("add", 3)) {
        // A quoted name is one token, so add stands at 3 for ALTER TABLE [My Items] ADD as well.
        // ALTER TABLE with another action is passed through.
        return alterTableAdd(p);
    }

    Translation t;
    t.passThrough = true;
    t.statements.append(sql);
    static const char *const dataWords[] = {"insert", "update", "delete", "select",
                                            "with", "replace", "values"};
    t.changesSchema = true;
    for (const char *word : dataWords)
        if (p.isWord(word))
            t.changesSchema = false;
    return t;
}

// The dialect's own words are tried before the looser substring tests, since YESNO INTEGER
// contains INT and would come out as Integer. rowidAlias tells a counter from a plain integer, as
// both are declared INTEGER.
ColumnInfo columnFromDeclaration(const QString &name, const QString &declaredType,
                                 bool rowidAlias)
{
    ColumnInfo info;
    info.name = name;
    const QString type = declaredType.trimmed().toUpper();
    // TEXT(50) gives TEXT and 50; LONGBINARY BLOB gives LONGBINARY and no width.
    static const QRegularExpression firstWord(QStringLiteral("^([A-Z_]+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?"));
    const QRegularExpressionMatch m = firstWord.match(type);
    const QString word = m.hasMatch() ? m.captured(1) : QString();

    if (word == QLatin1String("INTEGER") && rowidAlias) {
        info.type = ColumnType::Counter;
    } else if (word == QLatin1String("TEXT")) {
        info.type = ColumnType::Text;
        info.width = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    } else if (word == QLatin1String("LONGBINARY")) {
        info.type = ColumnType::LongBinary;
    } else if (word == QLatin1String("YESNO")) {
        info.type = ColumnType::YesNo;
    } else if (word == QLatin1String("DATE")) {
        info.type = ColumnType::Date;
    } else if (word == QLatin1String("TIME")) {
        info.type = ColumnType::Time;
    } else if (word == QLatin1String("DATETIME")) {
        info.type = ColumnType::DateTime;
    } else if (type.contains(QLatin1String("INT"))) {
        // Tables made outside the dialect: judge by SQLite's affinity rules.
        info.type = ColumnType::Integer;
    } else if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
               || type.contains(QLatin1String("TEXT")) || type.isEmpty()) {
        // VARCHAR(20) ends here too; its 20 is ignored, as SQLite does not enforce it.
        info.type = ColumnType::Text; // width 0: unlimited
    } else if (type.contains(QLatin1String("BLOB"))) {
        info.type = ColumnType::LongBinary;
    } else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
               || type.contains(QLatin1String("DOUB"))) {
        // In this dialect only dates and times are stored as REAL, so a real column is read as
        // one.
        info.type = ColumnType::DateTime;
    } else {
        // What is left, such as NUMERIC or DECIMAL(10,2), counts as Integer.
        info.type = ColumnType::Integer;
    }
    return info;
}

} // namespace kp::engine::jetsql
