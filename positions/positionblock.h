#pragma once

// Adding a position block: block 1 of the positions sheet (A2:L7) copied with
// its contents, formats, column widths and row heights into the place of the
// sum row, numbered, with a new sum row below it that a cell of another sheet
// (the invoice's net total) refers to.

#include "clipboard.h"

#include <excel/automation.h>

#include <QString>
#include <QtGlobal>

namespace positions
{

// The cell of another sheet of the workbook that shows the positions' total.
struct TotalCell {
    QString sheet;
    QString address;
};

// Adds block positions + 1 at row nextPasteRow, the current sum row r, in
// this order: unprotects the positions sheet if it is protected (empty
// password); clears row r; puts a manual page break above row r when the
// rows from r down to six rows above the end of the print area ("$A$1:$Z$50"
// when the sheet has none) are together less high than block 1, and then
// empties the clipboard and waits 300 ms; pastes A2:L7 at A r (everything,
// then the column widths) and copies block 1's row heights; advances the
// counters (nextPasteRow += 6, positions += 1); numbers the block in A(r+3);
// writes the sum row r+6 ("Summe: ", =SUM(K2:K(r+5)), "EUR") in the format of
// K5; points the total cell at K(r+6), unprotecting and protecting its
// sheet again only if it was protected; ends the application's copy mode;
// protects the positions sheet (empty password); empties the clipboard and
// waits 300 ms.
//
// Throws excel::Error for a failing spreadsheet call and std::runtime_error
// when the clipboard cannot be emptied. The steps before the failure stay
// done, nothing is undone: the positions sheet may be left unprotected, and
// the counters have moved on only when the failure came after the row
// heights were copied.
void addPositionBlock(excel::Application &application, excel::Workbook &workbook,
                      Clipboard &clipboard, const TotalCell &total, qint32 &nextPasteRow,
                      qint32 &positions);

} // namespace positions
