// Fuzz target: any bytes as an e-invoice document, validated with every rule
// set. Ends normally whatever the verdict; a crash, a sanitizer report, a
// time-out or running out of memory is a finding.

#include <validator/validation.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    validator::validateDocument(bytes, {.xrechnung = true, .xrechnungForPdf = true});
    return 0;
}
