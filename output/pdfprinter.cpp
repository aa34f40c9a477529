#include "pdfprinter.h"

#include <einvoice/cellmap.h>
#include <positions/positions.h>

#include <QLocale>

namespace output
{

bool IsGermanUi(const QString &isoLanguageName)
{
    return isoLanguageName.left(2).compare(QLatin1String("de"), Qt::CaseInsensitive) == 0;
}

bool IsGermanUi()
{
    return IsGermanUi(QLocale().name());
}

bool PrintToPdfPrinter(excel::Application *app, excel::Workbook *workbook, shell::Dialogs &dialogs)
{
    if (!app || !workbook) {
        dialogs.messageBox(shell::MessageKind::Error,
                           QStringLiteral("Excel app or workbook not available!"),
                           shell::MessageButtons::Ok);
        return false;
    }
    const QString savedPrinter = app->activePrinter();
    const QString printer = IsGermanUi() ? QStringLiteral("Pravex Printer auf PRVX")
                                         : QStringLiteral("Pravex Printer on PRVX");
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
