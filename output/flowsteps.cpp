#include "flowsteps.h"

#include <excel/cellvalue.h>
#include <platform/installation.h>

#include <QFileInfo>

namespace output
{

namespace
{

const QString OverwriteQuestion =
    QStringLiteral("There is already an e-invoice under this invoice number!\n\r"
                   "To avoid accidentally overwriting it now, you should change the invoice "
                   "number (last 4 digits) manually and then click the Print button again.\n\r"
                   "Or do you want to go ahead and overwrite it now?");

// Why the invoice number cannot be part of a file name; empty when it can.
QString refusalOf(const QString &invoiceNumber)
{
    if (invoiceNumber.contains(u'/') || invoiceNumber.contains(u'\\')) {
        return QStringLiteral("The invoice number in E21 holds a path separator and cannot be "
                              "used in a file name. Abort now!");
    }
    for (const QChar c : invoiceNumber) {
        if (c.unicode() < 0x20) {
            return QStringLiteral("The invoice number in E21 holds a control character and "
                                  "cannot be used in a file name. Abort now!");
        }
    }
    return QString();
}

} // namespace

QString ReadInstallFolder(const shell::RegistryFiles &registry)
{
    return shell::readRegistryString(
        registry, QStringLiteral("HKEY_LOCAL_MACHINE\\") + shell::InstallKey + u'\\',
        shell::InstallPathValue);
}

std::optional<QString> ChooseEInvoiceFile(const QString &installFolder, const QString &prefix,
                                          const QString &invoiceNumber, shell::Dialogs &dialogs)
{
    const QString refusal = refusalOf(invoiceNumber);
    if (!refusal.isEmpty()) {
        dialogs.messageBox(shell::MessageKind::Warning, refusal, shell::MessageButtons::Ok);
        return std::nullopt;
    }
    const QString folder = installFolder.endsWith(u'/') ? installFolder : installFolder + u'/';
    const QString fileName =
        folder + shell::EInvoicesFolder + u'/' + prefix + invoiceNumber + QStringLiteral(".xml");
    if (QFileInfo::exists(fileName) &&
        dialogs.messageBox(shell::MessageKind::Warning, OverwriteQuestion,
                           shell::MessageButtons::YesNo) == shell::MessageAnswer::No)
        return std::nullopt;
    return fileName;
}

QString ReadInvoiceCell(const OpenInvoice &invoice, const QString &address)
{
    return excel::trimmed(
        einvoice::GetCellText(invoice.references.worksheet.get(), address, QLocale()));
}

QString WriteDocument(DocumentWriter writer, const OpenInvoice &invoice, shell::Dialogs &dialogs)
{
    if (!invoice.references.worksheet)
        throw excel::Error(QStringLiteral("The invoice workbook is no longer open."));
    const std::shared_ptr<excel::Workbook> workbook = invoice.references.workbook;
    const std::shared_ptr<excel::Worksheet> invoiceSheet = invoice.references.worksheet;
    const std::shared_ptr<excel::Worksheet> positionsSheet = invoice.references.positionsSheet;
    return writer({workbook.get(), invoiceSheet.get(), positionsSheet.get(), invoice.positions},
                  QLocale(), [&dialogs](const QString &text) {
                      dialogs.messageBox(shell::MessageKind::Error, text,
                                         shell::MessageButtons::Ok);
                  });
}

} // namespace output
