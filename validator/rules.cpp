#include "rules.h"

#include "codelists.h"
#include "structure.h"
#include "validation.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <span>

namespace validator
{

namespace
{

// Where the business terms stand in a Cross Industry Invoice.
#define DOC "/rsm:CrossIndustryInvoice"
#define TRANSACTION DOC "/rsm:SupplyChainTradeTransaction"
#define AGREEMENT TRANSACTION "/ram:ApplicableHeaderTradeAgreement"
#define SELLER AGREEMENT "/ram:SellerTradeParty"
#define BUYER AGREEMENT "/ram:BuyerTradeParty"
#define TAX_REPRESENTATIVE AGREEMENT "/ram:SellerTaxRepresentativeTradeParty"
#define DELIVERY TRANSACTION "/ram:ApplicableHeaderTradeDelivery"
#define SETTLEMENT TRANSACTION "/ram:ApplicableHeaderTradeSettlement"
#define TOTALS SETTLEMENT "/ram:SpecifiedTradeSettlementHeaderMonetarySummation"
#define PAYMENT_MEANS SETTLEMENT "/ram:SpecifiedTradeSettlementPaymentMeans"
#define BREAKDOWN SETTLEMENT "/ram:ApplicableTradeTax"
#define LINE TRANSACTION "/ram:IncludedSupplyChainTradeLineItem"
#define LINE_SETTLEMENT LINE "/ram:SpecifiedLineTradeSettlement"
#define ALLOWANCE_CHARGE "ram:SpecifiedTradeAllowanceCharge"
#define IS_ALLOWANCE "[ram:ChargeIndicator/udt:Indicator='false']"
#define IS_CHARGE "[ram:ChargeIndicator/udt:Indicator='true']"
#define ALLOWANCE SETTLEMENT "/" ALLOWANCE_CHARGE IS_ALLOWANCE
#define CHARGE SETTLEMENT "/" ALLOWANCE_CHARGE IS_CHARGE
#define LINE_ALLOWANCE LINE_SETTLEMENT "/" ALLOWANCE_CHARGE IS_ALLOWANCE
#define LINE_CHARGE LINE_SETTLEMENT "/" ALLOWANCE_CHARGE IS_CHARGE
#define VAT_ID "ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA']"
#define TAX_NUMBER "ram:SpecifiedTaxRegistration/ram:ID[@schemeID='FC']"
#define LINE_CATEGORY "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode"
#define LINE_RATE                                                                                  \
    "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:RateApplicablePercent"
#define LINE_NET                                                                                   \
    "ram:SpecifiedLineTradeSettlement/ram:SpecifiedTradeSettlementLineMonetarySummation/"          \
    "ram:LineTotalAmount"

using Holds = bool (*)(const CiiXml &, xmlNodePtr);

// A rule asked of each node its context selects, as a rule set words it:
// one finding for every node where it does not hold.
struct Rule {
    const char *id;
    Severity severity;
    RuleSet set;
    // The nodes the rule is asked of, from the root.
    const char *context;
    // The element the rule concerns, from the context node; nullptr for the
    // context node itself.
    const char *subject;
    Holds holds;
    const char *message;
};

constexpr Severity Fatal = Severity::Fatal;
constexpr Severity Warning = Severity::Warning;
constexpr Severity Information = Severity::Information;
constexpr RuleSet En16931 = RuleSet::En16931;
constexpr RuleSet XRechnung = RuleSet::XRechnung;
constexpr RuleSet Own = RuleSet::Own;

Decimal amount(const CiiXml &x, xmlNodePtr n, const char *xpath)
{
    return x.number(n, xpath).value_or(Decimal());
}

// The amount rounded half away from zero to two decimals.
Decimal cents(const Decimal &value)
{
    Decimal rounded(cii::scaledRounded(value, 2), 100);
    rounded.canonicalize();
    return rounded;
}

bool atMostTwoDecimals(const CiiXml &, xmlNodePtr n)
{
    const QString text = CiiXml::text(n);
    const qsizetype point = text.indexOf(u'.');
    return point < 0 || text.size() - point - 1 <= 2;
}

template <CodeList List> bool coded(const CiiXml &, xmlNodePtr n)
{
    return inCodeList(List, CiiXml::text(n));
}

// Dates of the format 102 compare as their digits.
bool periodInOrder(const CiiXml &x, xmlNodePtr n)
{
    const QString start = x.value(n, "ram:StartDateTime/udt:DateTimeString");
    const QString end = x.value(n, "ram:EndDateTime/udt:DateTimeString");
    return start.isEmpty() || end.isEmpty() || end >= start;
}

QString invoiceCurrency(const CiiXml &x)
{
    return x.value(nullptr, SETTLEMENT "/ram:InvoiceCurrencyCode");
}

// The total VAT amount in the invoice currency (BT-110), when given.
std::optional<Decimal> totalVat(const CiiXml &x)
{
    const QString currency = invoiceCurrency(x);
    for (xmlNodePtr node : x.nodes(nullptr, TOTALS "/ram:TaxTotalAmount")) {
        if (x.value(node, "@currencyID") == currency)
            return CiiXml::parseDecimal(CiiXml::text(node));
    }
    return std::nullopt;
}

// The tax amount against the basis times the rate: within one unit of the
// product rounded to cents, compared without signs; zero when the rate is
// zero or missing.
bool taxMatchesRate(const CiiXml &x, xmlNodePtr breakdown)
{
    const Decimal tax = abs(amount(x, breakdown, "ram:CalculatedAmount"));
    const Decimal rate = amount(x, breakdown, "ram:RateApplicablePercent");
    if (rate == 0)
        return tax == 0;
    const Decimal expected = cents(abs(amount(x, breakdown, "ram:BasisAmount")) * rate / 100);
    return tax - 1 < expected && tax + 1 > expected;
}

bool hasVatIdPrefix(const CiiXml &, xmlNodePtr n)
{
    const QString id = CiiXml::text(n);
    return id.startsWith(u"EL") || inCodeList(CodeList::Country, id.left(2));
}

bool reasonGiven(const CiiXml &x, xmlNodePtr n)
{
    return x.filled(n, "ram:Reason") || x.filled(n, "ram:ReasonCode");
}

const Rule CoreRules[] = {
    {"BR-01", Fatal, En16931, DOC, "rsm:ExchangedDocumentContext/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "rsm:ExchangedDocumentContext/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"); },
     "An Invoice shall have a Specification identifier (BT-24)."},
    {"BR-02", Fatal, En16931, DOC, "rsm:ExchangedDocument/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "rsm:ExchangedDocument/ram:ID"); },
     "An Invoice shall have an Invoice number (BT-1)."},
    {"BR-03", Fatal, En16931, DOC, "rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "rsm:ExchangedDocument/ram:IssueDateTime/udt:DateTimeString[@format='102']"); },
     "An Invoice shall have an Invoice issue date (BT-2)."},
    {"BR-04", Fatal, En16931, DOC, "rsm:ExchangedDocument/ram:TypeCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "rsm:ExchangedDocument/ram:TypeCode"); },
     "An Invoice shall have an Invoice type code (BT-3)."},
    {"BR-05", Fatal, En16931, DOC, "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/ram:InvoiceCurrencyCode",
     [](const CiiXml &x, xmlNodePtr) { return !invoiceCurrency(x).isEmpty(); },
     "An Invoice shall have an Invoice currency code (BT-5)."},
    {"BR-06", Fatal, En16931, SELLER, "ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:Name"); },
     "An Invoice shall contain the Seller name (BT-27)."},
    {"BR-07", Fatal, En16931, BUYER, "ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:Name"); },
     "An Invoice shall contain the Buyer name (BT-44)."},
    {"BR-08", Fatal, En16931, SELLER, "ram:PostalTradeAddress",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:PostalTradeAddress"); },
     "An Invoice shall contain the Seller postal address (BG-5)."},
    {"BR-09", Fatal, En16931, SELLER "/ram:PostalTradeAddress", "ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CountryID"); },
     "The Seller postal address (BG-5) shall contain a Seller country code (BT-40)."},
    {"BR-10", Fatal, En16931, BUYER, "ram:PostalTradeAddress",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:PostalTradeAddress"); },
     "An Invoice shall contain the Buyer postal address (BG-8)."},
    {"BR-11", Fatal, En16931, BUYER "/ram:PostalTradeAddress", "ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CountryID"); },
     "The Buyer postal address shall contain a Buyer country code (BT-55)."},
    {"BR-12", Fatal, En16931, TOTALS, "ram:LineTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:LineTotalAmount"); },
     "An Invoice shall have the Sum of Invoice line net amount (BT-106)."},
    {"BR-13", Fatal, En16931, TOTALS, "ram:TaxBasisTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:TaxBasisTotalAmount"); },
     "An Invoice shall have the Invoice total amount without VAT (BT-109)."},
    {"BR-14", Fatal, En16931, TOTALS, "ram:GrandTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:GrandTotalAmount"); },
     "An Invoice shall have the Invoice total amount with VAT (BT-112)."},
    {"BR-15", Fatal, En16931, TOTALS, "ram:DuePayableAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:DuePayableAmount"); },
     "An Invoice shall have the Amount due for payment (BT-115)."},
    {"BR-16", Fatal, En16931, TRANSACTION, "ram:IncludedSupplyChainTradeLineItem",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:IncludedSupplyChainTradeLineItem"); },
     "An Invoice shall have at least one Invoice line (BG-25)."},
    {"BR-17", Fatal, En16931, SETTLEMENT "/ram:PayeeTradeParty", "ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:Name"); },
     "The Payee name (BT-59) shall be provided in the Invoice, if the Payee (BG-10) is different from the Seller (BG-4)."},
    {"BR-18", Fatal, En16931, TAX_REPRESENTATIVE, "ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:Name"); },
     "The Seller tax representative name (BT-62) shall be provided in the Invoice, if the Seller (BG-4) has a Seller tax representative party (BG-11)."},
    {"BR-19", Fatal, En16931, TAX_REPRESENTATIVE, "ram:PostalTradeAddress",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:PostalTradeAddress"); },
     "The Seller tax representative postal address (BG-12) shall be provided in the Invoice, if the Seller (BG-4) has a Seller tax representative party (BG-11)."},
    {"BR-20", Fatal, En16931, TAX_REPRESENTATIVE "/ram:PostalTradeAddress", "ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CountryID"); },
     "The Seller tax representative postal address (BG-12) shall contain a Tax representative country code (BT-69), if the Seller (BG-4) has a Seller tax representative party (BG-11)."},
    {"BR-21", Fatal, En16931, LINE, "ram:AssociatedDocumentLineDocument/ram:LineID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:AssociatedDocumentLineDocument/ram:LineID"); },
     "Each Invoice line (BG-25) shall have an Invoice line identifier (BT-126)."},
    {"BR-22", Fatal, En16931, LINE, "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:SpecifiedLineTradeDelivery/ram:BilledQuantity"); },
     "Each Invoice line (BG-25) shall have an Invoiced quantity (BT-129)."},
    {"BR-23", Fatal, En16931, LINE "/ram:SpecifiedLineTradeDelivery/ram:BilledQuantity", "@unitCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "@unitCode"); },
     "An Invoice line (BG-25) shall have an Invoiced quantity unit of measure code (BT-130)."},
    {"BR-24", Fatal, En16931, LINE, LINE_NET,
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, LINE_NET); },
     "Each Invoice line (BG-25) shall have an Invoice line net amount (BT-131)."},
    {"BR-25", Fatal, En16931, LINE, "ram:SpecifiedTradeProduct/ram:Name",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:SpecifiedTradeProduct/ram:Name"); },
     "Each Invoice line (BG-25) shall contain the Item name (BT-153)."},
    {"BR-26", Fatal, En16931, LINE, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount"); },
     "Each Invoice line (BG-25) shall contain the Item net price (BT-146)."},
    {"BR-27", Fatal, En16931, LINE "/ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice/ram:ChargeAmount", nullptr,
     [](const CiiXml &x, xmlNodePtr n) { return amount(x, n, ".") >= 0; },
     "The Item net price (BT-146) shall NOT be negative."},
    {"BR-28", Fatal, En16931, LINE "/ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount", nullptr,
     [](const CiiXml &x, xmlNodePtr n) { return amount(x, n, ".") >= 0; },
     "The Item gross price (BT-148) shall NOT be negative."},
    {"BR-29", Fatal, En16931, SETTLEMENT "/ram:BillingSpecifiedPeriod", "ram:EndDateTime",
     [](const CiiXml &x, xmlNodePtr n) { return periodInOrder(x, n); },
     "If both Invoicing period start date (BT-73) and Invoicing period end date (BT-74) are given then the Invoicing period end date (BT-74) shall be later or equal to the Invoicing period start date (BT-73)."},
    {"BR-30", Fatal, En16931, LINE_SETTLEMENT "/ram:BillingSpecifiedPeriod", "ram:EndDateTime",
     [](const CiiXml &x, xmlNodePtr n) { return periodInOrder(x, n); },
     "If both Invoice line period start date (BT-134) and Invoice line period end date (BT-135) are given then the Invoice line period end date (BT-135) shall be later or equal to the Invoice line period start date (BT-134)."},
    {"BR-31", Fatal, En16931, ALLOWANCE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Document level allowance (BG-20) shall have a Document level allowance amount (BT-92)."},
    {"BR-32", Fatal, En16931, ALLOWANCE, "ram:CategoryTradeTax/ram:CategoryCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CategoryTradeTax/ram:CategoryCode"); },
     "Each Document level allowance (BG-20) shall have a Document level allowance VAT category code (BT-95)."},
    {"BR-33", Fatal, En16931, ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Document level allowance (BG-20) shall have a Document level allowance reason (BT-97) or a Document level allowance reason code (BT-98)."},
    {"BR-36", Fatal, En16931, CHARGE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Document level charge (BG-21) shall have a Document level charge amount (BT-99)."},
    {"BR-37", Fatal, En16931, CHARGE, "ram:CategoryTradeTax/ram:CategoryCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CategoryTradeTax/ram:CategoryCode"); },
     "Each Document level charge (BG-21) shall have a Document level charge VAT category code (BT-102)."},
    {"BR-38", Fatal, En16931, CHARGE, "ram:Reason", reasonGiven,
     "Each Document level charge (BG-21) shall have a Document level charge reason (BT-104) or a Document level charge reason code (BT-105)."},
    {"BR-41", Fatal, En16931, LINE_ALLOWANCE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Invoice line allowance (BG-27) shall have an Invoice line allowance amount (BT-136)."},
    {"BR-42", Fatal, En16931, LINE_ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Invoice line allowance (BG-27) shall have an Invoice line allowance reason (BT-139) or an Invoice line allowance reason code (BT-140)."},
    {"BR-43", Fatal, En16931, LINE_CHARGE, "ram:ActualAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ActualAmount"); },
     "Each Invoice line charge (BG-28) shall have an Invoice line charge amount (BT-141)."},
    {"BR-44", Fatal, En16931, LINE_CHARGE, "ram:Reason", reasonGiven,
     "Each Invoice line charge (BG-28) shall have an Invoice line charge reason (BT-144) or an Invoice line charge reason code (BT-145)."},
    {"BR-45", Fatal, En16931, BREAKDOWN, "ram:BasisAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:BasisAmount"); },
     "Each VAT breakdown (BG-23) shall have a VAT category taxable amount (BT-116)."},
    {"BR-46", Fatal, En16931, BREAKDOWN, "ram:CalculatedAmount",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:CalculatedAmount"); },
     "Each VAT breakdown (BG-23) shall have a VAT category tax amount (BT-117)."},
    {"BR-47", Fatal, En16931, BREAKDOWN, "ram:CategoryCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CategoryCode"); },
     "Each VAT breakdown (BG-23) shall be defined through a VAT category code (BT-118)."},
    {"BR-48", Fatal, En16931, BREAKDOWN, "ram:RateApplicablePercent",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:RateApplicablePercent") || x.value(n, "ram:CategoryCode") == u"O"; },
     "Each VAT breakdown (BG-23) shall have a VAT category rate (BT-119), except if the Invoice is not subject to VAT."},
    {"BR-49", Fatal, En16931, PAYMENT_MEANS, "ram:TypeCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:TypeCode"); },
     "A Payment instruction (BG-16) shall specify the Payment means type code (BT-81)."},
    {"BR-50", Fatal, En16931, PAYMENT_MEANS "/ram:PayeePartyCreditorFinancialAccount", "ram:IBANID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:IBANID") || x.filled(n, "ram:ProprietaryID"); },
     "A Payment account identifier (BT-84) shall be present if Credit transfer (BG-17) information is provided in the Invoice."},
    {"BR-51", Fatal, En16931, PAYMENT_MEANS "/ram:ApplicableTradeSettlementFinancialCard", "ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:ID"); },
     "The last 4 to 6 digits of the Payment card primary account number (BT-87) shall be present if Payment card information (BG-18) is provided in the Invoice."},
    {"BR-52", Fatal, En16931, AGREEMENT "/ram:AdditionalReferencedDocument[ram:TypeCode='916']", "ram:IssuerAssignedID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:IssuerAssignedID"); },
     "Each Additional supporting document (BG-24) shall contain a Supporting document reference (BT-122)."},
    {"BR-53", Fatal, En16931, SETTLEMENT "[ram:TaxCurrencyCode]", "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         const QString currency = x.value(n, "ram:TaxCurrencyCode");
         for (xmlNodePtr total : x.nodes(n, "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:TaxTotalAmount"))
             if (x.value(total, "@currencyID") == currency)
                 return true;
         return false;
     },
     "If the VAT accounting currency code (BT-6) is present, then the Invoice total VAT amount in accounting currency (BT-111) shall be provided."},
    {"BR-54", Fatal, En16931, LINE "/ram:SpecifiedTradeProduct/ram:ApplicableProductCharacteristic", "ram:Value",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:Description") && x.filled(n, "ram:Value"); },
     "Each Item attribute (BG-32) shall contain an Item attribute name (BT-160) and an Item attribute value (BT-161)."},
    {"BR-55", Fatal, En16931, SETTLEMENT "/ram:InvoiceReferencedDocument", "ram:IssuerAssignedID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:IssuerAssignedID"); },
     "Each Preceding Invoice reference (BG-3) shall contain a Preceding Invoice reference (BT-25)."},
    {"BR-56", Fatal, En16931, TAX_REPRESENTATIVE, "ram:SpecifiedTaxRegistration/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, VAT_ID); },
     "Each Seller tax representative party (BG-11) shall have a Seller tax representative VAT identifier (BT-63)."},
    {"BR-57", Fatal, En16931, DELIVERY "/ram:ShipToTradeParty/ram:PostalTradeAddress", "ram:CountryID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CountryID"); },
     "Each Deliver to address (BG-15) shall contain a Deliver to country code (BT-80)."},
    {"BR-61", Fatal, En16931, PAYMENT_MEANS "[ram:TypeCode='30' or ram:TypeCode='58']", "ram:PayeePartyCreditorFinancialAccount/ram:IBANID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:PayeePartyCreditorFinancialAccount/ram:IBANID") || x.filled(n, "ram:PayeePartyCreditorFinancialAccount/ram:ProprietaryID"); },
     "If the Payment means type code (BT-81) means SEPA credit transfer, Local credit transfer or Non-SEPA international credit transfer, the Payment account identifier (BT-84) shall be present."},
    {"BR-62", Fatal, En16931, SELLER "/ram:URIUniversalCommunication/ram:URIID", "@schemeID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "@schemeID"); },
     "The Seller electronic address (BT-34) shall have a Scheme identifier."},
    {"BR-63", Fatal, En16931, BUYER "/ram:URIUniversalCommunication/ram:URIID", "@schemeID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "@schemeID"); },
     "The Buyer electronic address (BT-49) shall have a Scheme identifier."},
    {"BR-64", Fatal, En16931, LINE "/ram:SpecifiedTradeProduct/ram:GlobalID", "@schemeID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "@schemeID"); },
     "The Item standard identifier (BT-157) shall have a Scheme identifier."},
    {"BR-65", Fatal, En16931, LINE "/ram:SpecifiedTradeProduct/ram:DesignatedProductClassification/ram:ClassCode", "@listID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "@listID"); },
     "The Item classification identifier (BT-158) shall have a Scheme identifier."},
    {"BR-66", Fatal, Own, SETTLEMENT, "ram:SpecifiedTradeSettlementPaymentMeans/ram:ApplicableTradeSettlementFinancialCard",
     [](const CiiXml &x, xmlNodePtr n) { return x.nodes(n, "ram:SpecifiedTradeSettlementPaymentMeans/ram:ApplicableTradeSettlementFinancialCard").size() <= 1; },
     "An Invoice shall contain maximum one Payment Card account (BG-18)."},
    {"BR-67", Fatal, Own, SETTLEMENT, "ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID",
     [](const CiiXml &x, xmlNodePtr n) { return x.nodes(n, "ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID").size() <= 1; },
     "An Invoice shall contain maximum one Payment Mandate (BG-19)."},

    {"BR-CO-03", Fatal, En16931, SETTLEMENT, "ram:ApplicableTradeTax/ram:TaxPointDate",
     [](const CiiXml &x, xmlNodePtr n) { return !(x.exists(n, "ram:ApplicableTradeTax/ram:TaxPointDate") && x.exists(n, "ram:ApplicableTradeTax/ram:DueDateTypeCode")); },
     "Value added tax point date (BT-7) and Value added tax point date code (BT-8) are mutually exclusive."},
    {"BR-CO-04", Fatal, En16931, LINE, LINE_CATEGORY,
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax[ram:TypeCode='VAT']/ram:CategoryCode"); },
     "Each Invoice line (BG-25) shall be categorized with an Invoiced item VAT category code (BT-151)."},
    {"BR-CO-09", Fatal, En16931, SELLER "/" VAT_ID " | " TAX_REPRESENTATIVE "/" VAT_ID " | " BUYER "/" VAT_ID, nullptr, hasVatIdPrefix,
     "The Seller VAT identifier (BT-31), the Seller tax representative VAT identifier (BT-63) and the Buyer VAT identifier (BT-48) shall have a prefix in accordance with ISO code ISO 3166-1 alpha-2 by which the country of issue may be identified. Nevertheless, Greece may use the prefix 'EL'."},
    {"BR-CO-10", Fatal, En16931, TOTALS, "ram:LineTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) { return !x.exists(n, "ram:LineTotalAmount") || amount(x, n, "ram:LineTotalAmount") == cents(x.sum(nullptr, LINE "/" LINE_NET)); },
     "Sum of Invoice line net amount (BT-106) = Σ Invoice line net amount (BT-131)."},
    {"BR-CO-11", Fatal, En16931, TOTALS, "ram:AllowanceTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         const bool any = x.exists(nullptr, ALLOWANCE);
         if (!x.exists(n, "ram:AllowanceTotalAmount"))
             return !any;
         return amount(x, n, "ram:AllowanceTotalAmount") == cents(x.sum(nullptr, ALLOWANCE "/ram:ActualAmount"));
     },
     "Sum of allowances on document level (BT-107) = Σ Document level allowance amount (BT-92)."},
    {"BR-CO-12", Fatal, En16931, TOTALS, "ram:ChargeTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         const bool any = x.exists(nullptr, CHARGE);
         if (!x.exists(n, "ram:ChargeTotalAmount"))
             return !any;
         return amount(x, n, "ram:ChargeTotalAmount") == cents(x.sum(nullptr, CHARGE "/ram:ActualAmount"));
     },
     "Sum of charges on document level (BT-108) = Σ Document level charge amount (BT-99)."},
    {"BR-CO-13", Fatal, En16931, TOTALS, "ram:TaxBasisTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:TaxBasisTotalAmount") ||
                amount(x, n, "ram:TaxBasisTotalAmount") == cents(amount(x, n, "ram:LineTotalAmount") - amount(x, n, "ram:AllowanceTotalAmount") + amount(x, n, "ram:ChargeTotalAmount"));
     },
     "Invoice total amount without VAT (BT-109) = Σ Invoice line net amount (BT-131) - Sum of allowances on document level (BT-107) + Sum of charges on document level (BT-108)."},
    {"BR-CO-14", Fatal, En16931, TOTALS, "ram:TaxTotalAmount",
     [](const CiiXml &x, xmlNodePtr) {
         const std::optional<Decimal> total = totalVat(x);
         return !total || *total == cents(x.sum(nullptr, BREAKDOWN "/ram:CalculatedAmount"));
     },
     "Invoice total VAT amount (BT-110) = Σ VAT category tax amount (BT-117)."},
    {"BR-CO-15", Fatal, En16931, TOTALS, "ram:GrandTotalAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:GrandTotalAmount") ||
                amount(x, n, "ram:GrandTotalAmount") == cents(amount(x, n, "ram:TaxBasisTotalAmount") + totalVat(x).value_or(Decimal()));
     },
     "Invoice total amount with VAT (BT-112) = Invoice total amount without VAT (BT-109) + Invoice total VAT amount (BT-110)."},
    {"BR-CO-16", Fatal, En16931, TOTALS, "ram:DuePayableAmount",
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:DuePayableAmount") ||
                amount(x, n, "ram:DuePayableAmount") == cents(amount(x, n, "ram:GrandTotalAmount") - amount(x, n, "ram:TotalPrepaidAmount") + amount(x, n, "ram:RoundingAmount"));
     },
     "Amount due for payment (BT-115) = Invoice total amount with VAT (BT-112) - Paid amount (BT-113) + Rounding amount (BT-114)."},
    {"BR-CO-17", Fatal, En16931, BREAKDOWN, "ram:CalculatedAmount", taxMatchesRate,
     "VAT category tax amount (BT-117) = VAT category taxable amount (BT-116) x (VAT category rate (BT-119) / 100), rounded to two decimals."},
    {"BR-CO-18", Fatal, En16931, SETTLEMENT, "ram:ApplicableTradeTax",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:ApplicableTradeTax"); },
     "An Invoice shall at least have one VAT breakdown group (BG-23)."},
    {"BR-CO-19", Fatal, En16931, SETTLEMENT "/ram:BillingSpecifiedPeriod", "ram:StartDateTime",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:StartDateTime") || x.exists(n, "ram:EndDateTime"); },
     "If Invoicing period (BG-14) is used, the Invoicing period start date (BT-73) or the Invoicing period end date (BT-74) shall be filled, or both."},
    {"BR-CO-20", Fatal, En16931, LINE_SETTLEMENT "/ram:BillingSpecifiedPeriod", "ram:StartDateTime",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:StartDateTime") || x.exists(n, "ram:EndDateTime"); },
     "If Invoice line period (BG-26) is used, the Invoice line period start date (BT-134) or the Invoice line period end date (BT-135) shall be filled, or both."},
    {"BR-CO-21", Fatal, En16931, ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Document level allowance (BG-20) shall contain a Document level allowance reason (BT-97) or a Document level allowance reason code (BT-98), or both."},
    {"BR-CO-22", Fatal, En16931, CHARGE, "ram:Reason", reasonGiven,
     "Each Document level charge (BG-21) shall contain a Document level charge reason (BT-104) or a Document level charge reason code (BT-105), or both."},
    {"BR-CO-23", Fatal, En16931, LINE_ALLOWANCE, "ram:Reason", reasonGiven,
     "Each Invoice line allowance (BG-27) shall contain an Invoice line allowance reason (BT-139) or an Invoice line allowance reason code (BT-140), or both."},
    {"BR-CO-24", Fatal, En16931, LINE_CHARGE, "ram:Reason", reasonGiven,
     "Each Invoice line charge (BG-28) shall contain an Invoice line charge reason (BT-144) or an Invoice line charge reason code (BT-145), or both."},
    {"BR-CO-25", Fatal, Own, SETTLEMENT, "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime",
     [](const CiiXml &x, xmlNodePtr n) {
         return amount(x, n, "ram:SpecifiedTradeSettlementHeaderMonetarySummation/ram:DuePayableAmount") <= 0 ||
                x.exists(n, "ram:SpecifiedTradePaymentTerms/ram:DueDateDateTime") || x.filled(n, "ram:SpecifiedTradePaymentTerms/ram:Description");
     },
     "In case the Amount due for payment (BT-115) is positive, either the Payment due date (BT-9) or the Payment terms (BT-20) shall be present."},
    {"BR-CO-26", Fatal, En16931, SELLER, "ram:SpecifiedTaxRegistration/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:ID") || x.filled(n, "ram:GlobalID") || x.filled(n, "ram:SpecifiedLegalOrganization/ram:ID") || x.filled(n, VAT_ID); },
     "In order for the buyer to automatically identify a supplier, the Seller identifier (BT-29), the Seller legal registration identifier (BT-30) and/or the Seller VAT identifier (BT-31) shall be present."},
};

