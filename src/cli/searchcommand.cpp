/*
 * Searches a database opened read-only and prints each hit as one line of four fields parted by
 * tabs. The text is checked first, search::find does the finding, and run() only shapes what comes
 * back.
 */
#include "cli/searchcommand.h"

#include "cli/headless.h"
#include "search/search.h"

namespace kp::cli {
namespace {

class SearchCommand : public Command {
public:
    QString name() const override { return QStringLiteral("search"); }
    QString summary() const override
    {
        return QStringLiteral("Finds a text in every item, as the search window does.");
    }
    // Note bodies not yet in the index are read as documents.
    bool needsGui() const override { return true; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("The text to find."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString text = positional(args, 1, 1).first();
        // Refused before the database is opened, as a usage error and not as a search without
        // hits.
        if (text.isEmpty())
            throw UsageError(QStringLiteral("the text to find is empty"));
        Headless h(io.err);
        if (!h.open(args.value(QStringLiteral("db")), engine::Access::ReadOnly))
            return Failure;
        // One line per matching field: owner's title, table, column, first occurrence's position.
        for (const search::Result &r : search::find(h.dm, text)) {
            QString title = r.ownerTitle;
            // A tab or line break in a title would break the line's four fields, so each becomes a
            // blank: "a\tb" prints as "a b".
            title.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            // A result without occurrences prints 0 as its position, so the fourth field is always
            // filled.
            io.out << title << '\t' << r.tableName() << '\t' << r.columnName() << '\t'
                   << (r.occurrences.isEmpty() ? 0 : r.occurrences.first().position) << '\n';
        }
        io.out.flush();
        return Success;
    }
};

} // namespace

void addSearchCommand(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<SearchCommand>());
}

} // namespace kp::cli
