#pragma once

// Checks of a finished document shared by the document tests.

#include <QString>

namespace einvoicetest
{

// What xmllint says about the document checked against the Cross Industry
// Invoice schema; empty when the document is valid.
QString schemaErrors(const QString &document);

// Expects the document to equal the file byte for byte. On a difference it
// fails with the first differing line and leaves the document under the same
// name in actualDir for a look.
void expectDocumentFile(const QString &document, const QString &expectedDir,
                        const QString &fileName, const QString &actualDir);

} // namespace einvoicetest