// BR-DEC: amounts with at most two decimals.
#define DECIMALS_MESSAGE(term) "The allowed maximum number of decimals for the " term " is 2."

const Rule DecimalsRules[] = {
    {"BR-DEC-01", Fatal, En16931, ALLOWANCE "/ram:ActualAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Document level allowance amount (BT-92)")},
    {"BR-DEC-02", Fatal, En16931, ALLOWANCE "/ram:BasisAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Document level allowance base amount (BT-93)")},
    {"BR-DEC-05", Fatal, En16931, CHARGE "/ram:ActualAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Document level charge amount (BT-99)")},
    {"BR-DEC-06", Fatal, En16931, CHARGE "/ram:BasisAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Document level charge base amount (BT-100)")},
    {"BR-DEC-09", Fatal, En16931, TOTALS "/ram:LineTotalAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Sum of Invoice line net amount (BT-106)")},
    {"BR-DEC-10", Fatal, En16931, TOTALS "/ram:AllowanceTotalAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Sum of allowanced on document level (BT-107)")},
    {"BR-DEC-11", Fatal, En16931, TOTALS "/ram:ChargeTotalAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Sum of charges on document level (BT-108)")},
    {"BR-DEC-12", Fatal, En16931, TOTALS "/ram:TaxBasisTotalAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice total amount without VAT (BT-109)")},
    {"BR-DEC-13", Fatal, En16931,
     SETTLEMENT "/ram:SpecifiedTradeSettlementHeaderMonetarySummation/"
                "ram:TaxTotalAmount[@currencyID=../../ram:InvoiceCurrencyCode]",
     nullptr, atMostTwoDecimals, DECIMALS_MESSAGE("Invoice total VAT amount (BT-110)")},
    {"BR-DEC-14", Fatal, En16931, TOTALS "/ram:GrandTotalAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice total amount with VAT (BT-112)")},
    {"BR-DEC-15", Fatal, En16931,
     SETTLEMENT "/ram:SpecifiedTradeSettlementHeaderMonetarySummation/"
                "ram:TaxTotalAmount[@currencyID=../../ram:TaxCurrencyCode]",
     nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice total VAT amount in accounting currency (BT-111)")},
    {"BR-DEC-16", Fatal, En16931, TOTALS "/ram:TotalPrepaidAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Paid amount (BT-113)")},
    {"BR-DEC-17", Fatal, En16931, TOTALS "/ram:RoundingAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Rounding amount (BT-114)")},
    {"BR-DEC-18", Fatal, En16931, TOTALS "/ram:DuePayableAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Amount due for payment (BT-115)")},
    {"BR-DEC-19", Fatal, En16931, BREAKDOWN "/ram:BasisAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("VAT category taxable amount (BT-116)")},
    {"BR-DEC-20", Fatal, En16931, BREAKDOWN "/ram:CalculatedAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("VAT category tax amount (BT-117)")},
    {"BR-DEC-23", Fatal, En16931, LINE "/" LINE_NET, nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice line net amount (BT-131)")},
    {"BR-DEC-24", Fatal, En16931, LINE_ALLOWANCE "/ram:ActualAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice line allowance amount (BT-136)")},
    {"BR-DEC-25", Fatal, En16931, LINE_ALLOWANCE "/ram:BasisAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice line allowance base amount (BT-137)")},
    {"BR-DEC-27", Fatal, En16931, LINE_CHARGE "/ram:ActualAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice line charge amount (BT-141)")},
    {"BR-DEC-28", Fatal, En16931, LINE_CHARGE "/ram:BasisAmount", nullptr, atMostTwoDecimals,
     DECIMALS_MESSAGE("Invoice line charge base amount (BT-142)")},
};

