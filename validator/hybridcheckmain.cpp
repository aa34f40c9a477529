// quillmark-hybridcheck FILE: the hybrid check for quillmark-validate in a
// process of its own (hybridprocess.h). Reads the PDF named FILE from its
// standard input, at most cii::MaxPdfBytes, checks it with facturx's check
// and writes the result on its standard output (handOver), ending with 0.
// Input beyond the bound, or a wrong command line, ends it with 2 and the
// reason on standard error.

#include "hybridprocess.h"

#include <hybridcheck.h>

#include <QString>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace
{

// Standard input up to its end, or one byte more than maxBytes.
QByteArray readInput(qint64 maxBytes)
{
    QByteArray input;
    char buffer[65536];
    while (input.size() <= maxBytes) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        input.append(buffer, qsizetype(got));
    }
    return input;
}

bool writeAll(const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t put =
            ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += put;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmark-hybridcheck FILE < FILE\n");
        return 2;
    }
    const QByteArray pdf = readInput(cii::MaxPdfBytes);
    if (pdf.size() > cii::MaxPdfBytes) {
        std::fprintf(stderr, "quillmark-hybridcheck: the PDF is larger than %lld bytes\n",
                     static_cast<long long>(cii::MaxPdfBytes));
        return 2;
    }
    const facturx::HybridReport report =
        facturx::checkHybridBytes(pdf, QString::fromLocal8Bit(argv[1]), QByteArray());
    return writeAll(validator::handOver({report.faults, report.xml})) ? 0 : 2;
}
