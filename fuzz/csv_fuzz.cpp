// The contacts file reader on any bytes: every record is cut with at most the bounded number of
// fields, the values never hold more text than the file, and the records written back quoted
// read back the same.
#include "contacts/csvreader.h"
#include "fuzzmain.h"

#include <cstdlib>

using namespace kp::contacts::csv;

namespace {

QString quoted(const QStringList &fields, QChar separator)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        line += QLatin1Char('"') + QString(fields.at(i)).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    return line + QLatin1String("\r\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decode(kp::fuzz::bytes(data, size));
    const Header header = readHeader(text);
    if (header.names.size() > MaxFields)
        std::abort();
    for (const QChar separator : {header.separator, QChar(u';'), QChar(u'\t')}) {
        Records records(text, separator);
        QStringList fields;
        QString again;
        std::vector<QStringList> all;
        qsizetype characters = 0;
        while (records.next(fields)) {
            if (fields.isEmpty() || fields.size() > MaxFields)
                std::abort();
            for (const QString &f : fields)
                characters += f.size();
            // A line break inside quotes becomes CR LF: at most twice the file's characters.
            if (characters > 2 * text.size())
                std::abort();
            again += quoted(fields, separator);
            all.push_back(fields);
        }
        Records reread(again, separator);
        for (const QStringList &expected : all)
            if (!reread.next(fields) || fields != expected)
                std::abort();
        if (reread.next(fields))
            std::abort();
    }
    return 0;
}