// BR-CL: codes from their lists.
const Rule CodeListRules[] = {
    {"BR-CL-01", Fatal, En16931, DOC "/rsm:ExchangedDocument/ram:TypeCode", nullptr,
     coded<CodeList::DocumentType>,
     "The document type code MUST be coded by the invoice and credit note related code lists of "
     "UNTDID 1001."},
    {"BR-CL-03", Fatal, En16931, "//@currencyID", nullptr, coded<CodeList::Currency>,
     "currencyID MUST be coded using ISO code list 4217 alpha-3."},
    {"BR-CL-04", Fatal, En16931, SETTLEMENT "/ram:InvoiceCurrencyCode", nullptr,
     coded<CodeList::Currency>,
     "Invoice currency code MUST be coded using ISO code list 4217 alpha-3."},
    {"BR-CL-05", Fatal, En16931, SETTLEMENT "/ram:TaxCurrencyCode", nullptr,
     coded<CodeList::Currency>,
     "Tax currency code MUST be coded using ISO code list 4217 alpha-3."},
    {"BR-CL-06", Fatal, En16931, BREAKDOWN "/ram:DueDateTypeCode", nullptr,
     coded<CodeList::VatDateCode>,
     "Value added tax point date code MUST be coded using a restriction of UNTDID 2475."},
    {"BR-CL-14", Fatal, En16931, "//ram:PostalTradeAddress/ram:CountryID", nullptr,
     coded<CodeList::Country>,
     "Country codes in an invoice MUST be coded using ISO code list 3166-1."},
    {"BR-CL-15", Fatal, En16931, LINE "/ram:SpecifiedTradeProduct/ram:OriginTradeCountry/ram:ID",
     nullptr, coded<CodeList::Country>,
     "Country codes in an invoice MUST be coded using ISO code list 3166-1."},
    {"BR-CL-16", Fatal, En16931, PAYMENT_MEANS "/ram:TypeCode", nullptr,
     coded<CodeList::PaymentMeans>,
     "Payment means in an invoice MUST be coded using UNCL4461 code list."},
    {"BR-CL-17", Fatal, En16931, "//ram:CategoryTradeTax/ram:CategoryCode", nullptr,
     coded<CodeList::VatCategory>,
     "Invoice tax categories MUST be coded using UNCL5305 code list."},
    {"BR-CL-18", Fatal, En16931, "//ram:ApplicableTradeTax/ram:CategoryCode", nullptr,
     coded<CodeList::VatCategory>,
     "Invoice tax categories MUST be coded using UNCL5305 code list."},
    {"BR-CL-19", Fatal, En16931, ALLOWANCE "/ram:ReasonCode | " LINE_ALLOWANCE "/ram:ReasonCode",
     nullptr, coded<CodeList::AllowanceReason>,
     "Coded allowance reasons MUST belong to the UNCL 5189 code list."},
    {"BR-CL-22", Fatal, En16931, BREAKDOWN "/ram:ExemptionReasonCode", nullptr,
     coded<CodeList::ExemptionReason>,
     "Tax exemption reason code identifier scheme identifier MUST belong to the CEF VATEX code "
     "list."},
    {"BR-CL-23", Fatal, En16931, "//@unitCode", nullptr, coded<CodeList::Unit>,
     "Unit code MUST be coded according to the UN/ECE Recommendation 20 with Rec 21 extension."},
    {"BR-CL-24", Fatal, En16931, "//ram:AttachmentBinaryObject/@mimeCode", nullptr,
     coded<CodeList::MimeCode>, "For Mime code in attribute use MIMEMediaType."},
};

