// quillmark-validate: validates e-invoices (see commandline.h). Two
// programs beside it do what would load more than an XML file needs: the
// hybrid check of a PDF (hybridprocess.h) and, only in the maker's visible
// run and where there is a display to show it on, the findings window
// (showfindings.h).

#include "commandline.h"
#include "hybridprocess.h"
#include "report.h"
#include "showfindings.h"

#include <base/boundedfile.h>
#include <cii/inputbounds.h>

#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace
{

// The application object, made only when a program is to be started beside
// this one: QProcess needs it, and making it costs a start that checks an
// XML file only (the C locale it loads is of no use here).
class Application
{
public:
    Application(int &argc, char **argv) : m_argc(argc), m_argv(argv) {}

    // A program installed beside this one.
    QString besideThisProgram(const QString &name)
    {
        if (!m_app)
            m_app.emplace(m_argc, m_argv);
        return QCoreApplication::applicationDirPath() + u'/' + name;
    }

private:
    int &m_argc;
    char **m_argv;
    std::optional<QCoreApplication> m_app;
};

} // namespace

int main(int argc, char *argv[])
{
    // A run matches each regular expression a few times only: compiling it
    // to machine code first costs more than it saves.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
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
            << base::sizeText(cii::MaxPdfBytes) << ".\n";
        return validator::ExitFailed;
    }
    Application app(argc, argv);
    const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");

    validator::RunServices services{
        out, err, QLocale::system(), {}, [&app](const QByteArray &pdf, const QString &file) {
            return validator::hybridCheckProgram(
                app.besideThisProgram(validator::HybridCheckProgramName))(pdf, file);
        }};
    if (display) {
        services.showFatal = [&err, &app](const QString &file,
                                          const validator::Validation *validation,
                                          const validator::NotValidated *failure) {
            QString reason;
            if (!validator::showFindings(app.besideThisProgram(validator::FindingsProgramName),
                                         validator::findingsView(file, validation, failure),
                                         &reason))
                err << "quillmark-validate: the findings window cannot be shown: "
                    << validator::printable(reason) << Qt::endl;
        };
    }
    return validator::run(*invocation, services);
}
