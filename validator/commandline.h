#pragma once

// The validator's command lines:
//   quillmark-validate [--xrechnung] [--format text|json] FILE...
//     prints each file's findings and its verdict line on standard output;
//   quillmark-validate --rules
//     prints the identifier of every rule it checks, one a line;
//   quillmark-validate -mode MODE -infile FILE
//     the maker's form, as the XRechnung flow calls it: validates with the
//     XRechnung rules (an XML file; a hybrid PDF only when its document names
//     XRechnung), writes the HTML report beside the file and, for a MODE
//     other than "hidden", shows the fatal findings in a window.
// Both end with 0 when no file has a fatal finding, 1 when one has, 2 when
// a file cannot be read or the command line is wrong.

#include "finding.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace validator
{

// Exit codes.
constexpr int ExitValid = 0;
constexpr int ExitInvalid = 1;
constexpr int ExitUnreadable = 2;

struct Invocation {
    enum class Form { Files, Maker, Rules };
    Form form = Form::Files;
    bool xrechnung = false;
    bool json = false;
    QStringList files;
    // The maker's form: the mode, "hidden" for a run without a window.
    QString mode;
};

// Reads the arguments after the program name. Values of -mode and -infile
// may stand in double quotation marks, which are dropped. Throws nothing;
// an unknown option, a missing value or no file gives nullopt with the
// reason in error.
std::optional<Invocation> parseArguments(const QStringList &arguments, QString *error);

// What the run hands to the outside world.
struct RunServices {
    QTextStream &out;
    QTextStream &err;
    QLocale locale;
    // Shows the fatal findings of the file in a window and returns when it
    // is closed; called for a visible run of the maker's form only. For a
    // file that cannot be read the validation is nullptr and the reason
    // stands in message.
    std::function<void(const QString &file, const Validation *validation, const QString &message)>
        showFatal;
};

// Runs the invocation and returns its exit code. The maker's report is
// written through a temporary file renamed over the old one; when it cannot
// be written, the reason goes to err and the exit code stays the
// validation's.
int run(const Invocation &invocation, const RunServices &services);

} // namespace validator