// The VAT category rules, one row per category: rules 01 to 10 of each
// follow the same pattern with the differences below.
enum class Breakdowns { AtLeastOne, ExactlyOne };
enum class Parties {
    SellerVat,                         // BT-31, BT-32 and/or BT-63
    SellerAndBuyerVat,                 // (BT-31, BT-32 and/or BT-63) and (BT-48 and/or BT-47)
    SellerOrRepresentativeAndBuyerVat, // (BT-31 or BT-63) and BT-48
    SellerOrRepresentativeVat,         // BT-31 or BT-63
    NoVatIdentifiers,                  // neither BT-31, BT-63 nor BT-48
};
enum class Rate { Positive, Zero, ZeroOrPositive, None };
enum class Exemption { Forbidden, Required };

struct VatCategory {
    const char *code;
    const char *prefix;
    const char *name;
    Breakdowns breakdowns;
    Parties parties;
    Rate rate;
    // Taxable amounts per rate and tax from the rate (else one amount and no
    // tax).
    bool rated;
    Exemption exemption;
};

const VatCategory VatCategories[] = {
    {"S", "BR-S", "Standard rated", Breakdowns::AtLeastOne, Parties::SellerVat, Rate::Positive,
     true, Exemption::Forbidden},
    {"Z", "BR-Z", "Zero rated", Breakdowns::ExactlyOne, Parties::SellerVat, Rate::Zero, false,
     Exemption::Forbidden},
    {"E", "BR-E", "Exempt from VAT", Breakdowns::ExactlyOne, Parties::SellerVat, Rate::Zero, false,
     Exemption::Required},
    {"AE", "BR-AE", "Reverse charge", Breakdowns::ExactlyOne, Parties::SellerAndBuyerVat,
     Rate::Zero, false, Exemption::Required},
    {"K", "BR-IC", "Intra-community supply", Breakdowns::ExactlyOne,
     Parties::SellerOrRepresentativeAndBuyerVat, Rate::Zero, false, Exemption::Required},
    {"G", "BR-G", "Export outside the EU", Breakdowns::ExactlyOne,
     Parties::SellerOrRepresentativeVat, Rate::Zero, false, Exemption::Required},
    {"O", "BR-O", "Not subject to VAT", Breakdowns::ExactlyOne, Parties::NoVatIdentifiers,
     Rate::None, false, Exemption::Required},
    {"L", "BR-AF", "IGIC", Breakdowns::AtLeastOne, Parties::SellerVat, Rate::ZeroOrPositive, true,
     Exemption::Forbidden},
    {"M", "BR-AG", "IPSI", Breakdowns::AtLeastOne, Parties::SellerVat, Rate::ZeroOrPositive, true,
     Exemption::Forbidden},
};

// Lines, document level allowances and document level charges: where each
// keeps its VAT category and rate.
struct Taxed {
    const char *items; // from the root
    const char *category;
    const char *rate;
    const char *amount;
    const char *name;
    const char *terms; // category, rate
};

const Taxed Lines{
    LINE, LINE_CATEGORY, LINE_RATE, LINE_NET, "an Invoice line (BG-25)", "BT-151, BT-152"};
