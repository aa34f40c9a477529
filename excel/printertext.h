#pragma once

// Excel's text for a printer, as ActivePrinter reads and takes it: the
// printer's name, a connecting word in the application's language and its
// port ("Pravex Printer on PRVX", "Pravex Printer auf PRVX").

#include <QLocale>
#include <QString>

namespace excel
{

struct PrinterText {
    // Empty for a bare port.
    QString name;
    QString port;
};

// "<name> on <port>", or "<name> auf <port>" under a German locale.
QString printerText(const QString &name, const QString &port, const QLocale &locale);

// Splits a printer text at its last " on " or " auf ", whichever comes
// later; a text holding neither is a bare port. Nothing is trimmed.
PrinterText parsePrinterText(const QString &text);

} // namespace excel
