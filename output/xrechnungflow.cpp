/*
 * Builds, writes and validates the XRechnung of an open invoice and reports every step in OK-only
 * message boxes. The checks run in a fixed order: install folder, Leitweg-ID placeholder, invoice
 * number, then choice of file. A failed check warns and returns. After the file is written it is
 * handed to RunValidator and, if it still exists, opened. Any exception, including FileError from
 * SaveXmlFile, ends in one error box.
 */
#include "xrechnungflow.h"

#include "flowsteps.h"
#include "registeredvalidator.h"
#include "xmlfile.h"

#include <base/error.h>
#include <einvoice/cellmap.h>
#include <platform/installation.h>

#include <QFileInfo>

namespace output
{

void XRechnung_Erzeugen(const session::InvoiceSession &invoice, const OutputServices &services)
{
    using platform::MessageKind;
    auto show = [&services](MessageKind kind, const QString &text) {
        services.dialogs.messageBox(kind, text, platform::MessageButtons::Ok);
    };
    try {
        const QString installFolder = platform::installFolder(services.registry);
        if (installFolder.isEmpty()) {
            show(MessageKind::Error, QStringLiteral("QUILLMARK path not found!"));
            return;
        }
        // This is an exact, case-sensitive match with "k.A.". It comes before the invoice number
        // check, so a workbook that has both problems gets only this warning.
        if (ReadInvoiceCell(invoice, einvoice::addressOf(einvoice::InvoiceCell::LeitwegId)) ==
            QLatin1String("k.A.")) {
            show(MessageKind::Warning,
                 QStringLiteral("A \"Leitweg ID\" (Routing ID) must be present in cell E24. "
                                "Abort now!"));
            return;
        }
        const QString invoiceNumber =
            ReadInvoiceCell(invoice, einvoice::addressOf(einvoice::InvoiceCell::InvoiceNumber));
        if (invoiceNumber.isEmpty()) {
            show(MessageKind::Warning,
                 QStringLiteral("No invoice number found in E21. Abort now!"));
            return;
        }
        const std::optional<QString> fileName = ChooseEInvoiceFile(
            installFolder, QStringLiteral("factur-x_Rg-"), invoiceNumber, services.dialogs);
        // An empty result means ChooseEInvoiceFile has already refused the name or the user
        // declined replacing the file, so the flow stops without a message of its own.
        if (!fileName)
            return;

        SaveXmlFile(WriteDocument(einvoice::BuildXRechnungXml, invoice, services.dialogs),
                    *fileName);
        // RunValidator reports its own problems and returns, so a missing validator still leads on
        // to the success message.
        RunValidator(*fileName, services);

        // The file is checked again after the validator ran, and only an existing file is reported
        // as created and opened.
        if (QFileInfo::exists(*fileName)) {
            show(MessageKind::Information,
                 QStringLiteral("XRechnung successfully created: ") + *fileName);
            services.desktop.openFile(*fileName);
        } else {
            show(MessageKind::Error, QStringLiteral("XRechnung XML not found."));
        }
    } catch (const std::exception &e) {
        show(MessageKind::Error,
             QStringLiteral("Error in XRechnung_Erzeugen: ") + base::errorMessage(e));
    }
}

} // namespace output
