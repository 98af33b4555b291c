/*
 * Previews or prints a report of one contact. Both commands go through runReport, which reads the
 * current row into a Contact, gathers the texts and hands them to a callback that opens the
 * preview or prints. Both callbacks draw through printContactReportOn. The hidden form serves as a
 * store of texts: its labels are named after the report's rows, and those names are the keys when
 * the texts are read back.
 */
#include "contacts/ui/reportform.h"

#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "storage/datamodule.h"

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace kp {

using namespace contacts;

TContactsReportForm::TContactsReportForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ContactsReportForm"));
    setWindowTitle(QStringLiteral("Contacts Report"));
    const report::Texts english;
    for (const report::Row &row : report::rows()) {
        if (!row.name)
            continue;
        auto *label = new QLabel(english.text(QLatin1String(row.name)), this);
        label->setObjectName(QLatin1String(row.name));
    }
    // An explicitly hidden child stays hidden when its parent is shown.
    hide();
}

report::Texts TContactsReportForm::texts() const
{
    report::Texts texts;
    for (const QLabel *label : findChildren<QLabel *>())
        texts.setText(label->objectName(), label->text());
    return texts;
}

namespace {

const TContactsReportForm *reportForm(QWidget *parent)
{
    if (parent)
        if (const auto *form = parent->window()->findChild<TContactsReportForm *>(QStringLiteral("ContactsReportForm")))
            return form;
    // findChild looks only at descendants, so each top-level widget is also tested for being the
    // form itself.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (const auto *form = qobject_cast<TContactsReportForm *>(top))
            return form;
        if (const auto *form = top->findChild<TContactsReportForm *>(QStringLiteral("ContactsReportForm")))
            return form;
    }
    return nullptr;
}

void reportError(const QString &text)
{
    Prompts::current().message(InterfaceTexts::current().error(), text, MessageIcon::Error, Ok);
}

template <typename Output>
void runReport(QWidget *parent, TDM &dm, const QString &title, Output output)
{
    engine::Table &contacts = dm.ContactsTable;
    // 1. Nothing without the table; 2, 3 and 7 are the scope's.
    if (!contacts.isOpen())
        return;
    // Lives until the output callback returns, so the table's state is put back only after the
    // preview has closed.
    report::RowScope scope(contacts);
    if (!scope.hasRow())
        return;
    // 4, 5.
    const report::Contact contact = report::readContact(contacts, title, QLocale());
    // Reported here and not while drawing, because a preview may draw the page more than once.
    if (!contact.photoError.isEmpty())
        reportError(contact.photoError);
    const TContactsReportForm *form = reportForm(parent);
    const report::Texts texts = form ? form->texts() : report::Texts();
    // 6.
    output(contact, texts, form ? form->windowTitle() : QStringLiteral("Contacts Report"));
}

} // namespace

bool printContactReportOn(QPrinter &printer, const report::Contact &contact, const report::Texts &texts)
{
    // The page is set up before the painter begins, as a layout can't be relied on to change under
    // an active painter.
    report::setUpPage(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    report::paint(painter, contact, texts);
    return painter.end();
}

void previewContactReport(QWidget *parent, TDM &dm, const QString &title)
{
    runReport(parent, dm, title, [parent](const report::Contact &contact, const report::Texts &texts, const QString &caption) {
        QPrinter printer(QPrinter::HighResolution);
        report::setUpPage(printer);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("ReportPreviewDialog"));
        dialog.setWindowTitle(caption);
        if (auto *pages = dialog.findChild<QPrintPreviewWidget *>()) {
            pages->setObjectName(QStringLiteral("ReportPreviewWidget"));
            // The dialog focuses the preview, which takes no keys itself: its view of the
            // pages does (they scroll by keys) and shows that it has the focus.
            if (auto *view = pages->findChild<QGraphicsView *>())
                pages->setFocusProxy(view);
        }
        // Capturing by reference works because the dialog runs and closes within this callback,
        // while runReport still holds the contact and texts.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter *target) { printContactReportOn(*target, contact, texts); });
        Prompts::current().runDialog(dialog.objectName(), [&] { return dialog.exec() == QDialog::Accepted; });
    });
}

void printContactReport(QWidget *parent, TDM &dm, const QString &title)
{
    runReport(parent, dm, title, [](const report::Contact &contact, const report::Texts &texts, const QString &caption) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(caption);
        // Without a printer QPrinter can fall back to PDF output, so the native format is required
        // too. The checks run left to right, and drawing starts only when the first two pass.
        if (!printer.isValid() || printer.outputFormat() != QPrinter::NativeFormat
            || !printContactReportOn(printer, contact, texts))
            reportError(QStringLiteral("The report could not be printed: no printer is ready."));
    });
}

} // namespace kp
