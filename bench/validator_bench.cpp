// How fast the validator checks documents: the example invoice's XRechnung
// and a document of 500 line items, 1, 100 and 1,000 times each, with every
// rule set applied, and documents of 50 and 2,000 line items for the growth.
// Prints the time per document and per line item, parsing included, and the
// process's peak memory after each document. The goal: at most 20 µs a line
// item, a document of 500 line items under 10 ms, and a cost linear in the
// line items.

#include <cii/decimal.h>
#include <validator/validation.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>
#include <initializer_list>

#include <sys/resource.h>

namespace
{

QByteArray example()
{
    QFile file(QStringLiteral(EXAMPLE_DOCUMENT));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The example with its first line item repeated to the count, totals and
// VAT made to fit.
QByteArray withLineItems(const QByteArray &document, int count)
{
    QString text = QString::fromUtf8(document);
    const QString open = QStringLiteral("<ram:IncludedSupplyChainTradeLineItem>");
    const QString close = QStringLiteral("</ram:IncludedSupplyChainTradeLineItem>");
    const qsizetype first = text.indexOf(open);
    const qsizetype lastEnd = text.lastIndexOf(close) + close.size();
    const QString item = text.mid(first, text.indexOf(close) + close.size() - first);
    QString items;
    for (int i = 1; i <= count; ++i)
        items += QString(item).replace(QStringLiteral("<ram:LineID>1</ram:LineID>"),
                                       QStringLiteral("<ram:LineID>%1</ram:LineID>").arg(i)) +
                 QStringLiteral("\r\n");
    text.replace(first, lastEnd - first, items);

    const QLocale c = QLocale::c();
    cii::Decimal net(22080 * count, 100);
    net.canonicalize();
    cii::Decimal vat(cii::scaledRounded(net * 19 / 100, 2), 100);
    vat.canonicalize();
    const QString netText = cii::toFixed(net, 2, c);
    const QString vatText = cii::toFixed(vat, 2, c);
    const QString grossText = cii::toFixed(net + vat, 2, c);
    text.replace(QStringLiteral("3217.80"), netText)
        .replace(QStringLiteral("611.38"), vatText)
        .replace(QStringLiteral("3829.18"), grossText);
    return text.toUtf8();
}

void measure(const char *name, const QByteArray &document, int lineItems,
             std::initializer_list<int> counts)
{
    const validator::Validation check = validator::validateDocument(document, {.xrechnung = true});
    if (check.fatalCount() != 0) {
        std::fprintf(stderr, "%s: %lld fatal findings, first %s\n", name,
                     static_cast<long long>(check.fatalCount()),
                     qPrintable(check.findings.value(0).rule));
    }
    rusage usage{};
    for (const int documents : counts) {
        QElapsedTimer timer;
        timer.start();
        qsizetype findings = 0;
        for (int i = 0; i < documents; ++i)
            findings += validator::validateDocument(document, {.xrechnung = true}).findings.size();
        const double milliseconds = timer.nsecsElapsed() / 1e6;
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%-22s %6d %10d %14.3f %14.4f %9lld %12ld\n", name, lineItems, documents,
                    milliseconds / documents, milliseconds / documents / lineItems,
                    static_cast<long long>(findings / documents), usage.ru_maxrss);
    }
}

} // namespace

int main()
{
    const QByteArray document = example();
    if (document.isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", EXAMPLE_DOCUMENT);
        return 1;
    }
    std::printf("%-22s %6s %10s %14s %14s %9s %12s\n", "document", "lines", "documents",
                "ms/document", "ms/line item", "findings", "peak KiB");
    measure("example invoice", document, 3, {1, 100, 1000});
    measure("500 line items", withLineItems(document, 500), 500, {1, 100, 1000});
    // Linear in the line items: the time per line item stays the same.
    measure("50 line items", withLineItems(document, 50), 50, {1, 100});
    measure("2000 line items", withLineItems(document, 2000), 2000, {1, 10});
    return 0;
}
