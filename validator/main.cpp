// quillmark-validate: validates e-invoices (see commandline.h). Only the
// maker's visible run shows a window, and only where there is a display to
// show it on: the findings window, a program of its own (showfindings.h).

#include "commandline.h"
#include "report.h"
#include "showfindings.h"

#include <boundedfile.h>
#include <inputfiles.h>

#include <QCoreApplication>
#include <QTextStream>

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
            << base::sizeText(facturx::MaxPdfBytes) << ".\n";
        return validator::ExitFailed;
    }
    const QCoreApplication app(argc, argv);
    const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");

    validator::RunServices services{out, err, QLocale::system(), {}};
    if (display) {
        services.showFatal = [&err](const QString &file, const validator::Validation *validation,
                                    const validator::NotValidated *failure) {
            QString reason;
            if (!validator::showFindings(
                    QCoreApplication::applicationDirPath() + u'/' + validator::FindingsProgramName,
                    validator::findingsView(file, validation, failure), &reason))
                err << "quillmark-validate: the findings window cannot be shown: "
                    << validator::printable(reason) << Qt::endl;
        };
    }
    return validator::run(*invocation, services);
}
