#pragma once

// An invoice workbook shaped as the installed template, in the in-memory
// spreadsheet.

#include "fakeexcel.h"

#include <memory>

namespace testsupport
{

// Adds a workbook at path with the "Invoice" sheet (E24 filled, E21 and E23
// blank) and the positions sheet (its header, and the sum row at row 8
// below one position block).
inline std::shared_ptr<FakeWorkbook> addInvoiceTemplate(FakeAutomation &automation,
                                                        const QString &path)
{
    auto workbook = automation.addWorkbook(path);
    auto invoice = workbook->addSheet(QStringLiteral("Invoice"));
    invoice->setCell(QStringLiteral("E24"), excel::Variant::text(QStringLiteral("k.A.")));
    auto positions = workbook->addSheet(QStringLiteral("MoreInvoicePositions"));
    positions->setCell(QStringLiteral("A1"), excel::Variant::text(QStringLiteral("Pos.")));
    positions->setCell(QStringLiteral("J8"), excel::Variant::text(QStringLiteral("Summe:")));
    return workbook;
}

} // namespace testsupport