const Taxed Allowances{ALLOWANCE,
                       "ram:CategoryTradeTax/ram:CategoryCode",
                       "ram:CategoryTradeTax/ram:RateApplicablePercent",
                       "ram:ActualAmount",
                       "a Document level allowance (BG-20)",
                       "BT-95, BT-96"};
const Taxed Charges{CHARGE,
                    "ram:CategoryTradeTax/ram:CategoryCode",
                    "ram:CategoryTradeTax/ram:RateApplicablePercent",
                    "ram:ActualAmount",
                    "a Document level charge (BG-21)",
                    "BT-102, BT-103"};

// A line, allowance or charge with what the VAT rules read of it.
struct TaxedItem {
    xmlNodePtr node;
    QString category;
    std::optional<Decimal> rate;
    Decimal amount;
};

// The checks of one document: the findings so far, and what the VAT rules
// read of its lines, allowances and charges.
class Checker
{
public:
    Checker(const CiiXml &x, QList<Finding> &findings) : m_x(x), m_findings(findings)
    {
        for (int k = 0; k < 3; ++k) {
            const Taxed &kind = *Kinds[k];
            for (xmlNodePtr node : x.nodes(nullptr, kind.items))
                m_items[k].append({node, x.value(node, kind.category), x.number(node, kind.rate),
                                   amount(x, node, kind.amount)});
        }
    }

    // One finding for every node of the row's context where it does not hold.
    void apply(const Rule &row, const KnownRule &rule)
    {
        for (xmlNodePtr node : m_x.nodes(nullptr, row.context)) {
            if (!row.holds(m_x, node))
                add(rule, node, row.subject, QString::fromUtf8(row.message));
        }
    }

    // Rule number (1 to 10) of the category, in the order VatCategory
    // describes.
    void checkCategory(const VatCategory &c, int number, const KnownRule &rule)
    {
        switch (number) {
        case 1:
            checkBreakdownsOf(c, rule);
            break;
        case 2:
        case 3:
        case 4:
            checkPartiesFor(c, number - 2, rule);
            break;
        case 5:
        case 6:
        case 7:
            checkRatesOf(c, number - 5, rule);
            break;
        case 8:
            checkTaxableAmountsOf(c, rule);
            break;
        case 9:
            checkTaxAmountsOf(c, rule);
            break;
        case 10:
            checkExemptionsOf(c, rule);
            break;
        }
    }

    // BR-IC-11: an intra-community supply gives its delivery date or
    // invoicing period.
    void checkIntraCommunityDelivery(const KnownRule &rule)
    {
        const xmlNodePtr root = m_x.root();
        if (breakdownsOf(QStringLiteral("K")).isEmpty())
            return;
        if (!m_x.exists(root, "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery/"
                              "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime") &&
            !m_x.exists(root, "rsm:SupplyChainTradeTransaction/"
                              "ram:ApplicableHeaderTradeSettlement/ram:BillingSpecifiedPeriod"))
            add(rule, root,
                "/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery/"
                "ram:ActualDeliverySupplyChainEvent",
                QStringLiteral("In an Invoice with a VAT breakdown (BG-23) where the VAT category "
                               "code (BT-118) is \"Intra-community supply\" the Actual delivery "
                               "date (BT-72) or the Invoicing period (BG-14) shall not be blank."));
    }

    // BR-IC-12: an intra-community supply gives the deliver-to country.
    void checkIntraCommunityCountry(const KnownRule &rule)
    {
        const xmlNodePtr root = m_x.root();
        if (!breakdownsOf(QStringLiteral("K")).isEmpty() &&
            !m_x.filled(root, "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery/"
                              "ram:ShipToTradeParty/ram:PostalTradeAddress/ram:CountryID"))
            add(rule, root,
                "/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeDelivery/"
                "ram:ShipToTradeParty",
                QStringLiteral("In an Invoice with a VAT breakdown (BG-23) where the VAT category "
                               "code (BT-118) is \"Intra-community supply\" the Deliver to "
                               "country code (BT-80) shall not be blank."));
    }

    // BR-O-11: "Not subject to VAT" is the only VAT breakdown.
    void checkNotSubjectAlone(const KnownRule &rule)
    {
        if (!breakdownsOf(NotSubject).isEmpty() && m_x.nodes(nullptr, BREAKDOWN).size() > 1)
            add(rule, m_x.root(),
                "/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
                "ram:ApplicableTradeTax",
                QStringLiteral("An Invoice that contains a VAT breakdown group (BG-23) with a VAT "
                               "category code (BT-118) \"Not subject to VAT\" shall not contain "
                               "other VAT breakdown groups (BG-23)."));
    }

    // BR-O-12, BR-O-13, BR-O-14: beside "Not subject to VAT", every line,
    // allowance and charge is not subject to VAT.
    void checkNotSubjectLines(const KnownRule &rule) { checkNotSubjectOnly(0, rule); }
    void checkNotSubjectAllowances(const KnownRule &rule) { checkNotSubjectOnly(1, rule); }
    void checkNotSubjectCharges(const KnownRule &rule) { checkNotSubjectOnly(2, rule); }

    // BR-B-01: split payment only between Italian seller and buyer.
    void checkSplitPaymentDomestic(const KnownRule &rule)
    {
        if (usedAnywhere(QStringLiteral("B")) &&
            (m_x.value(nullptr, SELLER "/ram:PostalTradeAddress/ram:CountryID") != u"IT" ||
             m_x.value(nullptr, BUYER "/ram:PostalTradeAddress/ram:CountryID") != u"IT"))
            add(rule, m_x.root(), nullptr,
                QStringLiteral("An Invoice where the VAT category code (BT-151, BT-95 or BT-102) "
                               "is \"Split payment\" shall be a domestic Italian invoice."));
    }

    // BR-B-02: split payment never beside the standard rate.
    void checkSplitPaymentAlone(const KnownRule &rule)
    {
        if (usedAnywhere(QStringLiteral("B")) && usedAnywhere(QStringLiteral("S")))
            add(rule, m_x.root(), nullptr,
                QStringLiteral("An Invoice that contains an Invoice line (BG-25), a Document "
                               "level allowance (BG-20) or a Document level charge (BG-21) "
                               "where the VAT category code (BT-151, BT-95 or BT-102) is "
                               "\"Split payment\" shall not contain an invoice line (BG-25), a "
                               "Document level allowance (BG-20) or a Document level charge "
                               "(BG-21) where the VAT category code (BT-151, BT-95 or BT-102) "
                               "is \"Standard rated\"."));
    }

private:
    // Lines (0), allowances (1) and charges (2).
    static constexpr const Taxed *Kinds[] = {&Lines, &Allowances, &Charges};
    static inline const QString NotSubject = QStringLiteral("O");

    static QString quoted(const VatCategory &c) { return u'"' + QLatin1String(c.name) + u'"'; }

    void checkBreakdownsOf(const VatCategory &c, const KnownRule &rule)
    {
        const qsizetype count = breakdownsOf(QLatin1String(c.code)).size();
        if (usedAnywhere(QLatin1String(c.code)) &&
            (count == 0 || (c.breakdowns == Breakdowns::ExactlyOne && count != 1)))
            add(rule, m_x.root(),
                "/rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
                "ram:ApplicableTradeTax",
                QStringLiteral("An Invoice that contains an Invoice line (BG-25), a Document level "
                               "allowance (BG-20) or a Document level charge (BG-21) where the VAT "
                               "category code (BT-151, BT-95 or BT-102) is %1 shall contain in the "
                               "VAT breakdown (BG-23) %2 VAT category code (BT-118) equal with %1.")
                    .arg(quoted(c), c.breakdowns == Breakdowns::ExactlyOne
                                        ? QStringLiteral("exactly one")
                                        : QStringLiteral("at least one")));
    }

    void checkPartiesFor(const VatCategory &c, int k, const KnownRule &rule)
    {
        if (!withCategory(k, QLatin1String(c.code)).isEmpty() && !partiesHold(c.parties))
            add(rule, m_x.first(nullptr, SELLER), nullptr,
                QStringLiteral("An Invoice that contains %1 where the VAT category code (%2) "
                               "is %3 %4.")
                    .arg(QLatin1String(Kinds[k]->name),
                         QString::fromLatin1(Kinds[k]->terms).section(u',', 0, 0), quoted(c),
                         partiesText(c.parties)));
    }

    void checkRatesOf(const VatCategory &c, int k, const KnownRule &rule)
    {
        for (const TaxedItem *item : withCategory(k, QLatin1String(c.code))) {
            if (!rateHolds(c.rate, *item))
                add(rule, item->node, Kinds[k]->rate,
                    QStringLiteral("In %1 where the VAT category code is %2 the VAT rate (%3) %4.")
                        .arg(QLatin1String(Kinds[k]->name), quoted(c),
                             QString::fromLatin1(Kinds[k]->terms).section(u' ', 1),
                             rateText(c.rate)));
        }
    }

    void checkTaxableAmountsOf(const VatCategory &c, const KnownRule &rule)
    {
        for (xmlNodePtr breakdown : breakdownsOf(QLatin1String(c.code))) {
            Decimal expected;
            const std::optional<Decimal> rate = m_x.number(breakdown, "ram:RateApplicablePercent");
            for (int k = 0; k < 3; ++k) {
                for (const TaxedItem *item : withCategory(k, QLatin1String(c.code))) {
                    if (c.rated && item->rate != rate)
                        continue;
                    expected += Kinds[k] == &Allowances ? Decimal(-item->amount) : item->amount;
                }
            }
            if (amount(m_x, breakdown, "ram:BasisAmount") != cents(expected))
                add(rule, breakdown, "ram:BasisAmount",
                    QStringLiteral("The VAT category taxable amount (BT-116) in a VAT breakdown "
                                   "(BG-23) where the VAT category code (BT-118) is %1 shall "
                                   "equal the sum of Invoice line net amounts (BT-131) minus the "
                                   "sum of Document level allowance amounts (BT-92) plus the sum "
                                   "of Document level charge amounts (BT-99) where the VAT "
                                   "category codes (BT-151, BT-95, BT-102) are %1%2.")
                        .arg(quoted(c), c.rated ? QStringLiteral(" and the VAT rates (BT-152, "
                                                                 "BT-96, BT-103) equal the VAT "
                                                                 "category rate (BT-119)")
                                                : QString()));
        }
    }

