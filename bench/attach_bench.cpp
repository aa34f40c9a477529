// The time from a printed PDF to the hybrid invoice, for a 2-page and a
// 20-page invoice printed by Ghostscript, on both paths: a printout with its
// fonts embedded, kept as printed (the goal: under 100 ms for 2 pages and
// under 300 ms for 20), and one whose fonts are only named, converted by
// Ghostscript, with Ghostscript's share of it.

#include <attach/hybrid.h>
#include <attach/pdfa.h>
#include <attach/tests/attachfixtures.h>
#include <tests/support/testfiles.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace
{

const int Runs = 7;

double medianMs(QList<qint64> nanoseconds)
{
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds.at(nanoseconds.size() / 2)) / 1e6;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QByteArray xml = attachtest::projectXml(QStringLiteral("zugferd_de_DE.xml"));
    testsupport::writeBytes(dir.filePath("2025-0042.xml"), xml);

    std::printf("%-9s %6s %10s %14s %14s\n", "path", "pages", "PDF bytes", "hybrid (ms)",
                "of it gs (ms)");
    for (const attachtest::Fonts fonts :
         {attachtest::Fonts::Embedded, attachtest::Fonts::NotEmbedded}) {
        const bool kept = fonts == attachtest::Fonts::Embedded;
        for (int pages : {2, 20}) {
            const QByteArray printed =
                attachtest::printedInvoice(QStringLiteral("2025-0042"), pages, fonts);
            const QString pdf = dir.filePath(QStringLiteral("printed-%1.pdf").arg(pages));
            testsupport::writeBytes(pdf, printed);

            QList<qint64> total;
            QList<qint64> ghostscript;
            for (int run = 0; run < Runs; ++run) {
                QElapsedTimer timer;
                timer.start();
                const attach::HybridMade made =
                    attach::makeHybrid(pdf, dir.filePath("2025-0042.xml"),
                                       dir.filePath("2025-0042.pdf"), QDateTime::currentDateTime());
                total.append(timer.nsecsElapsed());
                if (made.convertedFor.isEmpty() != kept) {
                    std::fprintf(stderr, "the %d-page printout took the other path\n", pages);
                    return 1;
                }
                if (!kept) {
                    timer.restart();
                    attach::convertToPdfA(printed, pdf);
                    ghostscript.append(timer.nsecsElapsed());
                }
            }
            const QByteArray share =
                kept ? QByteArray("-") : QByteArray::number(medianMs(ghostscript), 'f', 1);
            std::printf("%-9s %6d %10lld %14.1f %14s\n", kept ? "kept" : "converted", pages,
                        static_cast<long long>(printed.size()), medianMs(total), share.constData());
        }
    }
    std::printf("median of %d runs each; goal on the kept path: under 100 ms for 2 pages, "
                "under 300 ms for 20\n",
                Runs);
    return 0;
}
