#pragma once
// TContactsReportForm holds the report's headings and labels where the language files reach them
// (it is never shown); previewing and printing run the report's steps on the Contacts table.
#include "contacts/report.h"

#include <QWidget>

class QPrinter;

namespace kp {

class TDM;

class TContactsReportForm : public QWidget {
    Q_OBJECT
public:
    explicit TContactsReportForm(QWidget *parent = nullptr);
    // The texts as the labels show them now (English, or the language applied).
    contacts::report::Texts texts() const;
};

// Preview shows the report of the contact the Contacts table stands on in a print preview
// (dialog name "ReportPreviewDialog"), from which it can be printed; print sends it to the
// default printer. Both do nothing when the table is closed, print what the card holds pending,
// and leave the table's filter, filtering and current row as they were. The title is the card's
// "Display as" text. The texts come from the TContactsReportForm among parent's window and
// the top-level windows, English when there is none. A photo that cannot be shown is reported
// once and the page prints without it; printing with no printer reports that.
void previewContactReport(QWidget *parent, TDM &dm, const QString &title);
void printContactReport(QWidget *parent, TDM &dm, const QString &title);

// Draws the report on a printer's page (A4 portrait, 10 mm margins set on it first).
bool printContactReportOn(QPrinter &printer, const contacts::report::Contact &contact,
                          const contacts::report::Texts &texts);

} // namespace kp
