// quillmark-validate: validates e-invoices (see commandline.h). Only the
// maker's visible run opens a window, and only where there is a display to
// show it on; everything else runs without one.

#include "commandline.h"
#include "findingswindow.h"

#include <boundedfile.h>
#include <inputfiles.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString error;
    const std::optional<validator::Invocation> invocation =
        validator::parseArguments(arguments, &error);
    if (!invocation) {
        err << "quillmark-validate: " << error << "\n"
            << "usage: quillmark-validate [--xrechnung] [--format text|json] FILE...\n"
            << "       quillmark-validate -mode hidden -infile FILE\n"
            << "       quillmark-validate --rules\n"
            << "Reads regular files only: an XML file of at most "
            << base::sizeText(cii::MaxXmlBytes) << ", a PDF of at most "
            << base::sizeText(attach::MaxPdfBytes) << ".\n";
        return validator::ExitFailed;
    }
    const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const bool window = display && invocation->form == validator::Invocation::Form::Maker &&
                        invocation->mode != u"hidden";
    std::unique_ptr<QCoreApplication> app;
    if (window)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    validator::RunServices services{out, err, QLocale::system(), {}};
    if (window) {
        services.showFatal = [](const QString &file, const validator::Validation *validation,
                                const validator::NotValidated *failure) {
            validator::FindingsWindow(file, validation, failure, QLocale::system()).exec();
        };
    }
    return validator::run(*invocation, services);
}
