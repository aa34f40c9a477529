#pragma once

// Printing the invoice workbook's two sheets to the maker's PDF printer,
// "Pravex Printer" on the port "PRVX" (on Linux the CUPS queue PRVX with that
// description, on the cups-pdf backend).

#include <excel/automation.h>
#include <platform/userinterface.h>

#include <QString>

namespace output
{

// True when an ISO 639 language name begins with "de", in any case ("de",
// "DE", "de_AT", "deu"); false for any other, the empty one included.
bool IsGermanUi(const QString &isoLanguageName);
// The same for the user's locale (QLocale(): the system's unless the process
// chose another default).
bool IsGermanUi();

// Makes the PDF printer the application's active printer ("Pravex Printer
// auf PRVX" when IsGermanUi(), else "Pravex Printer on PRVX"), selects the
// sheets "Invoice" and "MoreInvoicePositions" together, prints them as one
// job and gives the application its former printer back; both sheets stay
// selected.
//
// Without an application or a workbook it shows "Excel app or workbook not
// available!" (error, OK), reads and changes nothing and returns false;
// otherwise it returns true once printed.
//
// Throws excel::Error when the former printer cannot be read (nothing has
// changed then), when the application refuses the printer or does not take
// it, a sheet is missing or printing fails (the former printer is set back
// first), or when setting the former printer back fails (that error goes
// instead).
bool PrintToPdfPrinter(excel::Application *app, excel::Workbook *workbook,
                       platform::Dialogs &dialogs);

} // namespace output
