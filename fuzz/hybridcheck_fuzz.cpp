// Fuzz target: any bytes as a hybrid invoice PDF, checked as the attach tool
// and the validator check one.

#include <facturx/hybridcheck.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    facturx::checkHybridBytes(bytes, QStringLiteral("fuzz.pdf"), QByteArray());
    return 0;
}