    void checkTaxAmountsOf(const VatCategory &c, const KnownRule &rule)
    {
        for (xmlNodePtr breakdown : breakdownsOf(QLatin1String(c.code))) {
            const bool taxOk = c.rated ? taxMatchesRate(m_x, breakdown)
                                       : amount(m_x, breakdown, "ram:CalculatedAmount") == 0;
            if (!taxOk)
                add(rule, breakdown, "ram:CalculatedAmount",
                    c.rated ? QStringLiteral("The VAT category tax amount (BT-117) in a VAT "
                                             "breakdown (BG-23) where VAT category code (BT-118) "
                                             "is %1 shall equal the VAT category taxable amount "
                                             "(BT-116) multiplied by the VAT category rate "
                                             "(BT-119).")
                                  .arg(quoted(c))
                            : QStringLiteral("The VAT category tax amount (BT-117) in a VAT "
                                             "breakdown (BG-23) where the VAT category code "
                                             "(BT-118) is %1 shall be 0 (zero).")
                                  .arg(quoted(c)));
        }
    }

    void checkExemptionsOf(const VatCategory &c, const KnownRule &rule)
    {
        for (xmlNodePtr breakdown : breakdownsOf(QLatin1String(c.code))) {
            const bool exempted = m_x.filled(breakdown, "ram:ExemptionReason") ||
                                  m_x.filled(breakdown, "ram:ExemptionReasonCode");
            if (exempted != (c.exemption == Exemption::Required))
                add(rule, breakdown, "ram:ExemptionReason",
                    c.exemption == Exemption::Required
                        ? QStringLiteral("A VAT breakdown (BG-23) with VAT Category code (BT-118) "
                                         "%1 shall have a VAT exemption reason code (BT-121) or "
                                         "a VAT exemption reason text (BT-120).")
                              .arg(quoted(c))
                        : QStringLiteral("A VAT breakdown (BG-23) with VAT Category code (BT-118) "
                                         "%1 shall not have a VAT exemption reason code (BT-121) "
                                         "or VAT exemption reason text (BT-120).")
                              .arg(quoted(c)));
        }
    }

    void checkNotSubjectOnly(int k, const KnownRule &rule)
    {
        if (breakdownsOf(NotSubject).isEmpty())
            return;
        for (const TaxedItem &item : m_items[k]) {
            if (item.category != NotSubject)
                add(rule, item.node, nullptr,
                    QStringLiteral("An Invoice that contains a VAT breakdown group (BG-23) with a "
                                   "VAT category code (BT-118) \"Not subject to VAT\" shall not "
                                   "contain %1 where the VAT category code (%2) is not \"Not "
                                   "subject to VAT\".")
                        .arg(QLatin1String(Kinds[k]->name),
                             QString::fromLatin1(Kinds[k]->terms).section(u',', 0, 0)));
        }
    }

    // The VAT breakdowns of the category.
    QList<xmlNodePtr> breakdownsOf(const QString &code) const
    {
        QList<xmlNodePtr> result;
        for (xmlNodePtr breakdown : m_x.nodes(nullptr, BREAKDOWN)) {
            if (m_x.value(breakdown, "ram:CategoryCode") == code)
                result.append(breakdown);
        }
        return result;
    }

    // The lines (0), allowances (1) or charges (2) of the category.
    QList<const TaxedItem *> withCategory(int kind, const QString &code) const
    {
        QList<const TaxedItem *> result;
        for (const TaxedItem &item : m_items[kind]) {
            if (item.category == code)
                result.append(&item);
        }
        return result;
    }

    bool usedAnywhere(const QString &code) const
    {
        for (int k = 0; k < 3; ++k) {
            if (!withCategory(k, code).isEmpty())
                return true;
        }
        return false;
    }

    bool partiesHold(Parties parties) const
    {
        const bool sellerVat = m_x.filled(nullptr, SELLER "/" VAT_ID);
        const bool taxNumber = m_x.filled(nullptr, SELLER "/" TAX_NUMBER);
        const bool representative = m_x.filled(nullptr, TAX_REPRESENTATIVE "/" VAT_ID);
        const bool buyerVat = m_x.filled(nullptr, BUYER "/" VAT_ID);
        const bool buyerLegal = m_x.filled(nullptr, BUYER "/ram:SpecifiedLegalOrganization/ram:ID");
        switch (parties) {
        case Parties::SellerVat:
            return sellerVat || taxNumber || representative;
        case Parties::SellerAndBuyerVat:
            return (sellerVat || taxNumber || representative) && (buyerVat || buyerLegal);
        case Parties::SellerOrRepresentativeAndBuyerVat:
            return (sellerVat || representative) && buyerVat;
        case Parties::SellerOrRepresentativeVat:
            return sellerVat || representative;
        case Parties::NoVatIdentifiers:
            return !m_x.exists(nullptr, SELLER "/" VAT_ID) &&
                   !m_x.exists(nullptr, TAX_REPRESENTATIVE "/" VAT_ID) &&
                   !m_x.exists(nullptr, BUYER "/" VAT_ID);
        }
        return true;
    }

    static QString partiesText(Parties parties)
    {
        switch (parties) {
        case Parties::SellerVat:
            return QStringLiteral("shall contain the Seller VAT Identifier (BT-31), the Seller tax "
                                  "registration identifier (BT-32) and/or the Seller tax "
                                  "representative VAT identifier (BT-63)");
        case Parties::SellerAndBuyerVat:
            return QStringLiteral("shall contain the Seller VAT Identifier (BT-31), the Seller Tax "
                                  "registration identifier (BT-32) and/or the Seller tax "
                                  "representative VAT identifier (BT-63) and the Buyer VAT "
                                  "identifier (BT-48) and/or the Buyer legal registration "
                                  "identifier (BT-47)");
        case Parties::SellerOrRepresentativeAndBuyerVat:
            return QStringLiteral("shall contain the Seller VAT Identifier (BT-31) or the Seller "
                                  "tax representative VAT identifier (BT-63) and the Buyer VAT "
                                  "identifier (BT-48)");
        case Parties::SellerOrRepresentativeVat:
            return QStringLiteral("shall contain the Seller VAT Identifier (BT-31) or the Seller "
                                  "tax representative VAT identifier (BT-63)");
        case Parties::NoVatIdentifiers:
            return QStringLiteral("shall not contain the Seller VAT identifier (BT-31), the Seller "
                                  "tax representative VAT identifier (BT-63) or the Buyer VAT "
                                  "identifier (BT-48)");
        }
        return QString();
    }

    static bool rateHolds(Rate rule, const TaxedItem &item)
    {
        const std::optional<Decimal> &rate = item.rate;
        switch (rule) {
        case Rate::Positive:
            return rate && *rate > 0;
        case Rate::Zero:
            return rate && *rate == 0;
        case Rate::ZeroOrPositive:
            return rate && *rate >= 0;
        case Rate::None:
            return !rate;
        }
        return true;
    }

    static QString rateText(Rate rule)
    {
        switch (rule) {
        case Rate::Positive:
            return QStringLiteral("shall be greater than zero");
        case Rate::Zero:
            return QStringLiteral("shall be 0 (zero)");
        case Rate::ZeroOrPositive:
            return QStringLiteral("shall be 0 (zero) or greater than zero");
        case Rate::None:
            return QStringLiteral("shall not be present");
        }
        return QString();
    }

    void add(const KnownRule &rule, xmlNodePtr node, const char *subject, const QString &message)
    {
        QString path = node ? m_x.path(node) : QString();
        if (subject)
            path += (subject[0] == '/' ? QString() : QStringLiteral("/")) + QLatin1String(subject);
        m_findings.append({rule.id, rule.severity, path, message, {}, {}});
    }

    const CiiXml &m_x;
    QList<Finding> &m_findings;
    QList<TaxedItem> m_items[3];
};

bool isIban(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$"));
    if (!form.match(text).hasMatch())
        return false;
    const QString moved = text.mid(4) + text.left(4);
    int remainder = 0;
    for (const QChar c : moved) {
        const int value = c.isDigit() ? c.digitValue() : c.unicode() - u'A' + 10;
        remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
    }
    return remainder == 1;
}

bool paymentTermsStructured(const CiiXml &, xmlNodePtr n)
{
    static const QRegularExpression line(
        QStringLiteral("^#(SKONTO|VERZUG)#TAGE=[0-9]+#PROZENT=[0-9]+\\.[0-9]{2}(#BASISBETRAG=-?[0-"
                       "9]+\\.[0-9]{2})?#$"));
    xmlChar *content = xmlNodeGetContent(n);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
    for (const QString &raw : text.split(u'\n')) {
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(u'#') && !line.match(trimmed).hasMatch())
            return false;
    }
    return true;
}

bool debitGiven(const CiiXml &x, xmlNodePtr n)
{
    return x.exists(n, "ram:PayerPartyDebtorFinancialAccount") ||
           x.exists(n, "../ram:CreditorReferenceID") ||
           x.exists(n, "../ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID");
}

