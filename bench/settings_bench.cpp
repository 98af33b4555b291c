// Reading the settings file with a long database list: the file read and parsed, then the list
// loaded from it, at 25 000 and 100 000 entries (the largest list the program takes). Linear
// reading keeps the time ratio near 4.
#include "benchmain.h"
#include "core/inifile.h"
#include "storage/databaselist.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kp;

namespace {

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
    const QString path = dir.filePath(QStringLiteral("KorvelPad%1.ini").arg(count));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void ReadSettingsAndList(benchmark::State &state)
{
    QTemporaryDir dir;
    const int count = int(state.range(0));
    const QString path = settingsWith(dir, count);
    for (auto _ : state) {
        const IniFile ini(path);
        const DatabaseList list = DatabaseList::load(ini);
        if (list.paths.size() != count)
            state.SkipWithError("the list was not read whole");
        benchmark::DoNotOptimize(list.paths.constData());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReadSettingsAndList)->Arg(kp::bench::size(25000))->Arg(kp::bench::size(100000))->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
