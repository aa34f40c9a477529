/*
 * Prints the invoice workbook by swapping the application's active printer for the PDF printer for
 * the length of one job. Both sheets are selected so they print together, and the printer's
 * display name follows whether the locale's language is German.
 */
#include "pdfprinter.h"

#include <einvoice/cellmap.h>
#include <excel/printertext.h>
#include <positions/positions.h>

#include <QLocale>

namespace output
{

bool IsGermanUi(const QString &isoLanguageName)
{
    // left(2) of a shorter name is the whole name, so "d" or "" never equals "de".
    return isoLanguageName.left(2).compare(QLatin1String("de"), Qt::CaseInsensitive) == 0;
}

bool IsGermanUi()
{
    return IsGermanUi(QLocale().name());
}

bool PrintToPdfPrinter(excel::Application *app, excel::Workbook *workbook,
                       platform::Dialogs &dialogs)
{
    if (!app || !workbook) {
        dialogs.messageBox(platform::MessageKind::Error,
                           QStringLiteral("Excel app or workbook not available!"),
                           platform::MessageButtons::Ok);
        return false;
    }
    // The former printer is read before anything is changed, so it can be restored on both the
    // normal path and the exception path.
    const QString savedPrinter = app->activePrinter();
    const QString printer =
        excel::printerText(QStringLiteral("Pravex Printer"), QStringLiteral("PRVX"),
                           QLocale(IsGermanUi() ? QLocale::German : QLocale::English));
    try {
        app->setActivePrinter(printer);
        workbook->selectSheets({einvoice::InvoiceSheetName, positions::SheetName});
        app->printOutSelectedSheets();
    } catch (...) {
        app->setActivePrinter(savedPrinter);
        throw;
    }
    app->setActivePrinter(savedPrinter);
    return true;
}

} // namespace output
