#pragma once

// The validator's command lines:
//   quillmark-validate [--xrechnung] [--format text|json] FILE...
//     prints each file's findings and its verdict line on standard output;
//   quillmark-validate --rules
//     prints every rule of the official rule sets, then those of our own
//     (rules.h), one a line: the id, a tab and "checked", and for one of
//     our own a tab and "our own";
//   quillmark-validate -mode MODE -infile FILE
//     the maker's form, as the XRechnung flow calls it: validates with the
//     XRechnung rules (an XML file; a hybrid PDF only when its document names
//     XRechnung), writes the HTML report beside the file and, for a MODE
//     other than "hidden", shows the fatal findings in a window.
// Both end with 0 when no file has a fatal finding, 1 when one has, 2 when
// a file cannot be read or checked, the maker's report cannot be written or
// the command line is wrong. A file is read only when it is a regular file
// within the size bounds (validation.h); what cannot be read or checked is
// said on err with the reason and never called valid.

#include "finding.h"
#include "validation.h"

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
constexpr int ExitFailed = 2;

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
    // file that was not validated the validation is nullptr and failure
    // says why; otherwise failure is nullptr.
    std::function<void(const QString &file, const Validation *validation,
                       const NotValidated *failure)>
        showFatal;
    // Checks a PDF (ValidationOptions::checkHybrid).
    HybridCheck checkHybrid = {};
};

// Runs the invocation and returns its exit code. Text of outside origin
// (file names, findings, reasons) is written printable (report.h), so no
// name can forge a line. The maker's report is written through a temporary
// file renamed over the old one; when it cannot be written, the verdict
// still goes to out, the report's name and the reason go to err, and the
// exit code is ExitFailed.
int run(const Invocation &invocation, const RunServices &services);

} // namespace validator
