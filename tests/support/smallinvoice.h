#pragma once

// A small invoice workbook of the in-memory spreadsheet, enough for the
// output flows to write a document of one line item.

#include "fakeexcel.h"

#include <QString>

#include <memory>

namespace testsupport
{

// The workbook file path of the automation: the sheet "Invoice" with the
// invoice number in E21, the Leitweg-ID in E24, the seller "Lindenberg" in
// J9 and the net total 100 in L36, and the sheet "MoreInvoicePositions" with
// its one position block, "Spannpratze".
inline std::shared_ptr<FakeWorkbook> addSmallInvoice(FakeAutomation &automation,
                                                     const QString &path,
                                                     const QString &invoiceNumber,
                                                     const QString &leitwegId)
{
    using excel::Variant;
    std::shared_ptr<FakeWorkbook> workbook = automation.addWorkbook(path);
    const auto invoice = workbook->addSheet(QStringLiteral("Invoice"));
    invoice->setCell(QStringLiteral("E21"), Variant::text(invoiceNumber));
    invoice->setCell(QStringLiteral("E24"), Variant::text(leitwegId));
    invoice->setCell(QStringLiteral("J9"), Variant::text(QStringLiteral("Lindenberg")));
    invoice->setCell(QStringLiteral("L36"), Variant::real(100));
    const auto positions = workbook->addSheet(QStringLiteral("MoreInvoicePositions"));
    positions->setCell(QStringLiteral("A5"), Variant::real(1));
    positions->setCell(QStringLiteral("E5"), Variant::text(QStringLiteral("Spannpratze")));
    return workbook;
}

} // namespace testsupport
