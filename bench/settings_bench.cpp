// Reading the settings file as the program does at start-up: a realistic small file read and
// applied, and a long database list read and loaded at 25 000 and 100 000 entries (the largest
// list the program takes). Linear reading keeps the time ratio near 4. "peakMB" is the most
// heap the reading of the file held (Release builds only), "peakPerFileByte" that per byte of
// the file.
#include "benchmain.h"
#include "heappeak.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "storage/databaselist.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kp;

namespace {

QString writeSettings(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString settingsWith(const QTemporaryDir &dir, int count)
{
    // Real settings around the list, and paths of a realistic length.
    QByteArray text = "[General]\nLanguage=Deutsch\nTheme=Default\nAutosort=1\n"
                      "[Options]\nMinimizeToTray=1\nShowTipsOnStartup=0\n"
                      "[MainForm]\nLeft=10\nTop=10\nWidth=800\nHeight=600\n"
                      "[Databases]\nDatabaseCount=" + QByteArray::number(count) + "\nActiveDatabase=0\n";
    for (int i = 0; i < count; ++i)
        text += "Database" + QByteArray::number(i) + "=/home/anna/Documents/Korvel Pad/archive/base"
            + QByteArray::number(i) + ".mdb\n";
    return writeSettings(dir, QStringLiteral("KorvelPad%1.ini").arg(count), text);
}

void reportPeak(benchmark::State &state, const QString &path, qint64 peak)
{
    const double bytes = double(qMax<qint64>(1, QFileInfo(path).size()));
    state.counters["fileKB"] = bytes / 1024.0;
    state.counters["peakMB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["peakPerFileByte"] = double(peak) / bytes;
}

void ReadSettingsAndList(benchmark::State &state)
{
    QTemporaryDir dir;
    const int count = int(state.range(0));
    const QString path = settingsWith(dir, count);
    qint64 peak = 0;
    for (auto _ : state) {
        const auto started = kp::bench::heap::start();
        const IniFile ini(path);
        peak = kp::bench::heap::peakSince(started);
        const DatabaseList list = DatabaseList::load(ini);
        if (list.paths.size() != count)
            state.SkipWithError("the list was not read whole");
        benchmark::DoNotOptimize(list.paths.constData());
    }
    reportPeak(state, path, peak);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadSettingsAndList)->Arg(kp::bench::size(25000))->Arg(kp::bench::size(100000))->Unit(benchmark::kMillisecond)->Complexity();

// The settings file of a user with a few databases, the window's places and a changed font:
// read, applied and its list loaded, as at every start.
void ReadSmallSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeSettings(
        dir, QStringLiteral("KorvelPad.ini"),
        "[General]\r\nLanguage=Deutsch\r\nTheme=Default\r\nAutosort=1\r\n\r\n"
        "[Options]\r\nStartupWithWindows=0\r\nRunMinimized=0\r\nXMinimize=1\r\nMinimizeToTray=1\r\n"
        "SoundFile=ding.wav\r\nPlaySoundOnAlarm=1\r\nShowActualAlarmsOnStartup=1\r\n"
        "ShowTipsOnStartup=0\r\nTipNumber=12\r\nRemindBirthday=3\r\nTreeFontName=Liberation Sans\r\n"
        "TreeFontCharset=1\r\nTreeFontColor=-2147483640\r\nTreeFontHeight=-13\r\nTreeFontPitch=0\r\n"
        "TreeFontSize=10\r\nTreeFontStylefsBold=1\r\nTreeBackgroundColor=16777215\r\n\r\n"
        "[MainForm]\r\nLeft=120\r\nTop=80\r\nHeight=700\r\nWidth=1000\r\nMaximized=0\r\nTreeViewWidth=220\r\n\r\n"
        "[ContactsForm]\r\nActivePage=Work\r\n\r\n"
        "[Databases]\r\nDatabaseCount=4\r\nActiveDatabase=1\r\n"
        "Database0=/home/anna/Documents/Korvel Pad/Diary.mdb\r\n"
        "Database1=/home/anna/Documents/Korvel Pad/Work.mdb\r\n"
        "Database2=/home/anna/Documents/Korvel Pad/Recipes.mdb\r\n"
        "Database3=/media/usb/Korvel Pad/Archive 2025.mdb\r\n");
    qint64 peak = 0;
    for (auto _ : state) {
        const auto started = kp::bench::heap::start();
        const IniFile ini(path);
        peak = kp::bench::heap::peakSince(started);
        Settings settings;
        settings.read(ini);
        const DatabaseList list = DatabaseList::load(ini);
        if (list.paths.size() != 4 || settings.tipNumber != 12)
            state.SkipWithError("the settings were not read");
        benchmark::DoNotOptimize(list.paths.constData());
    }
    reportPeak(state, path, peak);
}
BENCHMARK(ReadSmallSettings)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
