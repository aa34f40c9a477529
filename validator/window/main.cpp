// quillmark-findings: the validator's findings window. quillmark-validate
// starts it without arguments and hands it what to show on its standard
// input (findingsview.h); it shows that and ends when the window is closed,
// with 0. Input it refuses (more than MaxViewBytes, or not of that form)
// ends it with 2 and the reason on standard error, without a window.

#include "findingsview.h"
#include "findingswindow.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace
{

// Standard input up to its end, or one byte more than MaxViewBytes.
QByteArray readInput()
{
    QByteArray input;
    char buffer[65536];
    while (input.size() <= validator::MaxViewBytes) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        input.append(buffer, qsizetype(got));
    }
    return input;
}

} // namespace

int main(int argc, char *argv[])
{
    QString error;
    const std::optional<validator::FindingsView> view =
        validator::readFindingsView(readInput(), &error);
    if (!view) {
        std::fprintf(stderr, "quillmark-findings: %s\n", qUtf8Printable(error));
        return 2;
    }
    QApplication app(argc, argv);
    validator::FindingsWindow(*view, QLocale::system()).exec();
    return 0;
}
