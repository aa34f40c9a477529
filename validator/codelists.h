#pragma once

// The code lists the rules name, kept as data: one text file per list in
// codelists/ (one code a line, "#" opens a comment line, "" stands for the
// empty code), compiled into the library as sorted tables
// (tools/codelisttable.cmake). tools/codelists.py
// writes them from the tests of the official rules, so a list holds exactly
// the codes those tests find.

#include <QString>

namespace validator
{

enum class CodeList {
    DocumentType,      // UNTDID 1001, invoices and credit notes (BR-CL-01)
    Currency,          // ISO 4217 alpha-3 (BR-CL-03, 04, 05)
    VatDateCode,       // UNTDID 2475, the VAT point date codes (BR-CL-06)
    ReferenceType,     // UNTDID 1153 (BR-CL-07)
    TextSubject,       // UNTDID 4451 (BR-CL-08)
    IdentifierScheme,  // ISO 6523 ICD (BR-CL-10, 11, 21, 26)
    ItemType,          // UNTDID 7143 (BR-CL-13)
    Country,           // ISO 3166-1 alpha-2 with 1A and XI (BR-CL-14, 15)
    PaymentMeans,      // UNTDID 4461 (BR-CL-16)
    VatCategory,       // UNCL 5305, EN 16931's subset (BR-CL-17, 18)
    AllowanceReason,   // UNCL 5189, EN 16931's subset (BR-CL-19)
    ChargeReason,      // UNCL 7161 (BR-CL-20)
    ExemptionReason,   // CEF VATEX (BR-CL-22)
    Unit,              // UN/ECE Recommendations 20 and 21 (BR-CL-23)
    MimeCode,          // attachment MIME types (BR-CL-24)
    AddressScheme,     // CEF EAS (BR-CL-25)
    VatPrefix,         // VAT identifier prefixes (BR-CO-09)
    ExtensionScheme,   // ISO 6523 ICD with the DiGA codes (BR-DEX-04, 05, 06, 08)
    ExtensionAddress,  // CEF EAS with the DiGA codes (BR-DEX-07)
    CvdItemType,       // UNTDID 7143 with CVD (BR-TMP-CVD-01)
    CvdVehicle,        // vehicle categories (BR-DE-CVD-04)
    CleanVehicle,      // clean vehicle attribute values (BR-DE-CVD-05)
    ExtensionMimeCode, // attachment MIME types with application/xml (BR-DEX-01)
};

// Whether the code is in the list, compared exactly.
bool inCodeList(CodeList list, const QString &code);

} // namespace validator