const Rule XRechnungRules[] = {
    {"BR-DE-1", Fatal, XRechnung, SETTLEMENT, "ram:SpecifiedTradeSettlementPaymentMeans",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:SpecifiedTradeSettlementPaymentMeans");
     },
     "Eine Rechnung (INVOICE) muss Angaben zu \"PAYMENT INSTRUCTIONS\" (BG-16) enthalten."},
    {"BR-DE-2", Fatal, XRechnung, SELLER, "ram:DefinedTradeContact",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:DefinedTradeContact"); },
     "Die Gruppe \"SELLER CONTACT\" (BG-6) muss übermittelt werden."},
    {"BR-DE-3", Fatal, XRechnung, SELLER, "ram:PostalTradeAddress/ram:CityName",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:PostalTradeAddress/ram:CityName");
     },
     "Das Element \"Seller city\" (BT-37) muss übermittelt werden."},
    {"BR-DE-4", Fatal, XRechnung, SELLER, "ram:PostalTradeAddress/ram:PostcodeCode",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:PostalTradeAddress/ram:PostcodeCode");
     },
     "Das Element \"Seller post code\" (BT-38) muss übermittelt werden."},
    {"BR-DE-5", Fatal, XRechnung, SELLER "/ram:DefinedTradeContact", "ram:PersonName",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:PersonName") || x.filled(n, "ram:DepartmentName");
     },
     "Das Element \"Seller contact point\" (BT-41) muss übermittelt werden."},
    {"BR-DE-6", Fatal, XRechnung, SELLER "/ram:DefinedTradeContact",
     "ram:TelephoneUniversalCommunication/ram:CompleteNumber",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:TelephoneUniversalCommunication/ram:CompleteNumber");
     },
     "Das Element \"Seller contact telephone number\" (BT-42) muss übermittelt werden."},
    {"BR-DE-7", Fatal, XRechnung, SELLER "/ram:DefinedTradeContact",
     "ram:EmailURIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:EmailURIUniversalCommunication/ram:URIID");
     },
     "Das Element \"Seller contact email address\" (BT-43) muss übermittelt werden."},
    {"BR-DE-8", Fatal, XRechnung, BUYER, "ram:PostalTradeAddress/ram:CityName",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:PostalTradeAddress/ram:CityName");
     },
     "Das Element \"Buyer city\" (BT-52) muss übermittelt werden."},
    {"BR-DE-9", Fatal, XRechnung, BUYER, "ram:PostalTradeAddress/ram:PostcodeCode",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:PostalTradeAddress/ram:PostcodeCode");
     },
     "Das Element \"Buyer post code\" (BT-53) muss übermittelt werden."},
    {"BR-DE-10", Fatal, XRechnung, DELIVERY "/ram:ShipToTradeParty/ram:PostalTradeAddress",
     "ram:CityName", [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CityName"); },
     "Das Element \"Deliver to city\" (BT-77) muss übermittelt werden, wenn die Gruppe \"DELIVER "
     "TO ADDRESS\" (BG-15) übermittelt wird."},
    {"BR-DE-11", Fatal, XRechnung, DELIVERY "/ram:ShipToTradeParty/ram:PostalTradeAddress",
     "ram:PostcodeCode",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:PostcodeCode"); },
     "Das Element \"Deliver to post code\" (BT-78) muss übermittelt werden, wenn die Gruppe "
     "\"DELIVER TO ADDRESS\" (BG-15) übermittelt wird."},
    {"BR-DE-14", Fatal, XRechnung, BREAKDOWN, "ram:RateApplicablePercent",
     [](const CiiXml &x, xmlNodePtr n) { return x.exists(n, "ram:RateApplicablePercent"); },
     "Das Element \"VAT category rate\" (BT-119) muss übermittelt werden."},
    {"BR-DE-15", Fatal, XRechnung, AGREEMENT, "ram:BuyerReference",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:BuyerReference"); },
     "Das Element \"Buyer reference\" (BT-10) muss übermittelt werden."},
    {"BR-DE-16", Fatal, XRechnung, AGREEMENT,
     "ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID",
     [](const CiiXml &x, xmlNodePtr n) {
         bool taxed = false;
         for (xmlNodePtr code : x.nodes(nullptr, BREAKDOWN "/ram:CategoryCode"))
             taxed = taxed ||
                     QStringList({QStringLiteral("S"), QStringLiteral("Z"), QStringLiteral("E"),
                                  QStringLiteral("AE"), QStringLiteral("K"), QStringLiteral("G"),
                                  QStringLiteral("L"), QStringLiteral("M")})
                         .contains(CiiXml::text(code));
         return !taxed || x.filled(n, "ram:SellerTradeParty/" VAT_ID) ||
                x.filled(n, "ram:SellerTradeParty/" TAX_NUMBER) ||
                x.exists(n, "ram:SellerTaxRepresentativeTradeParty");
     },
     "Wenn in einer Rechnung die Steuerkategorie S, Z, E, AE, K, G, L oder M verwendet wird, muss "
     "mindestens eines der Elemente \"Seller VAT identifier\" (BT-31), \"Seller tax registration "
     "identifier\" (BT-32) oder \"SELLER TAX REPRESENTATIVE PARTY\" (BG-11) übermittelt werden."},
    {"BR-DE-17", Warning, XRechnung, DOC "/rsm:ExchangedDocument/ram:TypeCode", nullptr,
     [](const CiiXml &, xmlNodePtr n) {
         return QStringList({QStringLiteral("326"), QStringLiteral("380"), QStringLiteral("384"),
                             QStringLiteral("389"), QStringLiteral("381"), QStringLiteral("875"),
                             QStringLiteral("876"), QStringLiteral("877")})
             .contains(CiiXml::text(n));
     },
     "Mit dem Element \"Invoice type code\" (BT-3) sollen ausschließlich folgende Codes aus der "
     "Codeliste UNTDID 1001 übermittelt werden: 326 (Partial invoice), 380 (Commercial invoice), "
     "384 (Corrected invoice), 389 (Self-billed invoice), 381 (Credit note), 875 (Partial "
     "construction invoice), 876 (Partial final construction invoice), 877 (Final construction "
     "invoice)."},
    {"BR-DE-18", Fatal, XRechnung, SETTLEMENT "/ram:SpecifiedTradePaymentTerms/ram:Description",
     nullptr, paymentTermsStructured,
     "Die Informationen zur Gewährung von Skonto oder zur Berechnung von Verzugszinsen müssen wie "
     "folgt übermittelt werden: #SKONTO# oder #VERZUG#, dann TAGE=n#, dann PROZENT=n.nn#, optional "
     "BASISBETRAG=n.nn#, jede Angabe in einer eigenen Zeile."},
    {"BR-DE-19", Warning, XRechnung,
     PAYMENT_MEANS "[ram:TypeCode='58']/ram:PayeePartyCreditorFinancialAccount/ram:IBANID", nullptr,
     [](const CiiXml &, xmlNodePtr n) { return isIban(CiiXml::text(n).remove(u' ')); },
     "\"Payment account identifier\" (BT-84) soll eine korrekte IBAN enthalten, wenn in \"Payment "
     "means type code\" (BT-81) mit dem Code 58 SEPA als Zahlungsmittel gewählt wurde."},
    {"BR-DE-20", Warning, XRechnung,
     PAYMENT_MEANS "[ram:TypeCode='59']/ram:PayerPartyDebtorFinancialAccount/ram:IBANID", nullptr,
     [](const CiiXml &, xmlNodePtr n) { return isIban(CiiXml::text(n).remove(u' ')); },
     "\"Debited account identifier\" (BT-91) soll eine korrekte IBAN enthalten, wenn in \"Payment "
     "means type code\" (BT-81) mit dem Code 59 SEPA als Zahlungsmittel gewählt wurde."},
    {"BR-DE-21", Warning, XRechnung,
     DOC "/rsm:ExchangedDocumentContext/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID",
     nullptr,
     [](const CiiXml &, xmlNodePtr n) {
         return CiiXml::text(n) ==
                u"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0";
     },
     "Das Element \"Specification identifier\" (BT-24) soll syntaktisch der Kennung des Standards "
     "XRechnung entsprechen."},
    {"BR-DE-22", Fatal, XRechnung,
     AGREEMENT "/ram:AdditionalReferencedDocument/ram:AttachmentBinaryObject", "@filename",
     [](const CiiXml &x, xmlNodePtr n) {
         const QString name = x.value(n, "@filename");
         int same = 0;
         for (xmlNodePtr other :
              x.nodes(nullptr, AGREEMENT
                      "/ram:AdditionalReferencedDocument/ram:AttachmentBinaryObject/@filename"))
             same += CiiXml::text(other) == name ? 1 : 0;
         return same <= 1;
     },
     "Das Element \"filename\" der Anhänge (BG-24) muss innerhalb einer Rechnung eindeutig sein."},
    {"BR-DE-23-a", Fatal, XRechnung, PAYMENT_MEANS "[ram:TypeCode='30' or ram:TypeCode='58']",
     "ram:PayeePartyCreditorFinancialAccount",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:PayeePartyCreditorFinancialAccount");
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Überweisungen enthält (30, 58), "
     "muss BG-17 \"CREDIT TRANSFER\" übermittelt werden."},
    {"BR-DE-23-b", Fatal, XRechnung, PAYMENT_MEANS "[ram:TypeCode='30' or ram:TypeCode='58']",
     nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:ApplicableTradeSettlementFinancialCard") && !debitGiven(x, n);
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Überweisungen enthält (30, 58), "
     "dürfen BG-18 und BG-19 nicht übermittelt werden."},
    {"BR-DE-24-a", Fatal, XRechnung,
     PAYMENT_MEANS "[ram:TypeCode='48' or ram:TypeCode='54' or ram:TypeCode='55']",
     "ram:ApplicableTradeSettlementFinancialCard",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.exists(n, "ram:ApplicableTradeSettlementFinancialCard");
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Karten enthält (48, 54, 55), muss "
     "BG-18 \"PAYMENT CARD INFORMATION\" übermittelt werden."},
    {"BR-DE-24-b", Fatal, XRechnung,
     PAYMENT_MEANS "[ram:TypeCode='48' or ram:TypeCode='54' or ram:TypeCode='55']", nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:PayeePartyCreditorFinancialAccount") && !debitGiven(x, n);
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Karten enthält (48, 54, 55), "
     "dürfen BG-17 und BG-19 nicht übermittelt werden."},
    {"BR-DE-25-a", Fatal, XRechnung, PAYMENT_MEANS "[ram:TypeCode='59']",
     "ram:PayerPartyDebtorFinancialAccount", debitGiven,
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Lastschriften enthält (59), muss "
     "BG-19 \"DIRECT DEBIT\" übermittelt werden."},
    {"BR-DE-25-b", Fatal, XRechnung, PAYMENT_MEANS "[ram:TypeCode='59']", nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         return !x.exists(n, "ram:PayeePartyCreditorFinancialAccount") &&
                !x.exists(n, "ram:ApplicableTradeSettlementFinancialCard");
     },
     "Wenn BT-81 \"Payment means type code\" einen Schlüssel für Lastschriften enthält (59), "
     "dürfen BG-17 und BG-18 nicht übermittelt werden."},
    {"BR-DE-26", Warning, XRechnung, DOC "[rsm:ExchangedDocument/ram:TypeCode='384']",
     "rsm:SupplyChainTradeTransaction/ram:ApplicableHeaderTradeSettlement/"
     "ram:InvoiceReferencedDocument",
     [](const CiiXml &x, xmlNodePtr) {
         return x.exists(nullptr, SETTLEMENT "/ram:InvoiceReferencedDocument");
     },
     "Wenn im Element \"Invoice type code\" (BT-3) der Code 384 (Corrected invoice) übergeben "
     "wird, soll PRECEDING INVOICE REFERENCE (BG-3) mindestens einmal vorhanden sein."},
    {"BR-DE-27", Warning, XRechnung,
     SELLER "/ram:DefinedTradeContact/ram:TelephoneUniversalCommunication/ram:CompleteNumber",
     nullptr,
     [](const CiiXml &, xmlNodePtr n) {
         return CiiXml::text(n).count(QRegularExpression(QStringLiteral("[0-9]"))) >= 3;
     },
     "Für das Element \"Seller contact telephone number\" (BT-42) sollen mindestens drei Ziffern "
     "angegeben werden."},
    {"BR-DE-28", Warning, XRechnung,
     SELLER "/ram:DefinedTradeContact/ram:EmailURIUniversalCommunication/ram:URIID", nullptr,
     [](const CiiXml &, xmlNodePtr n) {
         static const QRegularExpression address(
             QStringLiteral("^[^@\\s.][^@\\s]*[^@\\s.]@[^@\\s.][^@\\s]*[^@\\s.]$|^[^@\\s.]@[^@\\s.]"
                            "[^@\\s]*[^@\\s.]$"));
         return address.match(CiiXml::text(n)).hasMatch();
     },
     "In dem Element \"Seller contact email address\" (BT-43) soll genau ein @-Zeichen enthalten "
     "sein, welches nicht von einem Leerzeichen, einem Punkt oder dem Anfang oder Ende der Adresse "
     "flankiert wird."},
    {"BR-DE-30", Fatal, XRechnung,
     SETTLEMENT "[ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode='59']",
     "ram:CreditorReferenceID",
     [](const CiiXml &x, xmlNodePtr n) { return x.filled(n, "ram:CreditorReferenceID"); },
     "Wenn BG-19 \"DIRECT DEBIT\" übermittelt wird, muss \"Bank assigned creditor identifier\" "
     "(BT-90) übermittelt werden."},
    {"BR-DE-31", Fatal, XRechnung,
     SETTLEMENT "[ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode='59']",
     "ram:SpecifiedTradeSettlementPaymentMeans/ram:PayerPartyDebtorFinancialAccount/ram:IBANID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:SpecifiedTradeSettlementPaymentMeans/"
                            "ram:PayerPartyDebtorFinancialAccount/ram:IBANID");
     },
     "Wenn BG-19 \"DIRECT DEBIT\" übermittelt wird, muss \"Debited account identifier\" (BT-91) "
     "übermittelt werden."},
    {"PEPPOL-EN16931-R010", Fatal, XRechnung, BUYER, "ram:URIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:URIUniversalCommunication/ram:URIID");
     },
     "Buyer electronic address MUST be provided"},
    {"PEPPOL-EN16931-R020", Fatal, XRechnung, SELLER, "ram:URIUniversalCommunication/ram:URIID",
     [](const CiiXml &x, xmlNodePtr n) {
         return x.filled(n, "ram:URIUniversalCommunication/ram:URIID");
     },
     "Seller electronic address MUST be provided"},
};

