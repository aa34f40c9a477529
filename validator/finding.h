#pragma once

// What the validator says about one e-invoice document.

#include <QList>
#include <QString>

namespace validator
{

// A rule's flag as its rule set gives it, and so the weight of its findings:
// only a fatal finding makes a document invalid.
enum class Severity { Fatal, Warning, Information };

struct Finding {
    // The rule's identifier as its rule set spells it ("BR-02", "BR-CO-04",
    // "BR-DE-2"); "CII-D16B" for what the Cross Industry Invoice schema
    // rejects (rules.h lists them all).
    QString rule;
    Severity severity = Severity::Fatal;
    // The element the finding concerns, as a path of qualified names from
    // the root ("/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:ID"),
    // a repeated element with its position ("ram:IncludedNote[2]").
    QString path;
    QString message;
    // Where the invoice workbook holds the element's content, when this
    // tool's documents fill it from a cell: the sheet's name and the cells
    // ("J21", "J9, J10"); both empty otherwise.
    QString sheet;
    QString cells;
};

struct Validation {
    // Whether the XRechnung rules were applied besides EN 16931.
    bool xrechnung = false;
    QList<Finding> findings;

    qsizetype fatalCount() const
    {
        qsizetype count = 0;
        for (const Finding &finding : findings)
            count += finding.severity == Severity::Fatal ? 1 : 0;
        return count;
    }
};

} // namespace validator
