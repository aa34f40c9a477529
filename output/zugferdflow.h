#pragma once

// The flow behind "Print ZUGFeRD": the ZUGFeRD e-invoice of the open invoice
// workbook written into the e-invoice folder, and the workbook's two sheets
// printed to the maker's PDF printer.

#include "outputservices.h"

#include <session/invoicesession.h>

namespace output
{

// Reports everything itself, in message boxes, and throws nothing. In order:
// - the attach tool "PDFStitchwell.exe" is not installed (the folder in the
//   value "PDFStitchwell.exe" of the machine-wide key
//   "SOFTWARE\WOW6432Node\Pravex\Stitchwell" is empty, or holds no regular
//   file of that name, links followed): its two-line message (information),
//   then platform::settings::AttachToolDownloadPage opens; stop;
// - the install folder (flowsteps.h) is empty: "Quillmark path not
//   found. Please reinstall the software!" (error), stop;
// - the file "einvoices/<E21 trimmed>.xml" is chosen as ChooseEInvoiceFile
//   does (an empty E21 gives ".xml"), else stop;
// - the document is built and written (SaveXmlFile); when the file is not
//   there afterwards: "The e-invoice XML file was not found! Process
//   aborted." (error), stop;
// - PrintToPdfPrinter; when it found no application or workbook (it said
//   so), stop;
// - services.zugferdPrinted is told the file;
// - "ZUGFeRD printing completed (file: <file>)" (information).
// Any error on the way ends the flow with "Error in ZUGFeRD_Drucken: " and
// the error's message (error); a file already written stays.
void ZUGFeRD_Drucken(const session::InvoiceSession &invoice, const OutputServices &services);

} // namespace output
