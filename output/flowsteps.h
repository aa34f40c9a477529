#pragma once

// The steps both output flows take: finding the install folder, reading a
// cell of the invoice, naming the e-invoice file after the invoice number,
// asking before an existing file is replaced, and building the document.

#include "outputservices.h"

#include <session/invoicesession.h>

#include <einvoice/ciidocument.h>

#include <QString>

#include <exception>
#include <optional>

namespace output
{

// The e-invoice file "<install folder>/einvoices/<prefix><invoice
// number>.xml", a "/" put after the install folder unless it ends in one.
//
// An invoice number that cannot name a file is refused with the warning
// platform::invoiceNumberFileNameRefusal gives (warning, OK), and nothing is
// returned. When a file of that name exists (links followed), the overwrite
// question is asked (warning, Yes and No); the answer No returns nothing,
// without a further message. The invoice number is used as it is otherwise,
// the empty one included.
std::optional<QString> ChooseEInvoiceFile(const QString &installFolder, const QString &prefix,
                                          const QString &invoiceNumber, platform::Dialogs &dialogs);

// A cell of the invoice sheet as the session holds it now, as XML-safe text
// (einvoice::GetCellText under QLocale()), trimmed; empty when no sheet is
// held. Throws excel::Error as GetCellText does.
QString ReadInvoiceCell(const session::InvoiceSession &invoice, const QString &address);

// One of the e-invoice writers of ciidocument.h.
using DocumentWriter = QString (*)(const einvoice::InvoiceWorkbook &, const QLocale &,
                                   const einvoice::ReportFailure &);

// The document written from the open invoice under QLocale(). A failure to
// find the seller's VAT identifier is shown (error, OK). A message box lets
// the window's timers run, and they may let go of the workbook meanwhile:
// when the window holds no invoice sheet any more, this throws excel::Error
// ("The invoice workbook is no longer open.") instead of writing a document
// of empty cells; once started, the writer keeps the objects it started
// with, and a spreadsheet that has gone fails its reads (excel::Error).
QString WriteDocument(DocumentWriter writer, const session::InvoiceSession &invoice,
                      platform::Dialogs &dialogs);

} // namespace output