// Dates as the CII binding writes them. CII-DT-097 asks only for the form
// (a month 01 to 12, a day 01 to 31), not for a day the calendar has.
// PEPPOL-EN16931-F001 is a warning of our own, as neither official set holds
// the rule (the Peppol rules merged into XRechnung leave it out).
const Rule DateRules[] = {
    {"CII-DT-097", Fatal, En16931, "//udt:DateTimeString[@format = '102']", nullptr,
     [](const CiiXml &, xmlNodePtr n) {
         static const QRegularExpression form(
             QStringLiteral("^\\d{4}(1[0-2]|0[1-9])(3[01]|[12][0-9]|0[1-9])$"),
             QRegularExpression::UseUnicodePropertiesOption);
         return form.match(CiiXml::text(n)).hasMatch();
     },
     "Date time string with format attribute 102 shall be YYYYMMDD."},
    {"PEPPOL-EN16931-F001", Warning, Own, "//udt:DateTimeString", nullptr,
     [](const CiiXml &x, xmlNodePtr n) {
         static const QRegularExpression digits(QStringLiteral("^[0-9]{8}$"));
         const QString text = CiiXml::text(n);
         return x.value(n, "@format") == u"102" && digits.match(text).hasMatch() &&
                QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
     },
     "A date MUST be formatted YYYYMMDD."},
};

// The VAT rules beyond the ten of each category.
struct VatRule {
    const char *id;
    void (Checker::*check)(const KnownRule &);
};

const VatRule VatRules[] = {
    {"BR-IC-11", &Checker::checkIntraCommunityDelivery},
    {"BR-IC-12", &Checker::checkIntraCommunityCountry},
    {"BR-O-11", &Checker::checkNotSubjectAlone},
    {"BR-O-12", &Checker::checkNotSubjectLines},
    {"BR-O-13", &Checker::checkNotSubjectAllowances},
    {"BR-O-14", &Checker::checkNotSubjectCharges},
    {"BR-B-01", &Checker::checkSplitPaymentDomestic},
    {"BR-B-02", &Checker::checkSplitPaymentAlone},
};

// The official rules without a check here, each as its rule set spells and
// flags it; reason says why a program cannot check it, nullptr for a rule
// not checked yet. A rule that gets its check leaves this table for the
// table of its kind.
struct UncheckedRule {
    const char *id;
    Severity severity;
    RuleSet set;
    const char *reason = nullptr;
};

#include "uncheckedrules.inc"

using Check = std::function<void(Checker &, const KnownRule &)>;

struct Entry {
    KnownRule rule;
    // Appends the rule's findings; empty for a rule checked apart or not at
    // all.
    Check check;
};

// Every rule once: the checked ones in the order they are applied, the
// unchecked ones, our own last.
const QList<Entry> &registry()
{
    static const QList<Entry> entries = [] {
        QList<Entry> list;
        const auto checked = [&list](const QString &id, Severity severity, RuleSet set,
                                     Check check) {
            list.append({{id, severity, set, Coverage::Checked, {}}, std::move(check)});
        };
        const auto rules = [&checked](std::span<const Rule> table) {
            for (const Rule &row : table)
                checked(QLatin1String(row.id), row.severity, row.set,
                        [&row](Checker &c, const KnownRule &rule) { c.apply(row, rule); });
        };
        rules(CoreRules);
        rules(DecimalsRules);
        for (const VatCategory &category : VatCategories) {
            for (int number = 1; number <= 10; ++number)
                checked(QStringLiteral("%1-%2")
                            .arg(QLatin1String(category.prefix))
                            .arg(number, 2, 10, QLatin1Char('0')),
                        Fatal, En16931, [&category, number](Checker &c, const KnownRule &rule) {
                            c.checkCategory(category, number, rule);
                        });
        }
        for (const VatRule &row : VatRules)
            checked(QLatin1String(row.id), Fatal, En16931,
                    [&row](Checker &c, const KnownRule &rule) { (c.*row.check)(rule); });
        rules(CodeListRules);
        rules(DateRules);
        rules(XRechnungRules);
        // Checked before the business rules, by structure.h and validation.h.
        checked(StructureRule, Fatal, Own, nullptr);
        checked(HybridRule, Fatal, Own, nullptr);
        for (const UncheckedRule &row : UncheckedRules)
            list.append({{QLatin1String(row.id), row.severity, row.set,
                          row.reason ? Coverage::NotCheckable : Coverage::NotCheckedYet,
                          row.reason ? QString::fromUtf8(row.reason) : QString()},
                         nullptr});
        std::stable_partition(list.begin(), list.end(),
                              [](const Entry &entry) { return entry.rule.set != Own; });
        return list;
    }();
    return entries;
}

} // namespace

void checkRules(const CiiXml &x, bool xrechnung, QList<Finding> &findings)
{
    Checker checker(x, findings);
    for (const Entry &entry : registry()) {
        if (entry.check && (xrechnung || entry.rule.set != XRechnung))
            entry.check(checker, entry.rule);
    }
}

const QList<KnownRule> &knownRules()
{
    static const QList<KnownRule> rules = [] {
        QList<KnownRule> list;
        for (const Entry &entry : registry())
            list.append(entry.rule);
        return list;
    }();
    return rules;
}

} // namespace validator
