#include "calcapplication.h"

#include "cupsqueues.h"

#include <excel/printertext.h>

#include <com/sun/star/awt/PrinterServer.hpp>
#include <com/sun/star/awt/XPrinterServer2.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <QLocale>

#include <algorithm>

namespace excel::calc
{

namespace
{

// Calc's print options of the office's configuration, for changing.
Reference<css::beans::XPropertySet>
calcPrintOptions(const Reference<css::uno::XComponentContext> &context)
{
    css::beans::NamedValue path;
    path.Name = "nodepath";
    path.Value <<= OUString("/org.openoffice.Office.Calc/Print/Other");
    Sequence<Any> args(1);
    args.getArray()[0] <<= path;
    return Reference<css::beans::XPropertySet>(
        css::configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
            OUString("com.sun.star.configuration.ConfigurationUpdateAccess"), args),
        UNO_QUERY_THROW);
}

void setConfiguration(const Reference<css::beans::XPropertySet> &node, const char *name,
                      const Any &value)
{
    node->setPropertyValue(OUString::createFromAscii(name), value);
    Reference<css::util::XChangesBatch>(node, UNO_QUERY_THROW)->commitChanges();
}

// The office's name of a printer, which is the CUPS queue's name, and the
// name Excel's form gives it: the queue's description.
QString printerDescription(const QString &queue)
{
    return cupsQueueDescription(queue).value_or(queue);
}

// The name of the document's printer.
QString printerName(const Reference<css::view::XPrintable> &printable)
{
    OUString name;
    for (const css::beans::PropertyValue &value : printable->getPrinter()) {
        if (value.Name == "Name")
            value.Value >>= name;
    }
    return toQString(name);
}

// Makes the queue the document's printer. The office takes a name it does
// not know without complaint and prints to its default printer instead, so
// the printer it has afterwards is checked.
void takePrinter(const Reference<css::view::XPrintable> &printable, const QString &queue,
                 const QString &printerText)
{
    printable->setPrinter(properties({property("Name", Any(toOUString(queue)))}));
    const QString taken = printerName(printable);
    if (taken != queue) {
        throw Error(QStringLiteral("LibreOffice did not take the printer \"%1\" (it has \"%2\").")
                        .arg(printerText, taken));
    }
}

} // namespace

QString CalcApplication::activePrinter()
{
    QString queue = m_state->activePrinter;
    if (queue.isEmpty()) {
        // Until one is chosen, the printer the open workbook has: the one the
        // office really prints to, where its default printer's name may name
        // none of the scheduler's queues.
        const QString what = QStringLiteral("The active printer could not be read");
        if (std::shared_ptr<DocumentState> document = m_state->activeDocument()) {
            queue = document->call(what, [&] {
                return printerName(
                    Reference<css::view::XPrintable>(document->document, UNO_QUERY_THROW));
            });
        } else {
            queue = m_state->office->call(what, [&] {
                return toQString(css::awt::PrinterServer::create(m_state->office->context())
                                     ->getDefaultPrinterName());
            });
        }
    }
    return printerText(printerDescription(queue), queue, QLocale());
}

void CalcApplication::setActivePrinter(const QString &printer)
{
    const PrinterText wanted = parsePrinterText(printer);
    m_state->office->call(QStringLiteral("The printer could not be chosen"), [&] {
        // The office's default printer may be none of the scheduler's queues
        // (its generic printer when the scheduler names no default).
        Reference<css::awt::XPrinterServer2> server =
            css::awt::PrinterServer::create(m_state->office->context());
        const OUString port = toOUString(wanted.port);
        const Sequence<OUString> names = server->getPrinterNames();
        if (std::find(names.begin(), names.end(), port) == names.end() &&
            server->getDefaultPrinterName() != port)
            throw Error(QStringLiteral("The printer \"%1\" is not available.").arg(printer));
    });
    if (!wanted.name.isEmpty()) {
        const QString description = printerDescription(wanted.port);
        if (description != wanted.name) {
            throw Error(
                QStringLiteral("The printer \"%1\" is not available: %2 is \"%3\".")
                    .arg(printer, wanted.port, printerText(description, wanted.port, QLocale())));
        }
    }
    if (std::shared_ptr<DocumentState> document = m_state->activeDocument()) {
        document->call(QStringLiteral("The printer could not be chosen"), [&] {
            takePrinter(Reference<css::view::XPrintable>(document->document, UNO_QUERY_THROW),
                        wanted.port, printer);
        });
    }
    m_state->activePrinter = wanted.port;
}

void CalcApplication::printOutSelectedSheets()
{
    std::shared_ptr<DocumentState> document = m_state->activeDocument();
    if (!document)
        throw Error(QStringLiteral("There is no open workbook to print."));
    document->call(QStringLiteral("The workbook could not be printed"), [&] {
        Reference<css::view::XPrintable> printable(document->document, UNO_QUERY_THROW);
        if (!m_state->activePrinter.isEmpty()) {
            takePrinter(printable, m_state->activePrinter,
                        printerText(printerDescription(m_state->activePrinter),
                                    m_state->activePrinter, QLocale()));
        }
        // Calc prints the selected sheets only while its "print only selected
        // sheets" option is on; a print job's options cannot override it.
        Reference<css::beans::XPropertySet> options = calcPrintOptions(m_state->office->context());
        bool allSheets = false;
        options->getPropertyValue(OUString("AllSheets")) >>= allSheets;
        if (allSheets)
            setConfiguration(options, "AllSheets", Any(false));
        try {
            printable->print(properties({property("Wait", Any(true))}));
        } catch (...) {
            if (allSheets)
                setConfiguration(options, "AllSheets", Any(true));
            throw;
        }
        if (allSheets)
            setConfiguration(options, "AllSheets", Any(true));
    });
}

} // namespace excel::calc
