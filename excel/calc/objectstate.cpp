/*
 * Keeps what the Calc object classes share between calls, and finds it again after the connection
 * to the office was made anew. ApplicationState lists open workbooks in activation order, dropping
 * closed or expired entries when it walks them. It also finds the last copied range on its sheet
 * again when the connection number has changed. DocumentState::ensureOpen compares its connection
 * number with the office's; when they differ, it looks for the workbook by local file path among
 * the desktop's components. formatKind caches, per key, a format's type and whether it alters
 * text. Helpers run work on the window thread and reach a sheet's shapes and name.
 */
#include "objectstate.h"

#include <com/sun/star/beans/XPropertyAccess.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace excel::calc
{

namespace
{

// Whether a number format code has a text section that shows a text as
// something else than itself: the fourth section, or else the first section
// holding an "@" (quoted or not), unless it is that "@" alone after its
// colour or condition in brackets.
bool formatAltersText(const QString &code)
{
    // The list starts with one empty section, so a code without ';' is a single section; each
    // unquoted ';' begins another. For example, "0;-0;0;@" gives four sections, the fourth being
    // "@".
    QStringList sections(QString{});
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u';' && !quoted) {
            sections << QString();
            continue;
        }
        // The quote itself stays in the section; while quoted, a ';' does not split.
        if (c == u'"')
            quoted = !quoted;
        sections.last() += c;
        // An unquoted backslash takes the next character with it, so "\;" does not split and "\""
        // does not start a quote.
        if (c == u'\\' && !quoted && i + 1 < code.size())
            sections.last() += code.at(++i);
    }
    std::optional<QString> text;
    // The fourth section wins even without an "@": for "0;-0;0;\"x\"" the text section is "\"x\"",
    // which alters text. Sections after the fourth are ignored.
    if (sections.size() >= 4)
        text = sections.at(3);
    // Otherwise the first section holding an '@' anywhere counts, even inside quotes.
    for (const QString &section : std::as_const(sections)) {
        if (!text && section.contains(u'@'))
            text = section;
    }
    // Leading bracket groups are stripped: "[Red]@" leaves "@", which gives false, while "@\"
    // kg\"" gives true. A code with no text section, such as "General", gives false.
    static const QRegularExpression brackets(QStringLiteral("^(\\[[^\\]]*\\])*"));
    return text && text->remove(brackets) != u"@";
}

} // namespace

std::shared_ptr<DocumentState> ApplicationState::activeDocument()
{
    // Only entries at the end are pruned here; closed or expired entries deeper in the list stay
    // until activate() removes them.
    while (!documents.empty()) {
        std::shared_ptr<DocumentState> last = documents.back().lock();
        if (last && !last->closed)
            return last;
        documents.pop_back();
    }
    return nullptr;
}

void ApplicationState::activate(const std::shared_ptr<DocumentState> &document)
{
    // The document's own older entry is removed too, so each workbook appears once, with the
    // active one last.
    std::erase_if(documents, [&](const std::weak_ptr<DocumentState> &d) {
        std::shared_ptr<DocumentState> s = d.lock();
        return !s || s->closed || s == document;
    });
    documents.push_back(document);
}

void DocumentState::ensureOpen()
{
    // ensureRunning may throw before anything about the workbook is checked.
    app->office->ensureRunning();
    const int current = app->office->connection();
    // A workbook already marked closed is never searched for again. letGo clears the document and
    // number formats, but formatKinds is kept.
    if (!closed && connection != current) {
        letGo();
        Reference<css::container::XEnumeration> open =
            app->office->desktop()->getComponents()->createEnumeration();
        // The first model whose URL maps to exactly this local path is taken.
        while (!document.is() && open->hasMoreElements()) {
            Reference<css::frame::XModel> model(open->nextElement(), UNO_QUERY);
            if (model.is() && QUrl(toQString(model->getURL())).toLocalFile() == path)
                document.set(model, UNO_QUERY);
        }
        // The number is updated even when nothing was found, so the search is not repeated; the
        // workbook then counts as closed and the office is told.
        connection = current;
        if (!document.is()) {
            closed = true;
            app->office->documentClosed(path);
        }
    }
    if (closed) {
        throw Error(
            QStringLiteral("The workbook %1 has been closed.").arg(QDir::toNativeSeparators(path)));
    }
}

Reference<css::sheet::XSpreadsheet> DocumentState::sheet(const QString &name) const
{
    return Reference<css::sheet::XSpreadsheet>(document->getSheets()->getByName(toOUString(name)),
                                               UNO_QUERY_THROW);
}

Reference<css::table::XCellRange> ApplicationState::copiedRange()
{
    // ensureOpen may find the workbook anew; the range is then rebuilt from the stored sheet name
    // and address, only when the workbook's connection differs from the one copyRange came
    // through.
    copyDocument->ensureOpen();
    if (copyConnection != copyDocument->connection) {
        copyRange = copyDocument->sheet(copySheet)->getCellRangeByPosition(
            copyAddress.StartColumn, copyAddress.StartRow, copyAddress.EndColumn,
            copyAddress.EndRow);
        copyConnection = copyDocument->connection;
    }
    return copyRange;
}

NumberFormatKind DocumentState::formatKind(sal_Int32 key)
{
    // A key the office did not know is also cached, as UNDEFINED, so it is not asked about again.
    auto it = formatKinds.constFind(key);
    if (it != formatKinds.constEnd())
        return *it;
    // Fetched lazily; letGo clears it, so it is fetched again after a reconnect.
    if (!numberFormats.is()) {
        numberFormats = Reference<css::util::XNumberFormatsSupplier>(document, UNO_QUERY_THROW)
                            ->getNumberFormats();
    }
    NumberFormatKind kind{css::util::NumberFormat::UNDEFINED, false};
    Reference<css::beans::XPropertySet> format = numberFormats->getByKey(key);
    if (format.is()) {
        // All of the format's properties in one answer.
        for (const css::beans::PropertyValue &property :
             Reference<css::beans::XPropertyAccess>(format, UNO_QUERY_THROW)->getPropertyValues()) {
            // If "Type" does not extract, the kind stays UNDEFINED.
            if (property.Name == "Type")
                property.Value >>= kind.type;
            else if (property.Name == "FormatString")
                kind.altersText = formatAltersText(toQString(property.Value.get<OUString>()));
        }
    }
    formatKinds.insert(key, kind);
    return kind;
}

void onWindowThread(OfficeInstance &office, const std::function<void()> &fn)
{
    // Headless, fn runs on the calling thread; otherwise onMainThread runs it from the office's
    // main thread.
    if (office.headless())
        fn();
    else
        office.onMainThread(fn);
}

Reference<css::container::XIndexAccess> shapesOf(const Reference<css::sheet::XSpreadsheet> &sheet)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Reference<css::container::XIndexAccess>(
        Reference<css::drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
}

QString sheetName(const Reference<css::sheet::XSpreadsheet> &sheet)
{
    // Throws when the sheet does not offer XNamed.
    return toQString(Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
}

} // namespace excel::calc
