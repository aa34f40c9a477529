// The time from a printed PDF to the hybrid invoice, for a 2-page and a
// 20-page invoice printed by Ghostscript, with the share of Ghostscript's
// PDF/A conversion. The goal is under one second for 2 pages.

#include <attachfixtures.h>
#include <hybrid.h>
#include <pdfa.h>
#include <testfiles.h>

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

    std::printf("%6s %10s %14s %14s\n", "pages", "PDF bytes", "hybrid (ms)", "of it gs (ms)");
    for (int pages : {2, 20}) {
        const QByteArray printed = attachtest::printedInvoice(QStringLiteral("2025-0042"), pages);
        const QString pdf = dir.filePath(QStringLiteral("printed-%1.pdf").arg(pages));
        testsupport::writeBytes(pdf, printed);

        QList<qint64> total;
        QList<qint64> ghostscript;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            attach::makeHybrid(pdf, dir.filePath("2025-0042.xml"), dir.filePath("2025-0042.pdf"),
                               QDateTime::currentDateTime());
            total.append(timer.nsecsElapsed());
            timer.restart();
            attach::convertToPdfA(printed, pdf);
            ghostscript.append(timer.nsecsElapsed());
        }
        std::printf("%6d %10lld %14.1f %14.1f\n", pages, static_cast<long long>(printed.size()),
                    medianMs(total), medianMs(ghostscript));
    }
    std::printf("median of %d runs each; goal: under 1000 ms for 2 pages\n", Runs);
    return 0;
}
