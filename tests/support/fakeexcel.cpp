/*
 * Imitates spreadsheet automation in memory. An automation object creates applications,
 * applications open workbooks registered by path, workbooks hold worksheets of sparse cells, and
 * ranges and shapes read and change those sheets. All objects made from one FakeAutomation share a
 * FakeContext, and every automated call passes through it. The context appends a readable line to
 * the shared call log and throws when the application is marked gone, when a failure is armed for
 * that line or method, or when the workbook is closed. Set-up methods that tests call directly,
 * such as addSheet, setCell and setColumnWidth, bypass the context and log nothing. Sheets point
 * to their workbooks and workbooks to their applications through weak pointers, while the context
 * owns the workbooks by path.
 */
#include "fakeexcel.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace testsupport
{

// What all objects of one FakeAutomation share.
struct FakeContext {
    // remaining counts the calls still to fail; -1 means every call fails until the failure is
    // removed.
    struct Failure {
        QString message;
        int remaining = -1;
    };

    // Every logged line in call order, shared by all objects of one automation; note() adds lines
    // from outside as well.
    QStringList calls;
    QMap<QString, Failure> failures;
    // Workbooks by path; workbooksOpen can open only paths registered here.
    QMap<QString, std::shared_ptr<FakeWorkbook>> files;

    // Logs the call, then throws when it is to fail.
    void enter(const QString &method, const QStringList &args, const FakeApplication *application,
               const FakeWorkbook *workbook)
    {
        // A call with arguments reads like Range.setValue(Sheet1!A1, 5); a call without arguments
        // is just the method name.
        const QString line =
            args.isEmpty() ? method : method + u'(' + args.join(QStringLiteral(", ")) + u')';
        calls << line;
        // A gone application fails every call after logging it, before any armed failure is looked
        // at.
        if (application && application->isGone())
            throw excel::Error(application->goneMessage());
        // The exact line is tried before the bare method, so a failure armed for one argument list
        // wins over one armed for every call of the method.
        for (const QString &key : {line, method}) {
            auto failure = failures.find(key);
            if (failure == failures.end())
                continue;
            // Copied first because the entry may be erased just below.
            const QString message = failure->message;
            // A failure armed for 2 calls throws on both and is removed after the second; one with
            // -1 is never decremented and stays.
            if (failure->remaining > 0 && --failure->remaining == 0)
                failures.erase(failure);
            throw excel::Error(message);
        }
        // The closed check comes last, so armed failures still fire on calls to a closed workbook.
        if (workbook && workbook->isClosed())
            throw excel::Error(QStringLiteral("The workbook %1 is closed").arg(workbook->path()));
    }
};

namespace
{

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString pasteTypeName(int pasteType)
{
    // Names the three paste types the imitation supports; any other is logged by its number, and
    // pasteSpecial then rejects it.
    switch (pasteType) {
    case excel::xlPasteAll:
        return QStringLiteral("xlPasteAll");
    case excel::xlPasteFormats:
        return QStringLiteral("xlPasteFormats");
    case excel::xlPasteColumnWidths:
        return QStringLiteral("xlPasteColumnWidths");
    default:
        return QString::number(pasteType);
    }
}

// The area of an address a test gave to a set-up method.
CellArea requireArea(const QString &address)
{
    // Throws std::invalid_argument, not the excel::Error that automated calls throw, so a bad
    // set-up address does not look like an automation failure.
    const std::optional<CellArea> area = parseA1(address);
    if (!area)
        throw std::invalid_argument("not an A1 address: " + address.toStdString());
    return *area;
}

// Removes the cells of the area from the map.
void eraseArea(std::map<std::pair<int, int>, FakeCell> &cells, const CellArea &area)
{
    // Cells are ordered by row, then column, so the scan starts at the area's top row and ends
    // after its bottom row; cells of those rows outside the area's columns are skipped.
    for (auto it = cells.lower_bound({area.top, 0});
         it != cells.end() && it->first.first <= area.bottom;) {
        if (area.contains(it->first.first, it->first.second))
            it = cells.erase(it);
        else
            ++it;
    }
}

} // namespace

// --- shape ------------------------------------------------------------------

FakeShape::FakeShape(std::shared_ptr<FakeWorksheet> sheet, int index)
    : m_sheet(std::move(sheet)), m_index(index)
{
}

QString FakeShape::text()
{
    // index is 1-based, as shapesItem checks; an index out of range reads as the empty text.
    m_sheet->enter(QStringLiteral("Shape.text"), {QString::number(m_index)});
    return m_sheet->m_shapes.value(m_index - 1);
}

// --- range ------------------------------------------------------------------

FakeRange::CopiedBlock FakeRange::copiedBlock(const FakeWorksheet &sheet, const CellArea &area)
{
    // Offsets are relative to the area's top-left corner: C4 copied from B3:D5 lands at offset (1,
    // 1). Column widths are kept by column offset the same way, and only explicitly set widths are
    // taken.
    CopiedBlock block;
    block.rowCount = area.rowCount();
    block.columnCount = area.columnCount();
    for (const auto &[position, cell] : sheet.m_cells) {
        if (area.contains(position.first, position.second))
            block.cells[{position.first - area.top, position.second - area.left}] = cell;
    }
    for (const auto &[column, width] : sheet.m_columnWidths) {
        if (column >= area.left && column <= area.right)
            block.columnWidths[column - area.left] = width;
    }
    return block;
}

FakeRange::FakeRange(std::shared_ptr<FakeWorksheet> sheet, CellArea area)
    : m_sheet(std::move(sheet)), m_area(area)
{
}

void FakeRange::enter(const QString &method, QStringList args) const
{
    // Logged arguments start with the sheet name and the range's address as formatA1 writes it,
    // then the call's own arguments.
    args.prepend(m_sheet->m_name + u'!' + formatA1(m_area));
    m_sheet->enterWithArguments(method, args);
}

void FakeRange::refuseWhenProtected() const
{
    // Callers log first, so a refused change still appears in the call log.
    if (m_sheet->m_protected) {
        throw excel::Error(
            QStringLiteral("The cell or chart you're trying to change is on a protected sheet."));
    }
}

excel::Variant FakeRange::value()
{
    enter(QStringLiteral("Range.value"));
    // Only the top-left cell's value, whatever the range's size.
    return m_sheet->cell(m_area.top, m_area.left).value;
}

void FakeRange::put(const QString &text, bool local)
{
    // Matches plain decimal numbers with optional sign, fraction and exponent, such as -1.5e3 or
    // .5; anything else that is not empty stays text.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // put() does not log; each public setter calls enter() before it.
    refuseWhenProtected();
    FakeCell typed;
    // A leading = stores a formula whose value is its own text, since nothing evaluates it; a
    // leading apostrophe forces text and is dropped; the empty text gives a default cell, which
    // setCell removes when it counts as empty.
    if (text.startsWith(u'=')) {
        typed.formula = text;
        typed.localFormula = local;
        typed.value = excel::Variant::text(text);
    } else if (text.startsWith(u'\'')) {
        typed.value = excel::Variant::text(text.mid(1));
    } else if (number.match(text).hasMatch()) {
        typed.value = excel::Variant::real(text.toDouble());
    } else if (!text.isEmpty()) {
        typed.value = excel::Variant::text(text);
    }
    for (int row = m_area.top; row <= m_area.bottom; ++row) {
        for (int column = m_area.left; column <= m_area.right; ++column) {
            // Each cell keeps its own existing format, so setting values changes content only.
            FakeCell cell = typed;
            cell.format = m_sheet->cell(row, column).format;
            m_sheet->setCell(row, column, cell);
        }
    }
}

void FakeRange::setValue(const QString &text)
{
    enter(QStringLiteral("Range.setValue"), {text});
    put(text, false);
}

void FakeRange::setFormula(const QString &formula)
{
    enter(QStringLiteral("Range.setFormula"), {formula});
    put(formula, false);
}

void FakeRange::setFormulaLocal(const QString &formula)
{
    enter(QStringLiteral("Range.setFormulaLocal"), {formula});
    put(formula, true);
}

void FakeRange::copy()
{
    enter(QStringLiteral("Range.copy"));
    const std::shared_ptr<FakeWorkbook> workbook = m_sheet->workbook();
    const std::shared_ptr<FakeApplication> application =
        workbook ? workbook->application() : nullptr;
    if (!application)
        throw excel::Error(QStringLiteral("The workbook is not open in an application"));
    application->m_clipboard = FakeApplication::Clipboard{m_sheet, m_area};
}

void FakeRange::pasteSpecial(int pasteType)
{
    enter(QStringLiteral("Range.pasteSpecial"), {pasteTypeName(pasteType)});
    const std::shared_ptr<FakeWorkbook> workbook = m_sheet->workbook();
    const std::shared_ptr<FakeApplication> application =
        workbook ? workbook->application() : nullptr;
    const std::shared_ptr<FakeWorksheet> source =
        application && application->m_clipboard ? application->m_clipboard->sheet.lock() : nullptr;
    if (!source)
        throw excel::Error(QStringLiteral("There is nothing to paste"));
    // Validated after logging and before the protection check, so an unsupported type fails even
    // on a protected sheet.
    if (pasteType != excel::xlPasteAll && pasteType != excel::xlPasteFormats &&
        pasteType != excel::xlPasteColumnWidths) {
        throw excel::Error(QStringLiteral("Unsupported paste type %1").arg(pasteType));
    }
    refuseWhenProtected();
    // The source is read now, not at copy(), so changes made to it after copy() show in the paste.
    const CopiedBlock clipboard = copiedBlock(*source, application->m_clipboard->area);
    // The target grows from the range's top-left corner to the copied size, whatever the range's
    // own size, clipped at the sheet's edge: copying A1:B2 and pasting into D5 fills D5:E6.
    const CellArea target{m_area.top, m_area.left,
                          std::min(kMaxRows, m_area.top + clipboard.rowCount - 1),
                          std::min(kMaxColumns, m_area.left + clipboard.columnCount - 1)};
    auto &cells = m_sheet->m_cells;
    switch (pasteType) {
    case excel::xlPasteAll:
        // The whole target is erased first, so target cells with no copied counterpart end up
        // empty.
        eraseArea(cells, target);
        for (const auto &[offset, cell] : clipboard.cells) {
            if (target.contains(target.top + offset.first, target.left + offset.second))
                cells[{target.top + offset.first, target.left + offset.second}] = cell;
        }
        break;
    case excel::xlPasteFormats: {
        // Every target cell takes the format of its copied cell, none if that has none.
        std::vector<std::pair<int, int>> positions;
        // Target cells already stored are collected as well as copied positions, so cells without
        // a copied counterpart lose their format; a position listed twice gets the same result
        // both times.
        for (const auto &[position, cell] : cells) {
            if (target.contains(position.first, position.second))
                positions.push_back(position);
        }
        for (const auto &[offset, cell] : clipboard.cells)
            positions.push_back({target.top + offset.first, target.left + offset.second});
        for (const auto &[row, column] : positions) {
            // Copied offsets beyond a clipped edge fall outside the target and are skipped here.
            if (!target.contains(row, column))
                continue;
            const auto copied = clipboard.cells.find({row - target.top, column - target.left});
            FakeCell cell = m_sheet->cell(row, column);
            cell.format = copied != clipboard.cells.end() ? copied->second.format : QString();
            // setCell removes a cell left empty once its format is gone.
            m_sheet->setCell(row, column, cell);
        }
        break;
    }
    case excel::xlPasteColumnWidths:
        // Widths in the target columns return to the default first, so a copied column without a
        // set width also leaves its target column at the default.
        for (int column = target.left; column <= target.right; ++column)
            m_sheet->m_columnWidths.erase(column);
        for (const auto &[offset, width] : clipboard.columnWidths) {
            if (target.left + offset <= target.right)
                m_sheet->m_columnWidths[target.left + offset] = width;
        }
        break;
    }
}

void FakeRange::clear()
{
    enter(QStringLiteral("Range.clear"));
    refuseWhenProtected();
    // Removes whole cells, format included, not only their values.
    eraseArea(m_sheet->m_cells, m_area);
}

double FakeRange::rowHeight()
{
    enter(QStringLiteral("Range.rowHeight"));
    // Only the top row's height, default when none was set.
    return m_sheet->rowHeightAt(m_area.top);
}

void FakeRange::setRowHeight(double points)
{
    enter(QStringLiteral("Range.setRowHeight"), {QString::number(points)});
    refuseWhenProtected();
    // Checked after logging and the protection check; nothing changes when it throws.
    if (points < 0 || points > 409)
        throw excel::Error(QStringLiteral("Unable to set the RowHeight property"));
    for (int row = m_area.top; row <= m_area.bottom; ++row)
        m_sheet->m_rowHeights[row] = points;
}

// --- worksheet --------------------------------------------------------------

FakeWorksheet::FakeWorksheet(std::shared_ptr<FakeContext> context,
                             std::weak_ptr<FakeWorkbook> workbook, QString name)
    : m_context(std::move(context)), m_workbook(std::move(workbook)), m_name(std::move(name))
{
}

void FakeWorksheet::enter(const QString &method, QStringList args) const
{
    // Worksheet calls are logged with the sheet name as their first argument.
    args.prepend(m_name);
    enterWithArguments(method, args);
}

void FakeWorksheet::enterWithArguments(const QString &method, const QStringList &args) const
{
    // A sheet whose workbook no longer exists enters the context with no application or workbook,
    // so only armed failures can make its calls throw.
    const std::shared_ptr<FakeWorkbook> workbook = m_workbook.lock();
    const std::shared_ptr<FakeApplication> application =
        workbook ? workbook->application() : nullptr;
    m_context->enter(method, args, application.get(), workbook.get());
}

QString FakeWorksheet::name()
{
    enter(QStringLiteral("Worksheet.name"));
    return m_name;
}

std::shared_ptr<excel::Range> FakeWorksheet::range(const QString &address)
{
    enter(QStringLiteral("Worksheet.range"), {address});
    // The address is logged as given, before it is parsed.
    const std::optional<CellArea> area = parseA1(address);
    if (!area)
        throw excel::Error(QStringLiteral("'%1' is not a valid cell address").arg(address));
    // The range holds the sheet through shared_from_this, so the sheet lives as long as any range
    // on it.
    return std::make_shared<FakeRange>(shared_from_this(), *area);
}

std::shared_ptr<excel::Range> FakeWorksheet::cells(int row, int column)
{
    enter(QStringLiteral("Worksheet.cells"), {QString::number(row), QString::number(column)});
    // Rows and columns are 1-based and bounded by the sheet's size.
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw excel::Error(
            QStringLiteral("Cell (%1, %2) lies outside the sheet").arg(row).arg(column));
    return std::make_shared<FakeRange>(shared_from_this(), CellArea{row, column, row, column});
}

excel::CellRows FakeWorksheet::values(const QString &address)
{
    // Unlike other range calls, the label is built before parsing: the formatted address when it
    // parses, the raw text otherwise.
    const std::optional<CellArea> area = parseA1(address);
    const QString label = m_name + u'!' + (area ? formatA1(*area) : address);
    enterWithArguments(QStringLiteral("Worksheet.values"), {label});
    if (!area)
        throw excel::Error(QStringLiteral("'%1' is not a valid cell address").arg(address));
    // More than MaxValuesCells cells are refused before anything is built, so callers reading a
    // large area have to read it in pieces.
    if (area->cellCount() > excel::MaxValuesCells) {
        throw excel::Error(QStringLiteral("The value of %1 could not be read: it has %2 cells, "
                                          "more than the %3 read at once.")
                               .arg(label)
                               .arg(area->cellCount())
                               .arg(excel::MaxValuesCells));
    }
    // A rows-by-columns grid of empty Variants; only stored cells inside the area are filled in,
    // found with the same row-ordered scan as eraseArea.
    excel::CellRows rows(area->rowCount(), std::vector<excel::Variant>(area->columnCount()));
    for (auto it = m_cells.lower_bound({area->top, 0});
         it != m_cells.end() && it->first.first <= area->bottom; ++it) {
        const auto [row, column] = it->first;
        if (area->contains(row, column))
            rows[row - area->top][column - area->left] = it->second.value;
    }
    return rows;
}

int FakeWorksheet::usedRangeRowCount()
{
    enter(QStringLiteral("Worksheet.usedRangeRowCount"));
    // 1 for an empty sheet; otherwise the span from the first to the last used row, so cells in
    // rows 3 and 7 give 5.
    if (m_cells.empty())
        return 1;
    return m_cells.rbegin()->first.first - m_cells.begin()->first.first + 1;
}

std::shared_ptr<excel::Range> FakeWorksheet::rows(int row)
{
    enter(QStringLiteral("Worksheet.rows"), {QString::number(row)});
    if (row < 1 || row > kMaxRows)
        throw excel::Error(QStringLiteral("Row %1 lies outside the sheet").arg(row));
    // A whole row spans every column of the sheet.
    return std::make_shared<FakeRange>(shared_from_this(), CellArea{row, 1, row, kMaxColumns});
}

bool FakeWorksheet::protectContents()
{
    enter(QStringLiteral("Worksheet.protectContents"));
    return m_protected;
}

void FakeWorksheet::protect(const QString &password)
{
    enter(QStringLiteral("Worksheet.protect"), {password});
    // Protecting an already protected sheet keeps the first password.
    if (!m_protected)
        setProtection(true, password);
}

void FakeWorksheet::unprotect(const QString &password)
{
    enter(QStringLiteral("Worksheet.unprotect"), {password});
    // Unprotecting a sheet that is not protected succeeds with any password.
    if (m_protected && password != m_password)
        throw excel::Error(QStringLiteral("The password you supplied is not correct."));
    setProtection(false);
}

QString FakeWorksheet::printArea()
{
    enter(QStringLiteral("Worksheet.printArea"));
    return m_printArea;
}

void FakeWorksheet::addHPageBreak(int row)
{
    enter(QStringLiteral("Worksheet.addHPageBreak"), {QString::number(row)});
    // A break goes above the given row, so row 1 and lower fail; a row given twice is appended
    // again.
    if (row < 2 || row > kMaxRows)
        throw excel::Error(QStringLiteral("Cannot add a page break above row %1").arg(row));
    m_pageBreaks << row;
}

int FakeWorksheet::shapesCount()
{
    enter(QStringLiteral("Worksheet.shapesCount"));
    return int(m_shapes.size());
}

std::shared_ptr<excel::Shape> FakeWorksheet::shapesItem(int index)
{
    enter(QStringLiteral("Worksheet.shapesItem"), {QString::number(index)});
    if (index < 1 || index > m_shapes.size())
        throw excel::Error(
            QStringLiteral("The index into the specified collection is out of bounds."));
    return std::make_shared<FakeShape>(shared_from_this(), index);
}

FakeCell FakeWorksheet::cell(int row, int column) const
{
    // A missing entry reads as a default FakeCell, since sheets store only cells that are not
    // empty.
    const auto it = m_cells.find({row, column});
    return it != m_cells.end() ? it->second : FakeCell();
}

FakeCell FakeWorksheet::cell(const QString &address) const
{
    const CellArea area = requireArea(address);
    return cell(area.top, area.left);
}

void FakeWorksheet::setCell(int row, int column, const FakeCell &cell)
{
    // Keeps the map sparse: an empty cell is removed rather than stored, so usedRangeRowCount and
    // values see only stored content.
    if (cell.isEmpty())
        m_cells.erase({row, column});
    else
        m_cells[{row, column}] = cell;
}

void FakeWorksheet::setCell(const QString &address, const FakeCell &cell)
{
    const CellArea area = requireArea(address);
    setCell(area.top, area.left, cell);
}

void FakeWorksheet::setCell(const QString &address, const excel::Variant &value)
{
    // Keeps the cell's format and drops any formula, so the cell holds a plain value.
    FakeCell cell = this->cell(address);
    cell.value = value;
    cell.formula.clear();
    setCell(address, cell);
}

void FakeWorksheet::setCellFormat(const QString &address, const QString &format)
{
    FakeCell cell = this->cell(address);
    cell.format = format;
    setCell(address, cell);
}

double FakeWorksheet::rowHeightAt(int row) const
{
    const auto it = m_rowHeights.find(row);
    return it != m_rowHeights.end() ? it->second : kDefaultRowHeight;
}

void FakeWorksheet::setRowHeightAt(int row, double points)
{
    m_rowHeights[row] = points;
}

double FakeWorksheet::columnWidth(int column) const
{
    const auto it = m_columnWidths.find(column);
    return it != m_columnWidths.end() ? it->second : kDefaultColumnWidth;
}

void FakeWorksheet::setColumnWidth(int column, double width)
{
    m_columnWidths[column] = width;
}

void FakeWorksheet::setProtection(bool on, const QString &password)
{
    m_protected = on;
    // Unprotecting also forgets the password.
    m_password = on ? password : QString();
}

// --- workbook ---------------------------------------------------------------

FakeWorkbook::FakeWorkbook(std::shared_ptr<FakeContext> context, QString path)
    : m_context(std::move(context)), m_path(std::move(path))
{
}

void FakeWorkbook::enter(const QString &method, QStringList args) const
{
    const std::shared_ptr<FakeApplication> application = m_application.lock();
    m_context->enter(method, args, application.get(), this);
}

std::shared_ptr<excel::Worksheet> FakeWorkbook::worksheets(const QString &name)
{
    enter(QStringLiteral("Workbook.worksheets"), {name});
    std::shared_ptr<FakeWorksheet> found = sheet(name);
    if (!found)
        throw excel::Error(QStringLiteral("The workbook has no sheet named '%1'").arg(name));
    return found;
}

void FakeWorkbook::selectSheets(const QStringList &names)
{
    // Every name is checked before the selection changes, so one unknown name leaves the former
    // selection; names are kept as the sheets spell them.
    enter(QStringLiteral("Workbook.selectSheets"), names);
    QStringList selected;
    for (const QString &name : names) {
        const std::shared_ptr<FakeWorksheet> found = sheet(name);
        if (!found)
            throw excel::Error(QStringLiteral("The workbook has no sheet named '%1'").arg(name));
        selected << found->sheetName();
    }
    if (selected.isEmpty())
        throw excel::Error(QStringLiteral("No sheet to select"));
    m_selected = selected;
}

void FakeWorkbook::close(bool saveChanges)
{
    enter(QStringLiteral("Workbook.close"), {boolText(saveChanges)});
    // Closing only marks the workbook: later calls on it fail in the context, and workbooksOpen
    // can reopen it. The count and the save flag record how it was closed.
    m_closed = true;
    ++m_closeCount;
    m_savedOnClose = saveChanges;
}

void FakeWorkbook::saveCopyAs(const QString &path)
{
    enter(QStringLiteral("Workbook.saveCopyAs"), {path});
    m_savedCopies << path;
}

std::shared_ptr<FakeWorksheet> FakeWorkbook::addSheet(const QString &name)
{
    // Names are compared without regard to case, as sheet() does.
    if (sheet(name))
        throw std::invalid_argument("the workbook has a sheet of that name already");
    auto created = std::make_shared<FakeWorksheet>(m_context, weak_from_this(), name);
    m_sheets << created;
    return created;
}

std::shared_ptr<FakeWorksheet> FakeWorkbook::sheet(const QString &name) const
{
    for (const std::shared_ptr<FakeWorksheet> &candidate : m_sheets) {
        if (candidate->sheetName().compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return nullptr;
}

QStringList FakeWorkbook::selectedSheets() const
{
    if (m_selected)
        return *m_selected;
    // Without an explicit selection the first sheet counts as selected; a workbook without sheets
    // has none.
    return m_sheets.isEmpty() ? QStringList() : QStringList{m_sheets.first()->sheetName()};
}

// --- application ------------------------------------------------------------

FakeApplication::FakeApplication(std::shared_ptr<FakeContext> context)
    : m_context(std::move(context))
{
}

void FakeApplication::enter(const QString &method, QStringList args) const
{
    // Application calls pass no workbook, so only the gone state and armed failures can make them
    // throw.
    m_context->enter(method, args, this, nullptr);
}

void FakeApplication::setVisible(bool visible)
{
    enter(QStringLiteral("Application.setVisible"), {boolText(visible)});
    m_visible = visible;
}

std::shared_ptr<excel::Workbook> FakeApplication::workbooksOpen(const QString &path)
{
    enter(QStringLiteral("Application.workbooksOpen"), {path});
    // Looks the path up among all registered workbooks, whichever object registered them.
    const std::shared_ptr<FakeWorkbook> workbook = m_context->files.value(path);
    if (!workbook)
        throw excel::Error(QStringLiteral("Cannot open file %1").arg(path));
    // Opening binds the workbook to this application and clears its closed mark; an earlier entry
    // for it is dropped so it appears once, at the end, as the latest opened.
    workbook->m_application = weak_from_this();
    workbook->m_closed = false;
    m_opened.removeIf([&](const std::weak_ptr<FakeWorkbook> &w) { return w.lock() == workbook; });
    m_opened << workbook;
    return workbook;
}

QString FakeApplication::activePrinter()
{
    enter(QStringLiteral("Application.activePrinter"));
    return m_printer;
}

void FakeApplication::setActivePrinter(const QString &printer)
{
    enter(QStringLiteral("Application.setActivePrinter"), {printer});
    m_printer = printer;
}

void FakeApplication::printOutSelectedSheets()
{
    enter(QStringLiteral("Application.printOutSelectedSheets"));
    const QList<std::shared_ptr<FakeWorkbook>> open = openWorkbooks();
    if (open.isEmpty())
        throw excel::Error(QStringLiteral("No workbook is open to print"));
    // Prints the most recently opened workbook that is still open, recording the printer in effect
    // and that workbook's selected sheets.
    m_printJobs << PrintJob{m_printer, open.last()->path(), open.last()->selectedSheets()};
}

void FakeApplication::setCutCopyMode(bool on)
{
    enter(QStringLiteral("Application.setCutCopyMode"), {boolText(on)});
    // Turning the mode on keeps the clipboard; only turning it off empties it.
    if (!on)
        m_clipboard.reset();
}

void FakeApplication::quit()
{
    enter(QStringLiteral("Application.quit"));
    // Only counted; the application stays usable afterwards.
    ++m_quitCount;
}

std::shared_ptr<FakeWorkbook> FakeApplication::addWorkbook(const QString &path)
{
    auto workbook = std::make_shared<FakeWorkbook>(m_context, path);
    m_context->files.insert(path, workbook);
    return workbook;
}

void FakeApplication::setGone(bool gone, const QString &message)
{
    // While gone, every call through the context on this application throws message.
    m_gone = gone;
    m_goneMessage = message;
}

QList<std::shared_ptr<FakeWorkbook>> FakeApplication::openWorkbooks() const
{
    QList<std::shared_ptr<FakeWorkbook>> open;
    for (const std::weak_ptr<FakeWorkbook> &weak : m_opened) {
        const std::shared_ptr<FakeWorkbook> workbook = weak.lock();
        // A workbook counts only while it exists, is not closed and is still bound to this
        // application, so one reopened by another application drops out here.
        if (workbook && !workbook->isClosed() && workbook->application().get() == this)
            open << workbook;
    }
    return open;
}

// --- automation -------------------------------------------------------------

FakeAutomation::FakeAutomation() : m_context(std::make_shared<FakeContext>()) {}

FakeAutomation::~FakeAutomation()
{
    // The context holds the workbooks, which hold the context.
    m_context->files.clear();
}

std::shared_ptr<excel::Application> FakeAutomation::createApplication()
{
    // Counted before the context is entered, so a failing call still increases the count.
    ++m_createCount;
    m_context->enter(QStringLiteral("Automation.createApplication"), {}, nullptr, nullptr);
    return addApplication();
}

excel::TopLevelWindows FakeAutomation::topLevelWindows()
{
    // Logged directly, bypassing the context, so neither armed failures nor a gone application
    // affect it.
    m_context->calls << QStringLiteral("Automation.topLevelWindows");
    // When not answering, the false flag tells the caller that the window list could not be read.
    if (!m_answering)
        return {{}, false};
    return {m_windows, true};
}

std::shared_ptr<FakeWorkbook> FakeAutomation::addWorkbook(const QString &path)
{
    auto workbook = std::make_shared<FakeWorkbook>(m_context, path);
    m_context->files.insert(path, workbook);
    return workbook;
}

std::shared_ptr<FakeApplication> FakeAutomation::addApplication()
{
    auto application = std::make_shared<FakeApplication>(m_context);
    m_applications.push_back(application);
    return application;
}

void FakeAutomation::failOn(const QString &call, const QString &message, int times)
{
    // 0 disarms, a negative count arms for every call, a positive one for that many calls; arming
    // the same key again replaces the earlier entry.
    if (times == 0)
        m_context->failures.remove(call);
    else
        m_context->failures.insert(call, FakeContext::Failure{message, times < 0 ? -1 : times});
}

void FakeAutomation::clearFailures()
{
    m_context->failures.clear();
}

QStringList FakeAutomation::calls() const
{
    return m_context->calls;
}

void FakeAutomation::clearCalls()
{
    m_context->calls.clear();
}

void FakeAutomation::note(const QString &line)
{
    // Adds the line without the failure checks, so callers outside the automation can log their
    // own steps in order.
    m_context->calls << line;
}

} // namespace testsupport
