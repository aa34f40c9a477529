#include "pairing.h"

#include "invoicexml.h"

#include <algorithm>

namespace attach
{

QList<XmlCandidate> pairingCandidates(const QString &pdfText, const QDateTime &pdfWritten,
                                      const QList<XmlCandidate> &xmlFiles)
{
    QList<XmlCandidate> fitting;
    for (const XmlCandidate &xml : xmlFiles) {
        const qint64 before = xml.written.secsTo(pdfWritten);
        if (before > PairingWindowSeconds || before < -PairingToleranceSeconds)
            continue;
        if (textContainsNumber(pdfText, xml.invoiceNumber))
            fitting.append(xml);
    }
    std::stable_sort(fitting.begin(), fitting.end(),
                     [](const XmlCandidate &a, const XmlCandidate &b) {
                         if (a.written != b.written)
                             return a.written > b.written;
                         return a.invoiceNumber.size() > b.invoiceNumber.size();
                     });
    return fitting;
}

bool isFileNameSafe(const QString &invoiceNumber)
{
    if (invoiceNumber.isEmpty() || invoiceNumber == QStringLiteral(".") ||
        invoiceNumber == QStringLiteral(".."))
        return false;
    return std::none_of(invoiceNumber.begin(), invoiceNumber.end(),
                        [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() < 0x20; });
}

} // namespace attach
