/*
 * Builds the steps both output flows share. ChooseEInvoiceFile turns an invoice number into a path
 * in the install folder's e-invoice folder; it refuses numbers that cannot name a file and asks
 * before an existing file is replaced. ReadInvoiceCell reads one trimmed cell of the session's
 * invoice sheet. WriteDocument hands the session's spreadsheet objects to a writer and sends the
 * writer's failure reports to an error box. Every message goes through the dialogs object passed
 * in.
 */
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

} // namespace

std::optional<QString> ChooseEInvoiceFile(const QString &installFolder, const QString &prefix,
                                          const QString &invoiceNumber, platform::Dialogs &dialogs)
{
    // The refusal check comes before any path is built or tested, so a number such as "../../evil"
    // never reaches the file system. A non-empty refusal text is both the signal and the warning
    // shown.
    const QString refusal = platform::invoiceNumberFileNameRefusal(invoiceNumber);
    if (!refusal.isEmpty()) {
        dialogs.messageBox(platform::MessageKind::Warning, refusal, platform::MessageButtons::Ok);
        return std::nullopt;
    }
    const QString fileName = platform::eInvoiceFolderOf(installFolder) + u'/' + prefix +
                             invoiceNumber + QStringLiteral(".xml");
    // Only an explicit No stops here. Yes, or a box closed any other way, falls through and
    // returns the name. QFileInfo::exists follows links, so a link to an existing file asks too.
    if (QFileInfo::exists(fileName) &&
        dialogs.messageBox(platform::MessageKind::Warning, OverwriteQuestion,
                           platform::MessageButtons::YesNo) == platform::MessageAnswer::No)
        return std::nullopt;
    return fileName;
}

QString ReadInvoiceCell(const session::InvoiceSession &invoice, const QString &address)
{
    // FWorksheet.get() may be null here. Trimming makes a cell such as " 2026-02-4711\t" name the
    // file "2026-02-4711".
    return excel::trimmed(einvoice::GetCellText(invoice.FWorksheet.get(), address, QLocale()));
}

QString WriteDocument(DocumentWriter writer, const session::InvoiceSession &invoice,
                      platform::Dialogs &dialogs)
{
    // This is checked here and not earlier because the overwrite question's message box may have
    // let the session drop the workbook in the meantime.
    if (!invoice.FWorksheet)
        throw excel::Error(QStringLiteral("The invoice workbook is no longer open."));
    // These local shared_ptr copies keep all three objects alive for the whole write, even if the
    // session releases its own pointers while the writer's error box is up.
    const std::shared_ptr<excel::Workbook> workbook = invoice.FWorkbook;
    const std::shared_ptr<excel::Worksheet> invoiceSheet = invoice.FWorksheet;
    const std::shared_ptr<excel::Worksheet> positionsSheet = invoice.FPositionsSheet;
    return writer({workbook.get(), invoiceSheet.get(), positionsSheet.get(), invoice.FPositions},
                  QLocale(), [&dialogs](const QString &text) {
                      dialogs.messageBox(platform::MessageKind::Error, text,
                                         platform::MessageButtons::Ok);
                  });
}

} // namespace output
