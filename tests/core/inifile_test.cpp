/*
 * Checks how settings are read from and written to an INI file, comparing exact bytes on disk as
 * well as values. Most tests write a file into a temporary folder, build an IniFile from it,
 * change it through the write calls or removeKey, and then compare the file, the text made from
 * memory and often a second IniFile read from the same path. A change is saved by the call that
 * makes it, so the file can be compared right after. The rules tested throughout are that names
 * match in any case, the first copy wins, untouched lines keep their bytes apart from the line
 * break, and a file that could not be read is never written. The function that decodes bytes to
 * text is tested on its own as well.
 */
#include "core/errors.h"
#include "core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// Readable failure output instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
// Googletest finds PrintTo through the namespace of the printed type. Qt's types are in the global
// one, so these overloads have to stay outside the unnamed namespace below.
static void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

using kp::IniFile;

// Replaces a file that is already there. Comparing the count catches a short write, which would
// otherwise surface later as a puzzling difference in the settings.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The marker differs from an empty file and from any settings text used here, so a file that
// cannot be opened fails the comparison visibly.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Hidden entries are listed too, so a temporary file left behind by a failed or finished save
// would be seen even if its name starts with a dot.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Googletest makes a new object for each test, so every test starts with an empty folder of its
// own, which QTemporaryDir removes at the end.
class IniFileTest : public ::testing::Test {
protected:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("KorvelPad.ini")); }
    // Writes the bytes as the settings file and reads it.
    IniFile load(const QByteArray &bytes)
    {
        writeBytes(iniPath(), bytes);
        return IniFile(iniPath());
    }

    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, SectionAndKeyNamesMatchWithoutRegardToCase)
{
    // The spaces inside "[ Options ]" do not belong to the name: it is found as "options" and
    // listed as "Options", while the line itself keeps its spaces when the file is saved.
    IniFile ini = load("[General]\nLanguage=Deutsch\n[ Options ]\nXMinimize=1\n");
    EXPECT_EQ(ini.readString(QStringLiteral("GENERAL"), QStringLiteral("language")), QStringLiteral("Deutsch"));
    EXPECT_EQ(ini.readString(QStringLiteral("general"), QStringLiteral("LANGUAGE")), QStringLiteral("Deutsch"));
    EXPECT_TRUE(ini.readBool(QStringLiteral("options"), QStringLiteral("xminimize")));
    EXPECT_TRUE(ini.contains(QStringLiteral("gEnErAl"), QStringLiteral("lAnGuAgE")));
    EXPECT_TRUE(ini.containsSection(QStringLiteral("OPTIONS")));

    // Writing under other spellings changes the existing line instead of adding new ones.
    ini.writeString(QStringLiteral("GENERAL"), QStringLiteral("language"), QStringLiteral("Français"));
    ini.writeBool(QStringLiteral("options"), QStringLiteral("XMINIMIZE"), false);
    // Values change in the lines that are there, under the spelling the file uses. Appending
    // "language" or "XMINIMIZE" instead would add lines that the first copy hides from every
    // reader.
    EXPECT_EQ(readBytes(iniPath()),
              QStringLiteral("[General]\nLanguage=Français\n[ Options ]\nXMinimize=0\n").toUtf8());
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("General"), QStringLiteral("Options")}));
}

TEST_F(IniFileTest, MissingKeysSectionsAndFilesGiveDefaults)
{
    // A file that does not exist is an ordinary first start and not an error, so loadError stays
    // empty. A file that exists but cannot be read is treated differently further down.
    const IniFile missingFile(m_dir.filePath(QStringLiteral("none.ini")));
    EXPECT_TRUE(missingFile.loadError().isEmpty());
    EXPECT_FALSE(QFile::exists(missingFile.path())); // reading never creates the file
    EXPECT_TRUE(missingFile.sections().isEmpty());

    const IniFile ini = load("[General]\nTheme=Stripes\nEmpty=\n");
    // Runs the same questions against a missing file, a missing section and a missing key. The
    // truth value is asked for with both defaults, so a fixed answer would fail one of them.
    for (const IniFile *file : {&missingFile, &ini}) {
        for (const QString &section : {QStringLiteral("General"), QStringLiteral("Nowhere")}) {
            SCOPED_TRACE(section.toStdString());
            EXPECT_FALSE(file->contains(section, QStringLiteral("Language")));
            EXPECT_EQ(file->readString(section, QStringLiteral("Language"), QStringLiteral("dflt")),
                      QStringLiteral("dflt"));
            EXPECT_EQ(file->readInteger(section, QStringLiteral("Mode"), -7), -7);
            EXPECT_TRUE(file->readBool(section, QStringLiteral("Autosort"), true));
            EXPECT_FALSE(file->readBool(section, QStringLiteral("Autosort"), false));
        }
    }
    // A key that is present with no value is an empty text, not the default.
    EXPECT_TRUE(ini.contains(QStringLiteral("General"), QStringLiteral("Empty")));
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Empty"), QStringLiteral("dflt")),
              QString());
    // An empty text is no whole number, so reading it as one gives the default 5, although reading
    // it as text gives the empty text and not the default.
    EXPECT_EQ(ini.readInteger(QStringLiteral("General"), QStringLiteral("Empty"), 5), 5);
    EXPECT_FALSE(ini.containsSection(QStringLiteral("Nowhere")));
}

TEST_F(IniFileTest, ValueIsEverythingAfterTheFirstEqualsSignTrimmed)
{
    // Only the first equals sign splits the line: "Database2==" has the value "=", and a path with
    // "=" in it stays whole. Spaces and tabs are trimmed around the name and the value, and the
    // carriage return does not end up in the value.
    const IniFile ini = load("[Databases]\r\n"
                             "Database0=/home/u/a=b.mdb\r\n"
                             "  Database1  =   spaced value   \r\n"
                             "Database2==\r\n"
                             "Database3=\t tabbed\t\r\n");
    const QString s = QStringLiteral("Databases");
    EXPECT_EQ(ini.readString(s, QStringLiteral("Database0")), QStringLiteral("/home/u/a=b.mdb"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Database1")), QStringLiteral("spaced value"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Database2")), QStringLiteral("="));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Database3")), QStringLiteral("tabbed"));
    EXPECT_EQ(ini.keys(s), (QStringList{QStringLiteral("Database0"), QStringLiteral("Database1"),
                                        QStringLiteral("Database2"), QStringLiteral("Database3")}));
}

