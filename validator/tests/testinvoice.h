#pragma once

// Small, sound Cross Industry Invoice documents built from a description,
// with their totals and VAT breakdown computed exactly, for the tables of
// valid documents and of documents that break one rule.

#include <QList>
#include <QString>

namespace validatortest
{

struct TestLine {
    QString category = QStringLiteral("S");
    QString rate = QStringLiteral("19"); // empty: no rate element
    QString net = QStringLiteral("100.00");
};

struct TestAllowanceCharge {
    bool charge = false;
    QString amount;
    QString category = QStringLiteral("S");
    QString rate = QStringLiteral("19");
    QString reason = QStringLiteral("Rabatt");
};

struct TestInvoice {
    QString guideline =
        QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
    QString typeCode = QStringLiteral("380");
    QString currency = QStringLiteral("EUR");
    // The VAT accounting currency and the VAT total in it (BT-6, BT-111);
    // empty: none.
    QString taxCurrency;
    QString taxCurrencyTotal;
    QString sellerCountry = QStringLiteral("DE");
    QString buyerCountry = QStringLiteral("DE");
    QString sellerVatId = QStringLiteral("DE123456789"); // empty: none, the seller has an ID
    QString buyerVatId = QStringLiteral("DE987654321");  // empty: none
    bool deliverTo = false;                              // a deliver-to party with its address
    QString paymentTerms;                                // BT-20; empty: none
    // Written as they are: elements at the end of the agreement (contract
    // and supporting document references) and after the first line's item
    // name (its attributes and classes).
    QString agreementReferences;
    QString firstItemDetails;
    QList<TestLine> lines = {
        TestLine{}, TestLine{QStringLiteral("S"), QStringLiteral("19"), QStringLiteral("50.00")}};
    QList<TestAllowanceCharge> allowanceCharges = {{false, QStringLiteral("10.00")},
                                                   {true, QStringLiteral("5.00"),
                                                    QStringLiteral("S"), QStringLiteral("19"),
                                                    QStringLiteral("Fracht")}};
};

// The document, every total and breakdown as the rules want them. Its
// business process is Peppol's billing, not this tool's, so findings on it
// name no cells of the invoice workbook.
QString buildInvoice(const TestInvoice &invoice);

} // namespace validatortest
