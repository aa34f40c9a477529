#include "zugferdflow.h"

#include "flowsteps.h"
#include "pdfprinter.h"
#include "xmlfile.h"

#include <base/error.h>
#include <einvoice/cellmap.h>

#include <platform/installation.h>
#include <platform/settings.h>

#include <QFileInfo>

namespace output
{

namespace
{

// The exact text includes "\n\r" between the two sentences, and the tests compare it in full.
const QString AttachToolMissing =
    QStringLiteral("The necessary software \"Pravex STITCHWELL\" isn't installed\n\r"
                   "Please download an install the program from the page that we now open with "
                   "your default browser!");

} // namespace

void ZUGFeRD_Drucken(const session::InvoiceSession &invoice, const OutputServices &services)
{
    using platform::MessageKind;
    auto show = [&services](MessageKind kind, const QString &text) {
        services.dialogs.messageBox(kind, text, platform::MessageButtons::Ok);
    };
    try {
        // The folder is joined as it is: a doubled "/" names the same file.
        const QString attachFolder = platform::readRegistryString(
            services.registry, platform::machineKeyPath(platform::AttachToolKey),
            platform::AttachToolValue);
        // isFile is false for a directory of that name too, so a folder that merely contains a
        // PDFStitchwell.exe directory counts as missing.
        if (attachFolder.isEmpty() ||
            !QFileInfo(attachFolder + u'/' + platform::AttachToolValue).isFile()) {
            show(MessageKind::Information, AttachToolMissing);
            services.desktop.openUrl(platform::settings::AttachToolDownloadPage);
            return;
        }
        // The attach tool is checked before the install folder, so a missing tool is the only
        // message when both are missing.
        const QString installFolder = platform::installFolder(services.registry);
        if (installFolder.isEmpty()) {
            show(MessageKind::Error,
                 QStringLiteral("Quillmark path not found. Please reinstall the software!"));
            return;
        }
        const QString invoiceNumber =
            ReadInvoiceCell(invoice, einvoice::addressOf(einvoice::InvoiceCell::InvoiceNumber));
        // Here the prefix is empty and no empty-number check comes first, unlike the XRechnung
        // flow.
        const std::optional<QString> fileName =
            ChooseEInvoiceFile(installFolder, QString(), invoiceNumber, services.dialogs);
        if (!fileName)
            return;

        SaveXmlFile(WriteDocument(einvoice::BuildZugferdXml, invoice, services.dialogs), *fileName);
        if (!QFileInfo::exists(*fileName)) {
            show(MessageKind::Error,
                 QStringLiteral("The e-invoice XML file was not found! Process aborted."));
            return;
        }
        // A false return stops the flow silently here, with no success message and no
        // zugferdPrinted call.
        if (!PrintToPdfPrinter(invoice.FExcelApp.get(), invoice.FWorkbook.get(), services.dialogs))
            return;
        // zugferdPrinted is optional. It is told the file before the completion message appears.
        if (services.zugferdPrinted)
            services.zugferdPrinted(*fileName);
        show(MessageKind::Information,
             QStringLiteral("ZUGFeRD printing completed (file: ") + *fileName + u')');
    } catch (const std::exception &e) {
        show(MessageKind::Error,
             QStringLiteral("Error in ZUGFeRD_Drucken: ") + base::errorMessage(e));
    }
}

} // namespace output