TEST_F(IniFileTest, WholeNumbersAreDecimalAndOtherTextsGiveTheDefault)
{
    struct Case {
        const char *text;
        qint64 expected;
    };
    // No number in the table is 77, so a result of 77 can only be the default.
    const qint64 def = 77;
    // The whole text has to be a decimal number that fits in 64 bits. "12abc" is not read as 12,
    // "007" is 7 and not octal, and one more than the largest value gives the default instead of
    // wrapping round to a negative number.
    const Case cases[] = {
        {"42", 42},
        {"-17", -17},
        {"0", 0},
        {"-2147483640", -2147483640LL}, // a system colour: index with the top bit set
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"007", 7},
        {"abc", def},
        {"12abc", def},
        {"1.5", def},
        {"0x10", def},
        {"$10", def},
        {"1 2", def},
        {"--3", def},
        {"-", def},
        {"9223372036854775808", def}, // does not fit
    };
    QByteArray text = "[Options]\n";
    // The keys are numbered K0, K1 and so on, so the second loop finds the text of case i under
    // "K" plus i. All cases share one file.
    for (int i = 0; i < int(std::size(cases)); ++i)
        text += "K" + QByteArray::number(i) + "=" + cases[i].text + "\n";
    const IniFile ini = load(text);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Options"), QStringLiteral("K%1").arg(i), def),
                  cases[i].expected);
    }
}

TEST_F(IniFileTest, IntegersAreWrittenInDecimalAndReadBack)
{
    IniFile ini(iniPath());
    const qint64 values[] = {0, 2, -11, -2147483640LL, std::numeric_limits<qint64>::min(),
                             std::numeric_limits<qint64>::max()};
    // The same key is written each time, so the file must hold one line whatever number came
    // before. The default 1 in the read below is none of the values, so a failed read cannot pass.
    for (const qint64 v : values) {
        SCOPED_TRACE(v);
        ini.writeInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), v);
        EXPECT_EQ(readBytes(iniPath()), "[MainForm]\nLeft=" + QByteArray::number(v) + "\n");
        EXPECT_EQ(IniFile(iniPath()).readInteger(QStringLiteral("MainForm"), QStringLiteral("Left"), 1), v);
    }
}

TEST_F(IniFileTest, TruthIsAnyNonZeroWholeNumberAndIsWrittenAsOneOrZero)
{
    struct Case {
        const char *text;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    };
    // A number decides by itself, so both columns agree. A text that is no number leaves the
    // default as it is: "yes" gives false with the default false and true with the default true.
    // Words such as "true" have no meaning of their own.
    const Case cases[] = {
        {"1", true, true},   {"0", false, false}, {"2", true, true},   {"-1", true, true},
        {"00", false, false}, {"yes", false, true}, {"true", false, true}, {"", false, true},
    };
    QByteArray text = "[Options]\n";
    for (int i = 0; i < int(std::size(cases)); ++i)
        text += "K" + QByteArray::number(i) + "=" + cases[i].text + "\n";
    const IniFile ini = load(text);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text);
        const QString key = QStringLiteral("K%1").arg(i);
        EXPECT_EQ(ini.readBool(QStringLiteral("Options"), key, false), cases[i].whenDefaultFalse);
        EXPECT_EQ(ini.readBool(QStringLiteral("Options"), key, true), cases[i].whenDefaultTrue);
    }

    IniFile out(m_dir.filePath(QStringLiteral("bools.ini")));
    out.writeBool(QStringLiteral("Options"), QStringLiteral("On"), true);
    out.writeBool(QStringLiteral("Options"), QStringLiteral("Off"), false);
    EXPECT_EQ(readBytes(out.path()), "[Options]\nOn=1\nOff=0\n");
}

TEST_F(IniFileTest, WritingKeepsUnknownContentInItsOrder)
{
    // Uses CRLF, lines that are neither key nor section, and a last line without a line break.
    // Saving must keep all the content and write every line with a plain line feed.
    IniFile ini = load("; written by hand\r\n"
                       "stray line before any section\r\n"
                       "\r\n"
                       "[General]\r\n"
                       "Language = Deutsch\r\n"
                       "; a comment inside\r\n"
                       "Theme=Default\r\n"
                       "Unknown=kept\r\n"
                       "not a key line\r\n"
                       "\r\n"
                       "[Plugins]\r\n"
                       "Foo=bar\r\n"
                       "[Options]\r\n"
                       "XMinimize=1");
    // Four kinds of change: a value replaced in place, a key added in the middle of the file, a
    // key added behind an unfinished last line, and a section that does not exist yet.
    ini.writeString(QStringLiteral("General"), QStringLiteral("Theme"), QStringLiteral("Stripes"));
    ini.writeBool(QStringLiteral("General"), QStringLiteral("Autosort"), true);
    ini.writeInteger(QStringLiteral("Options"), QStringLiteral("TipNumber"), 3);
    ini.writeString(QStringLiteral("ContactsForm"), QStringLiteral("ActivePage"), QStringLiteral("Work"));

    const QByteArray expected = "; written by hand\n"
                                "stray line before any section\n"
                                "\n"
                                "[General]\n"
                                "Language = Deutsch\n" // untouched lines stay as they were
                                "; a comment inside\n"
                                "Theme=Stripes\n"
                                "Unknown=kept\n"
                                "not a key line\n"
                                "Autosort=1\n" // new key: end of its section, before the blank line
                                "\n"
                                "[Plugins]\n"
                                "Foo=bar\n"
                                "[Options]\n"
                                "XMinimize=1\n"
                                "TipNumber=3\n"
                                "[ContactsForm]\n" // new section: end of the file
                                "ActivePage=Work\n";
    EXPECT_EQ(ini.serialize(), expected);
    EXPECT_EQ(readBytes(iniPath()), expected);
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("General"), QStringLiteral("Plugins"),
                                           QStringLiteral("Options"), QStringLiteral("ContactsForm")}));
    // Comments and lines without an equals sign are kept in the file but are not keys. The new key
    // comes last, as it does in the file.
    EXPECT_EQ(ini.keys(QStringLiteral("General")),
              (QStringList{QStringLiteral("Language"), QStringLiteral("Theme"), QStringLiteral("Unknown"),
                           QStringLiteral("Autosort")}));
    // Lines before the first section belong to none, even when they look like keys.
    EXPECT_FALSE(ini.containsSection(QString()));
}

