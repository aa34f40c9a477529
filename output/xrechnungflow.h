#pragma once

// The flow behind "Print XRechnung": the XRechnung e-invoice of the open
// invoice workbook written into the e-invoice folder, handed to the
// validator and opened.

#include "outputservices.h"

#include <session/invoicesession.h>

namespace output
{

// Reports everything itself, in message boxes, and throws nothing. In order:
// - the install folder (flowsteps.h) is empty: "QUILLMARK path not found!"
//   (error), stop;
// - E24, trimmed, is the placeholder "k.A." (exactly): the Leitweg-ID
//   warning, stop; an empty E24 passes;
// - E21, trimmed, is empty: "No invoice number found in E21. Abort now!"
//   (warning), stop;
// - the file "einvoices/factur-x_Rg-<invoice number>.xml" is chosen as
//   ChooseEInvoiceFile does (refusing unusable invoice numbers, asking
//   before a file is replaced), else stop;
// - the document is built, written (SaveXmlFile) and handed to RunValidator;
// - "XRechnung successfully created: <file>" (information), then the file
//   is opened on the desktop; or "XRechnung XML not found." (error) when the
//   file has gone meanwhile.
// Any error on the way ends the flow with "Error in XRechnung_Erzeugen: "
// and the error's message (error); what was done stays done.
void XRechnung_Erzeugen(const session::InvoiceSession &invoice, const OutputServices &services);

} // namespace output
