#pragma once

// Where the invoice workbook holds what a finding concerns, from the one
// cell map of the e-invoice document (einvoice/cellmap.h), made into a table
// at build time so that the validator does not link the writer.

#include "finding.h"

#include <QList>

namespace validator
{

// Fills sheet and cells of every finding whose element this tool's document
// writer fills from a cell: an element of the "Invoice" sheet's map, or one
// of a line item (the n-th line item from position block n of the
// "MoreInvoicePositions" sheet). Positions in the path other than the line
// item's are ignored.
void addCellHints(QList<Finding> &findings);

} // namespace validator