TEST_F(IniFileTest, FirstOccurrenceWinsAndRemovingTakesEveryCopy)
{
    // The section [A] holds the key twice, and a second [a] holds it again. Reading sees "first"
    // only, and the keys of the second [a] are hidden completely.
    IniFile ini = load("[A]\nKey=first\nOther=1\nkey=second\n[a]\nKey=third\nLast=x\n");
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("KEY")), QStringLiteral("first"));
    EXPECT_FALSE(ini.contains(QStringLiteral("A"), QStringLiteral("Last"))); // only the first [A] counts
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(ini.keys(QStringLiteral("a")), (QStringList{QStringLiteral("Key"), QStringLiteral("Other")}));

    ini.writeString(QStringLiteral("A"), QStringLiteral("Key"), QStringLiteral("new"));
    // Only the copy that readers see is changed. The later copies stay as they are, in this
    // section and in the hidden one.
    EXPECT_EQ(readBytes(iniPath()), "[A]\nKey=new\nOther=1\nkey=second\n[a]\nKey=third\nLast=x\n");

    // Both copies within the first [A] have to go. If only the first went, "second" would come
    // into view and the key would seem to be still there. The hidden [a] is not touched.
    ini.removeKey(QStringLiteral("a"), QStringLiteral("KEY"));
    EXPECT_FALSE(ini.contains(QStringLiteral("A"), QStringLiteral("Key")));
    EXPECT_EQ(readBytes(iniPath()), "[A]\nOther=1\n[a]\nKey=third\nLast=x\n");
    EXPECT_TRUE(IniFile(iniPath()).contains(QStringLiteral("A"), QStringLiteral("Other")));
}

TEST_F(IniFileTest, RemovingAMissingKeyWritesNothing)
{
    IniFile fresh(iniPath());
    fresh.removeKey(QStringLiteral("General"), QStringLiteral("Language"));
    EXPECT_FALSE(QFile::exists(iniPath()));

    // Saving would turn the CRLF into plain line feeds, so finding these very bytes again shows
    // that the file was not written at all, neither for a missing key nor for a missing section.
    const QByteArray original = "[General]\r\nLanguage = x \r\n";
    IniFile ini = load(original);
    ini.removeKey(QStringLiteral("General"), QStringLiteral("Theme"));
    ini.removeKey(QStringLiteral("Other"), QStringLiteral("Language"));
    EXPECT_EQ(readBytes(iniPath()), original);
}

TEST_F(IniFileTest, EachWriteReachesTheDiskAtOnceInANewFolder)
{
    // Two folder levels that do not exist yet, so the first write has to make both before it can
    // save.
    const QString folder = m_dir.filePath(QStringLiteral("Larkfield Software/Korvel Pad"));
    const QString path = folder + QStringLiteral("/KorvelPad.ini");
    IniFile ini(path);
    ini.writeString(QStringLiteral("General"), QStringLiteral("Language"), QStringLiteral("Deutsch"));
    // Reads through a new object, which knows only what is on the disk. A value that was merely
    // kept in memory would be missing.
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("General"), QStringLiteral("Language")),
              QStringLiteral("Deutsch"));
    ini.writeInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount"), 2);
    ini.removeKey(QStringLiteral("General"), QStringLiteral("Language"));

    const IniFile reread(path);
    EXPECT_FALSE(reread.contains(QStringLiteral("General"), QStringLiteral("Language")));
    EXPECT_EQ(reread.readInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount")), 2);
    // Nothing but the file itself: no temporary file left behind.
    EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("KorvelPad.ini")});
}

TEST_F(IniFileTest, FailedWriteThrowsAndChangesNothing)
{
    // A plain file stands where the folder would have to be, so the folder cannot be made. Unlike
    // missing permissions, this stops root as well.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    writeBytes(blocker, "a file where a folder should be");
    const QString path = blocker + QStringLiteral("/KorvelPad.ini");

    IniFile ini(path);
    // Written out with try instead of EXPECT_THROW because the message is checked: it has to name
    // the path in the system's own form.
    try {
        ini.writeString(QStringLiteral("General"), QStringLiteral("Language"), QStringLiteral("Deutsch"));
        FAIL() << "no error for an unwritable path";
    } catch (const kp::Error &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
    }
    // The refused value must not stay in memory either, or the object would report a setting that
    // the file does not have, and a later write would save it unasked.
    EXPECT_FALSE(ini.contains(QStringLiteral("General"), QStringLiteral("Language")));
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(readBytes(blocker), "a file where a folder should be");
    EXPECT_EQ(folderEntries(m_dir.path()), QStringList{QStringLiteral("blocker")});
}

