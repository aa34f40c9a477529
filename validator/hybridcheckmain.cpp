// quillmark-hybridcheck FILE: the hybrid check for quillmark-validate in a
// process of its own (hybridprocess.h). Reads the PDF named FILE from its
// standard input, at most cii::MaxPdfBytes, checks it with facturx's check
// and writes the result on its standard output (handOver), ending with 0.
// Input beyond the bound, or a wrong command line, ends it with 2 and the
// reason on standard error.

#include "hybridprocess.h"

#include <facturx/hybridcheck.h>

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmark-hybridcheck FILE < FILE\n");
        return 2;
    }
    // Up to its end, or one byte beyond the bound, which is refused.
    QByteArray pdf(cii::MaxPdfBytes + 1, Qt::Uninitialized);
    pdf.truncate(qsizetype(std::fread(pdf.data(), 1, size_t(pdf.size()), stdin)));
    if (pdf.size() > cii::MaxPdfBytes) {
        std::fprintf(stderr, "quillmark-hybridcheck: the PDF is larger than %lld bytes\n",
                     static_cast<long long>(cii::MaxPdfBytes));
        return 2;
    }
    const facturx::HybridReport report =
        facturx::checkHybridBytes(pdf, QString::fromLocal8Bit(argv[1]), QByteArray());
    const QByteArray result = validator::handOver({report.faults, report.xml});
    return std::fwrite(result.constData(), 1, size_t(result.size()), stdout) ==
                       size_t(result.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
}
