#pragma once

// The code lists the rules name, kept as data: one text file per list in
// codelists/ (one code per line, "#" opens a comment line), compiled into
// the library as Qt resources.

#include <QString>

namespace validator
{

enum class CodeList {
    Currency,        // ISO 4217 alpha-3
    Country,         // ISO 3166-1 alpha-2 with 1A and XI
    DocumentType,    // UNTDID 1001, EN 16931's invoice and credit note codes
    PaymentMeans,    // UNTDID 4461
    VatCategory,     // UNCL 5305, EN 16931's subset
    AllowanceReason, // UNCL 5189, EN 16931's subset
    VatDateCode,     // UNTDID 2475, EN 16931's subset for the CII binding
    ExemptionReason, // CEF VATEX
    MimeCode,        // EN 16931's attachment MIME types
    Unit,            // UN/ECE Recommendation 20, and Recommendation 21 codes behind an X
};

// Whether the code is in the list, compared exactly.
bool inCodeList(CodeList list, const QString &code);

} // namespace validator