#ifdef Q_OS_UNIX
// Tests run as root, where permissions stop nothing; a file-size limit makes the write itself fail.
class FileSizeLimit {
public:
    // The limit applies to the whole process, so an object should live only around the write that
    // is meant to fail. Writing past the limit raises SIGXFSZ, which ends the process by default;
    // with the signal ignored the write returns an error instead. Only the soft limit is lowered,
    // because the hard one could not be raised again without privileges.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes first and the signal handler second. The other way round there would be a
    // moment in which the limit still holds and exceeding it ends the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(IniFileTest, WriteFailingMidwayKeepsTheOldFile)
{
    const QByteArray original = "[General]\nLanguage=Deutsch\n";
    // Both sizes used below are above the limit of 4096 bytes, so neither text can be written
    // whole. The old file has to survive both failures, and no temporary file may stay in the
    // folder.
    IniFile ini = load(original);
    // The smaller text fails only when the buffered data is flushed on commit, the larger
    // one already while writing.
    for (const int size : {10000, 200000}) {
        SCOPED_TRACE(size);
        {
            // The block ends the limit before anything else is written, including the write that
            // must succeed after the loop.
            FileSizeLimit limit(4096);
            EXPECT_THROW(ini.writeString(QStringLiteral("General"), QStringLiteral("Language"),
                                         QString(size, QLatin1Char('x'))),
                         kp::Error);
        }
        EXPECT_EQ(readBytes(iniPath()), original);
        EXPECT_EQ(folderEntries(m_dir.path()), QStringList{QStringLiteral("KorvelPad.ini")});
    }
    // Memory still matches the file, so the next write saves the old value with the new one.
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Language")), QStringLiteral("Deutsch"));
    ini.writeBool(QStringLiteral("General"), QStringLiteral("Autosort"), false);
    EXPECT_EQ(readBytes(iniPath()), "[General]\nLanguage=Deutsch\nAutosort=0\n");
}
#endif

TEST_F(IniFileTest, TextsThatWouldBreakTheFileAreRefused)
{
    const QByteArray original = "[General]\nLanguage=Deutsch\n";
    // Each text would read back as something else: a line break in a value starts a new line, "="
    // in a key moves the place where the line is split, a leading ";" makes it a comment, and "]"
    // ends the section name early. Empty names are refused too.
    IniFile ini = load(original);
    const QString g = QStringLiteral("General");
    EXPECT_THROW(ini.writeString(g, QStringLiteral("Language"), QStringLiteral("two\nlines")), kp::Error);
    EXPECT_THROW(ini.writeString(g, QStringLiteral("Language"), QStringLiteral("cr\rhere")), kp::Error);
    EXPECT_THROW(ini.writeString(g, QStringLiteral("a=b"), QStringLiteral("x")), kp::Error);
    EXPECT_THROW(ini.writeString(g, QString(), QStringLiteral("x")), kp::Error);
    EXPECT_THROW(ini.writeString(g, QStringLiteral("; note"), QStringLiteral("x")), kp::Error);
    EXPECT_THROW(ini.writeString(QStringLiteral("Bad]Name"), QStringLiteral("K"), QStringLiteral("x")),
                 kp::Error);
    EXPECT_THROW(ini.writeString(QString(), QStringLiteral("K"), QStringLiteral("x")), kp::Error);
    // The refusal comes before anything is changed, so neither the file nor the text made from
    // memory differs.
    EXPECT_EQ(readBytes(iniPath()), original);
    EXPECT_EQ(ini.serialize(), original);
}

TEST_F(IniFileTest, UnreadableOrDamagedFileIsNeverWrittenAndKeepsValuesInMemory)
{
    const QString g = QStringLiteral("General"), o = QStringLiteral("Options");
    // A folder in the file's place cannot be read.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    IniFile folder(iniPath());
    EXPECT_FALSE(folder.loadError().isEmpty());
    EXPECT_FALSE(folder.savesChanges());
    EXPECT_TRUE(folder.sections().isEmpty());
    // Does not throw, unlike a write that fails on the disk: a file that could not be read
    // switches saving off, and the object goes on as settings for this run only.
    folder.writeBool(g, QStringLiteral("Autosort"), false);
    EXPECT_FALSE(folder.readBool(g, QStringLiteral("Autosort"), true)) << "kept in memory";
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
    // The folder has to make way, as load() below writes a plain file under the same name.
    ASSERT_TRUE(QDir(iniPath()).removeRecursively());

    // Binary garbage: NUL bytes.
    static const char raw[] = "[General]\nLanguage=Deutsch\n\0\x01\x02\xff[Options]\nTipNumber=4\n";
    // The length is given because the bytes contain a NUL, at which a QByteArray made from the
    // bare pointer would end. The 1 taken off is the terminator the compiler adds.
    const QByteArray garbage(raw, sizeof(raw) - 1);
    IniFile damaged = load(garbage);
    EXPECT_FALSE(damaged.loadError().isEmpty());
    EXPECT_TRUE(damaged.loadError().contains(QDir::toNativeSeparators(iniPath())));
    EXPECT_TRUE(damaged.sections().isEmpty());
    // The file is refused as a whole. The part before the NUL looks like good settings, and
    // TipNumber=4 stands after it, yet both reads give the defaults.
    EXPECT_EQ(damaged.readString(g, QStringLiteral("Language"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(damaged.readInteger(o, QStringLiteral("TipNumber")), 0);
    damaged.writeInteger(o, QStringLiteral("TipNumber"), 5);
    damaged.writeString(g, QStringLiteral("Language"), QStringLiteral("English"));
    damaged.removeKey(g, QStringLiteral("Language"));
    EXPECT_EQ(damaged.readInteger(o, QStringLiteral("TipNumber")), 5);
    EXPECT_FALSE(damaged.contains(g, QStringLiteral("Language")));
    // The memory starts out empty, so the sections stand in the order of the writes: Options
    // first. General stays as an empty section after its only key is removed.
    EXPECT_EQ(damaged.serialize(), "[Options]\nTipNumber=5\n[General]\n");
    EXPECT_EQ(readBytes(iniPath()), garbage) << "every byte kept";

    // Even once the damaged file is gone, this object never writes: the user may be putting
    // a mended file in its place.
    QFile::remove(iniPath());
    damaged.writeInteger(o, QStringLiteral("TipNumber"), 6);
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(IniFileTest, Windows1252AndUtf8LinesAreDecodedAndGuessedOnesKeptUntilChanged)
{
    // Windows-1252: é is 0xE9, € is 0x80, “ ” are 0x93 0x94.
    const QByteArray ansiLine = "Caption=Caf\xE9 \x80 5 \x93ok\x94";
    IniFile ansi = load("[Texts]\r\n" + ansiLine + "\r\n");
    const QString expected = QString::fromUtf8("Café € 5 “ok”");
    // 0xE9 followed by a space is not valid UTF-8, so this line is read as Windows-1252.
    EXPECT_EQ(ansi.readString(QStringLiteral("Texts"), QStringLiteral("Caption")), expected);
    ansi.writeString(QStringLiteral("Texts"), QStringLiteral("Other"), QStringLiteral("x"));
    // The guessed line goes back as it came: its text is only a guess.
    EXPECT_EQ(readBytes(iniPath()), "[Texts]\n" + ansiLine + "\nOther=x\n");
    // The new value is compared with the decoded one, so writing back what was read leaves the
    // line alone. Otherwise this call would turn its bytes into UTF-8 on the strength of a guess.
    ansi.writeString(QStringLiteral("Texts"), QStringLiteral("Caption"), expected); // the same value
    EXPECT_EQ(readBytes(iniPath()), "[Texts]\n" + ansiLine + "\nOther=x\n");
    ansi.writeString(QStringLiteral("Texts"), QStringLiteral("Caption"), QStringLiteral("Tea"));
    EXPECT_EQ(readBytes(iniPath()), "[Texts]\nCaption=Tea\nOther=x\n") << "a changed value is written";

    // UTF-8 stays UTF-8; a byte-order mark is skipped and not written back.
    IniFile utf8 = load("\xEF\xBB\xBF[Texts]\nCaption=" + expected.toUtf8() + "\n");
    EXPECT_EQ(utf8.readString(QStringLiteral("Texts"), QStringLiteral("Caption")), expected);
    utf8.writeString(QStringLiteral("Texts"), QString::fromUtf8("Größe"), QString::fromUtf8("Ω"));
    EXPECT_EQ(readBytes(iniPath()), "[Texts]\nCaption=" + expected.toUtf8() + "\n" + "Größe=Ω\n");
    // Matching without regard to case covers letters outside ASCII: Ö in the question finds ö in
    // the file.
    EXPECT_EQ(IniFile(iniPath()).readString(QStringLiteral("texts"), QString::fromUtf8("GRÖßE")),
              QString::fromUtf8("Ω"));
}

TEST_F(IniFileTest, OneBadByteSpoilsOnlyItsOwnLine)
{
    // A path in UTF-8, and one line from an editor that wrote Windows-1252.
    const QByteArray zurich = QString::fromUtf8("/home/anna/Zürich/Diary.mdb").toUtf8();
    // Mixes both encodings in one file. Each line is judged by itself, section names included, so
    // the Müller line and [Für] are read as Windows-1252 while the Zürich line and the key below
    // [Für] stay UTF-8. Judging the file as a whole would garble the Zürich path.
    const QByteArray original = "[Databases]\r\n"
                                "Database0=" + zurich + "\r\n"
                                "Database1=/home/anna/M\xFCller.mdb\r\n"
                                "[F\xFCr]\r\n"
                                "Key=Gr\xC3\xBC\xC3\x9F\r\n";
    IniFile ini = load(original);
    EXPECT_EQ(ini.readString(QStringLiteral("Databases"), QStringLiteral("Database0")),
              QString::fromUtf8("/home/anna/Zürich/Diary.mdb"));
    EXPECT_EQ(ini.readString(QStringLiteral("Databases"), QStringLiteral("Database1")),
              QString::fromUtf8("/home/anna/Müller.mdb"));
    EXPECT_EQ(ini.readString(QString::fromUtf8("Für"), QStringLiteral("Key")), QString::fromUtf8("Grüß"));

    // Writing the list back as it was read, and another value, changes no other byte.
    ini.writeString(QStringLiteral("Databases"), QStringLiteral("Database0"),
                    QString::fromUtf8("/home/anna/Zürich/Diary.mdb"));
    // Both paths are written with the text they were read as, so both lines count as unchanged.
    // The byte 0xFC must still be in the file afterwards, and only the line for DatabaseCount is
    // new.
    ini.writeString(QStringLiteral("Databases"), QStringLiteral("Database1"),
                    QString::fromUtf8("/home/anna/Müller.mdb"));
    ini.writeInteger(QStringLiteral("Databases"), QStringLiteral("DatabaseCount"), 2);
    EXPECT_EQ(readBytes(iniPath()), "[Databases]\n"
                                    "Database0=" + zurich + "\n"
                                    "Database1=/home/anna/M\xFCller.mdb\n"
                                    "DatabaseCount=2\n"
                                    "[F\xFCr]\n"
                                    "Key=Gr\xC3\xBC\xC3\x9F\n");
    const IniFile reread(iniPath());
    EXPECT_EQ(reread.readString(QStringLiteral("Databases"), QStringLiteral("Database0")),
              QString::fromUtf8("/home/anna/Zürich/Diary.mdb"));
    EXPECT_EQ(reread.readString(QStringLiteral("Databases"), QStringLiteral("Database1")),
              QString::fromUtf8("/home/anna/Müller.mdb"));
}

TEST_F(IniFileTest, ManyKeysAndSectionsAreFoundAndListedOnce)
{
    QByteArray text = "[List]\n";
    // Enough keys to make a search through all lines for each question noticeable. The two lines
    // added behind them test the rule of the first copy at this size: a second entry5 in the
    // section and an Entry6 in a second [list].
    for (int i = 0; i < 20000; ++i)
        text += "Entry" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    text += "entry5=later copy\n[list]\nEntry6=other section\n";
    IniFile ini = load(text);
    EXPECT_EQ(ini.readString(QStringLiteral("LIST"), QStringLiteral("entry19999")), QStringLiteral("value 19999"));
    EXPECT_EQ(ini.readString(QStringLiteral("List"), QStringLiteral("Entry5")), QStringLiteral("value 5"));
    // 20000 and not 20001, because the later copy of entry5 is not listed again.
    EXPECT_EQ(ini.keys(QStringLiteral("List")).size(), 20000);
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("List")});
    // Takes the copy near the end of the section as well as the line near its start. Entry6 is
    // asked for next because lookups have to stay right for the keys behind a removed line.
    ini.removeKey(QStringLiteral("List"), QStringLiteral("Entry5"));
    EXPECT_FALSE(ini.contains(QStringLiteral("List"), QStringLiteral("entry5")));
    EXPECT_EQ(ini.readString(QStringLiteral("List"), QStringLiteral("Entry6")), QStringLiteral("value 6"));
    ini.writeString(QStringLiteral("List"), QStringLiteral("Entry5"), QStringLiteral("back"));
    EXPECT_EQ(IniFile(iniPath()).readString(QStringLiteral("List"), QStringLiteral("Entry5")), QStringLiteral("back"));
    // One key was removed and one added, so the number is back at 20000 and the key is listed
    // once.
    EXPECT_EQ(ini.keys(QStringLiteral("List")).size(), 20000);
}

// Here the text is decoded as a whole and not line by line as in a settings file: valid UTF-8 is
// read as such, and one bad byte makes all of it Windows-1252.
TEST(DecodeText, Utf8WhenValidOtherwiseWindows1252)
{
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    // When UTF-8 is ruled out, each byte becomes one character: a lone \xC3 is Ã, and \xC3\xA9
    // next to a stray \xE9 becomes Ã© although the pair alone would be é. The five bytes that
    // Windows-1252 leaves unassigned become the control characters of the same number.
    const Case cases[] = {
        {"plain ascii", QStringLiteral("plain ascii")},
        {"", QString()},
        {"caf\xC3\xA9 \xE2\x82\xAC", QString::fromUtf8("café €")},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", QString::fromUtf8("café")},
        {"\xEF\xBB\xBF" "caf\xE9", QString::fromUtf8("café")}, // the mark goes whatever follows
        {"caf\xE9", QString::fromUtf8("café")},
        {"caf\xC3", QString::fromUtf8("cafÃ")},          // UTF-8 cut off at the end
        {"\xC0\xAF", QString::fromUtf8("À¯")},            // overlong form is not UTF-8
        {"\xED\xA0\x80", QString::fromUtf8("í\u00A0€")},  // nor is an encoded surrogate
        {"\xC3\xA9 and \xE9", QString::fromUtf8("Ã© and é")}, // one bad byte decides for the whole text
        {"\x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        {"\x80\x8A\x8C\x8E\x9A\x9C\x9E\x9F",
         QString::fromUtf16(u"\u20AC\u0160\u0152\u017D\u0161\u0153\u017E\u0178")},
        {"\xA0\xFF", QString::fromUtf16(u"\u00A0\u00FF")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').toStdString());
        EXPECT_EQ(kp::decodeText(c.bytes), c.expected);
    }
}

TEST(DecodeText, AgreesWithTheSystemsWindows1252Codec)
{
    // Compares with an independent table where Qt has one; whether this codec exists depends on
    // how Qt was built, hence the skip.
    QStringDecoder codec("windows-1252", QStringDecoder::Flag::Stateless);
    if (!codec.isValid())
        GTEST_SKIP() << "this Qt has no windows-1252 codec";
    // All 128 bytes from 0x80 up in one text. It starts with 0x80, which cannot begin a UTF-8
    // sequence, so decodeText has to take the Windows-1252 way.
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    const QString ours = kp::decodeText(high);
    const QString theirs = codec.decode(high);
    // Both lengths are asserted before the loop, which reads 128 characters from each text by
    // index.
    ASSERT_EQ(ours.size(), 128);
    ASSERT_EQ(theirs.size(), 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(ours[i].unicode(), theirs[i].unicode()) << "byte 0x" << std::hex << (0x80 + i);
}

} // namespace

namespace {

// Whatever cannot be read as text is reported, gives the defaults and is kept as it is; text
// with the odd control character still reads.
TEST_F(IniFileTest, WhatIsNoTextIsReportedAndKept)
{
    QByteArray binary;
    // 37 and 255 have no common factor, so the remainders run through all of 0 to 254 before they
    // repeat, and adding 1 gives every byte from 1 to 255. The first bytes are 1, 38 and 75.
    for (int i = 0; i < 4000; ++i)
        binary += char(1 + (i * 37) % 255); // every byte but NUL
    // The length is given because half of these bytes are NUL: 2 for the byte-order mark and 2 for
    // each of the 10 characters make 22.
    const QByteArray utf16 = QByteArray("\xFF\xFE[\0G\0e\0n\0e\0r\0a\0l\0]\0\n\0", 22);
    // What counts is how many control characters there are for the length. Two in 16 bytes make
    // the file no text, while one in 228 is let through. A form feed and a closing \x1A do no harm
    // even in a short file.
    const struct {
        const char *name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"binary without NUL bytes", binary, false},
        {"UTF-16", utf16, false},
        {"control characters in a short file", "[General]\x01\x02\nA=1\n", false},
        {"a form feed and an end-of-file mark", "[General]\nLanguage=German\n\f\x1A", true},
        {"one stray control character in a long file",
         "[General]\nLanguage=German\n" + QByteArray(200, ';') + "\x07\n", true},
    };
    for (const auto &c : cases) {
        const IniFile ini = load(c.bytes);
        EXPECT_EQ(ini.loadError().isEmpty(), c.text) << c.name << ": " << ini.loadError().toStdString();
        if (!c.text) {
            EXPECT_TRUE(ini.loadError().contains(QStringLiteral("not a text file"))) << c.name;
            EXPECT_TRUE(ini.sections().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Language")), QStringLiteral("German")) << c.name;
        }
        // Reading alone must not change the file, whether it was accepted or refused.
        EXPECT_EQ(readBytes(iniPath()), c.bytes) << c.name;
    }
}

} // namespace

namespace {

// Everything the object holds, as a reader sees it: each section's keys and values.
QStringList contentsOf(const IniFile &ini)
{
    // Shows just what the read calls can reach. Comments, blank lines and hidden later copies do
    // not appear, so two objects can agree here while their files differ; the tests compare the
    // bytes as well.
    QStringList lines;
    for (const QString &section : ini.sections()) {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        for (const QString &key : ini.keys(section))
            lines.append(key + QLatin1Char('=') + ini.readString(section, key));
    }
    return lines;
}

// Unchanged lines are copied from the file's bytes around the changed ones: each change must
// land where the old line was, and what memory holds must be what the file says.
TEST_F(IniFileTest, ChangesLandAmongTheLinesCopiedAsTheyWere)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    QByteArray manyKeys = "[Big]\n"; // enough keys for the section to be indexed
    for (int i = 0; i < 20; ++i)
        manyKeys += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    const struct {
        const char *name;
        QByteArray file;
        std::function<void(IniFile &)> change;
        QByteArray expected;
    } cases[] = {
        {"a key added after a comment that follows a removed key",
         "[A]\nx=1\n; note\ny=2\n\n[B]\nz=3",
         [&](IniFile &ini) {
             // After y is gone, x is the last key, but the new line goes behind the comment: the
             // place for a new key is after the last line of the section that is not blank.
             ini.removeKey(a, QStringLiteral("y"));
             ini.writeString(a, QStringLiteral("w"), QStringLiteral("4"));
         },
         "[A]\nx=1\n; note\nw=4\n\n[B]\nz=3\n"},
        {"a key added after the last key left, before the blank lines around a removed one",
         "[A]\nx=1\n\ny=2\n\n[B]\n",
         [&](IniFile &ini) {
             // Removing y leaves two blank lines in a row. The new key goes before both, directly
             // after x, and the blank lines still part the sections.
             ini.removeKey(a, QStringLiteral("Y"));
             ini.writeString(a, QStringLiteral("w"), QStringLiteral("4"));
         },
         "[A]\nx=1\nw=4\n\n\n[B]\n"},
        {"every key removed, then one added",
         "[A]\nx=1\nx=2\n\n[B]\nz=3\n",
         [&](IniFile &ini) {
             // Both copies of x go and the section has no line left but its header and the blank
             // one, so the new key stands right below the header.
             ini.removeKey(a, QStringLiteral("x"));
             ini.writeString(a, QStringLiteral("y"), QStringLiteral("5"));
         },
         "[A]\ny=5\n\n[B]\nz=3\n"},
        {"an empty section before another",
         "[A]\n[B]\nk=1\n",
         [&](IniFile &ini) { ini.writeString(a, QStringLiteral("x"), QStringLiteral("1")); },
         "[A]\nx=1\n[B]\nk=1\n"},
        {"a last line without a line break, then a new section",
         "[A]\r\nx=1",
         [&](IniFile &ini) {
             // Three changes in a row on a last line that had no line break. The break has to be
             // added once, and changing x at the end must still find its line after a key and a
             // section were added behind it.
             ini.writeString(a, QStringLiteral("y"), QStringLiteral("2"));
             ini.writeString(b, QStringLiteral("z"), QStringLiteral("3"));
             ini.writeString(a, QStringLiteral("x"), QStringLiteral("9"));
         },
         "[A]\nx=9\ny=2\n[B]\nz=3\n"},
        {"a Windows-1252 blank line (a no-break space) stays after the new key",
         "[A]\nx=1\n\xA0\n[B]\n",
         [&](IniFile &ini) { ini.writeString(a, QStringLiteral("y"), QStringLiteral("2")); },
         "[A]\nx=1\ny=2\n\xA0\n[B]\n"},
        {"an added key changed twice, then removed",
         "[A]\r\nx=1\r\n; end\r\n",
         [&](IniFile &ini) {
             // The key exists only in memory and in the saved file, not in the bytes first read.
             // Changing it under another spelling must replace that one line, and removing it must
             // give the old content again, with plain line feeds.
             ini.writeString(a, QStringLiteral("y"), QStringLiteral("2"));
             ini.writeString(a, QStringLiteral("Y"), QStringLiteral("3"));
             EXPECT_EQ(ini.readString(a, QStringLiteral("y")), QStringLiteral("3"));
             ini.removeKey(a, QStringLiteral("y"));
         },
         "[A]\nx=1\n; end\n"},
        {"a changed line among lines that are not UTF-8",
         "\xEF\xBB\xBF; caf\xE9\r\n[A]\r\nname=M\xFCller\r\nx=1\r\ncity=Z\xFCrich\r\n[\xC4pfel]\r\nk=\xE9t\xE9\r\n",
         [&](IniFile &ini) {
             // The new value is written as UTF-8, ä as \xC3\xA4, between lines that keep their
             // Windows-1252 bytes. The section is found as "äPFEL" although the file has \xC4, and
             // its header line stays as it was.
             ini.writeString(a, QStringLiteral("X"), QString::fromUtf8("ä"));
             ini.writeString(QString::fromUtf8("äPFEL"), QStringLiteral("k"), QString::fromUtf8("hiver"));
         },
         "; caf\xE9\n[A]\nname=M\xFCller\nx=\xC3\xA4\ncity=Z\xFCrich\n[\xC4pfel]\nk=hiver\n"},
        {"keys added to an indexed section before another, one removed",
         manyKeys + "\n[After]\nk=after\n",
         [&](IniFile &ini) {
             // The new key is put behind k19, the last one, and k19 itself is changed afterwards.
             // The reads then ask for the added key, for a neighbour behind the removed k3 and for
             // k3 itself, as a lookup left out of date would miss one of them.
             const QString big = QStringLiteral("big");
             ini.writeString(big, QStringLiteral("new"), QStringLiteral("n"));
             ini.removeKey(big, QStringLiteral("K3"));
             ini.writeString(big, QStringLiteral("k19"), QStringLiteral("last"));
             ini.writeString(QStringLiteral("after"), QStringLiteral("more"), QStringLiteral("m"));
             EXPECT_EQ(ini.readString(big, QStringLiteral("NEW")), QStringLiteral("n"));
             EXPECT_EQ(ini.readString(big, QStringLiteral("k18")), QStringLiteral("18"));
             EXPECT_FALSE(ini.contains(big, QStringLiteral("k3")));
         },
         QByteArray(manyKeys).replace("k3=3\n", "").replace("k19=19\n", "k19=last\nnew=n\n")
             + "\n[After]\nk=after\nmore=m\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = load(c.file);
        c.change(ini);
        EXPECT_EQ(ini.serialize(), c.expected);
        EXPECT_EQ(readBytes(iniPath()), c.expected);
        // A second object reads the saved file and must see the same keys and values. Its own text
        // must equal the file again, so saving what was just saved changes nothing.
        const IniFile reread(iniPath());
        EXPECT_EQ(contentsOf(ini), contentsOf(reread));
        EXPECT_EQ(reread.serialize(), c.expected);
    }
}

// Sections added after reading are found whatever the case, however many there are.
TEST_F(IniFileTest, ManyAddedSectionsAreFoundAndListedInOrder)
{
    IniFile ini = load("[First]\nk=0\n");
    QStringList expected{QStringLiteral("First")};
    // The file has one section and the other 60 exist only through these writes, so this tests the
    // lookup of added sections and not of those read from the file.
    for (int i = 1; i <= 60; ++i) {
        const QString name = QStringLiteral("Section%1").arg(i);
        ini.writeInteger(name, QStringLiteral("Key"), i);
        expected.append(name);
    }
    // Must find Section7 and its Key under another spelling and change the value from 7 to 77. A
    // lookup that missed it would add a section, and the list compared next would be one longer.
    ini.writeInteger(QStringLiteral("SECTION7"), QStringLiteral("key"), 77); // no second [Section7]
    EXPECT_EQ(ini.sections(), expected);
    for (int i = 1; i <= 60; ++i)
        EXPECT_EQ(ini.readInteger(QStringLiteral("section%1").arg(i), QStringLiteral("KEY")), i == 7 ? 77 : i);
    EXPECT_EQ(contentsOf(IniFile(iniPath())), contentsOf(ini));
}

// A write that fails, whatever it changes, leaves memory as the file is.
TEST_F(IniFileTest, EveryKindOfFailedWriteLeavesMemoryAsTheFileIs)
{
    // Offers a place for each kind of change below: a key with a second copy, a section with 20
    // keys that is large enough to be indexed, and a section after it. It uses plain line feeds,
    // so an unchanged object gives back exactly these bytes.
    QByteArray original = "; settings\n[General]\nLanguage=Deutsch\nlanguage=copy\n\n[List]\n";
    for (int i = 0; i < 20; ++i)
        original += "Entry" + QByteArray::number(i) + "=e" + QByteArray::number(i) + "\n";
    original += "[Options]\nTipNumber=3\n";
    // The settings get a folder of their own so that it can be renamed away and put back during
    // the test.
    const QString folder = m_dir.filePath(QStringLiteral("settings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/KorvelPad.ini");
    writeBytes(path, original);
    IniFile ini(path);
    const QStringList before = contentsOf(ini);
    // A file where the folder was: no write can reach the disk.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    writeBytes(folder, "in the way");

    const QString g = QStringLiteral("General"), l = QStringLiteral("List");
    // The changes are kept as functions because they run twice: first when no write can succeed,
    // then again after the folder is back.
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"a new section", [&] { ini.writeString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("v")); }},
        {"a new key", [&] { ini.writeString(g, QStringLiteral("Theme"), QStringLiteral("Stripes")); }},
        {"a new key in an indexed section", [&] { ini.writeString(l, QStringLiteral("Entry20"), QStringLiteral("e")); }},
        {"a changed value", [&] { ini.writeString(g, QStringLiteral("LANGUAGE"), QStringLiteral("English")); }},
        {"a changed value in an indexed section", [&] { ini.writeString(l, QStringLiteral("entry4"), QStringLiteral("x")); }},
        {"a key and its copy removed", [&] { ini.removeKey(g, QStringLiteral("language")); }},
        {"a key removed from an indexed section", [&] { ini.removeKey(l, QStringLiteral("Entry7")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.change(), kp::Error);
        // All the changes run on the same object, so anything left over from one failure would
        // also show in the cases after it.
        EXPECT_EQ(ini.serialize(), original);
        EXPECT_EQ(contentsOf(ini), before);
    }
    // With the folder back, the same changes on the same object must all succeed. This shows that
    // the failures left neither a half-made entry nor a lookup that points to the wrong line.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    for (const auto &c : cases)
        c.change();
    EXPECT_EQ(contentsOf(ini), contentsOf(IniFile(path)));
    EXPECT_EQ(ini.readString(l, QStringLiteral("Entry20")), QStringLiteral("e"));
    EXPECT_EQ(ini.readString(l, QStringLiteral("ENTRY4")), QStringLiteral("x"));
    EXPECT_FALSE(ini.contains(l, QStringLiteral("Entry7")));
    EXPECT_EQ(ini.readString(QStringLiteral("new"), QStringLiteral("k")), QStringLiteral("v"));
}

// A file too large to be settings is reported without being read, and never written.
TEST_F(IniFileTest, FileTooLargeIsReportedAndKept)
{
    {
        // The block closes the file before the settings are read. The real text at the start would
        // give a language if the file were read after all, so the check for the missing key shows
        // that it was not.
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("[General]\nLanguage=Deutsch\n") > 0);
        // 5 GiB. The number is made 64 bits wide before the shift, because the result does not fit
        // in an int.
        if (!file.resize(qint64(5) << 30)) // sparse: takes no room on the disk
            GTEST_SKIP() << "this file system has no sparse files";
    }
    IniFile ini(iniPath());
    EXPECT_TRUE(ini.loadError().contains(QStringLiteral("too large"))) << ini.loadError().toStdString();
    EXPECT_FALSE(ini.savesChanges());
    EXPECT_FALSE(ini.contains(QStringLiteral("General"), QStringLiteral("Language")));
    // Returns without an error and changes memory only, as with any file that could not be loaded.
    // The size and the first bytes are checked to see that the file was left alone.
    ini.writeString(QStringLiteral("General"), QStringLiteral("Language"), QStringLiteral("English"));
    EXPECT_EQ(QFileInfo(iniPath()).size(), qint64(5) << 30);
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 27 is the length of the two lines written at the start, 10 and 17 bytes; what follows them
    // is the filler added by resize.
    EXPECT_EQ(file.read(27), "[General]\nLanguage=Deutsch\n");
}

} // namespace
