// quillmark-findings: the validator's findings window. quillmark-validate
// starts it without arguments and hands it what to show on its standard
// input (findingsview.h); it shows that and ends when the window is closed,
// with 0. Input it refuses (more than MaxViewBytes, or not of that form)
// ends it with 2 and the reason on standard error, without a window.

#include "findingsview.h"
#include "findingswindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Up to its end, or one byte beyond the bound, which is refused.
    QByteArray input(validator::MaxViewBytes + 1, Qt::Uninitialized);
    input.truncate(qsizetype(std::fread(input.data(), 1, size_t(input.size()), stdin)));
    QString error;
    const std::optional<validator::FindingsView> view = validator::readFindingsView(input, &error);
    if (!view) {
        std::fprintf(stderr, "quillmark-findings: %s\n", qUtf8Printable(error));
        return 2;
    }
    QApplication app(argc, argv);
    validator::FindingsWindow(*view, QLocale::system()).exec();
    return 0;
}
