/*
 * Turns the command line into an Invocation and runs it. The file form validates each file and
 * prints a text or JSON report for each, plus a tally. The rules form lists the known rules. The
 * maker's form validates one file with the XRechnung rules, writes an HTML report beside it and
 * may show a window. Exit codes only rise: once a file could not be validated the run ends with
 * ExitFailed, and a later invalid file does not lower that.
 */
#include "commandline.h"

#include "report.h"
#include "rules.h"

#include <base/replacefile.h>

namespace validator
{

namespace
{

// Drops one pair of enclosing double quotes. A lone "" becomes empty, and a single " stays as it
// is because the size must be at least 2.
QString unquoted(QString value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Turns the FileError of base::replaceFile into false with its reason, so the caller can still
// print the verdict.
bool writeReport(const QString &path, const QString &html, QString *error)
{
    try {
        base::replaceFile(path, html.toUtf8());
        return true;
    } catch (const base::FileError &e) {
        *error = e.reason();
        return false;
    }
}

// The line on err for a file that was not validated.
QString notValidatedLine(const QString &file, const NotValidated &failure)
{
    return printable(file) + QStringLiteral(": ") + printable(failure.text());
}

// xrechnungForPdf is false, so a hybrid PDF gets the XRechnung rules only when its document names
// XRechnung. The report is written before any window is shown. A failed write still lets the text
// verdict reach out, but it makes even a valid file end with ExitFailed.
int runMaker(const Invocation &invocation, const RunServices &services)
{
    const QString file = invocation.files.value(0);
    const bool visible = invocation.mode != u"hidden";
    NotValidated failure;
    const std::optional<Validation> validation = validateFile(
        file, {.xrechnung = true, .xrechnungForPdf = false, .checkHybrid = services.checkHybrid},
        &failure);
    if (!validation) {
        services.err << notValidatedLine(file, failure) << Qt::endl;
        if (visible && services.showFatal)
            services.showFatal(file, nullptr, &failure);
        return ExitFailed;
    }
    QString writeError;
    const bool written = writeReport(reportFileName(file),
                                     htmlReport(file, *validation, services.locale), &writeError);
    if (!written)
        services.err << printable(reportFileName(file))
                     << ": cannot be written: " << printable(writeError) << Qt::endl;
    services.out << textReport(file, *validation);
    services.out.flush();
    const bool valid = validation->fatalCount() == 0;
    if (!valid && visible && services.showFatal)
        services.showFatal(file, &*validation, nullptr);
    if (!written)
        return ExitFailed;
    return valid ? ExitValid : ExitInvalid;
}

QString ruleLine(const KnownRule &rule)
{
    QString line = rule.id + QStringLiteral("\tchecked");
    if (rule.set == RuleSet::Own)
        line += QStringLiteral("\tour own");
    return line;
}

} // namespace

// Collects all options in one pass, then decides the form. --rules must stand alone. Any -mode or
// -infile makes the maker's form, which takes no file option and needs exactly one -infile and a
// non-empty mode. Otherwise at least one file is needed. A lone "-" counts as a file name, and
// with repeated --format the last one wins.
std::optional<Invocation> parseArguments(const QStringList &arguments, QString *error)
{
    Invocation invocation;
    bool makerOption = false;
    bool fileOption = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Takes the next argument as the option's value and moves i past it, so a value starting
        // with "-" is still a value. At the end of the list it fails with the reason.
        const auto value = [&](QString *target) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            *target = unquoted(arguments.at(++i));
            return true;
        };
        if (argument == u"-mode") {
            makerOption = true;
            if (!value(&invocation.mode))
                return std::nullopt;
        } else if (argument == u"-infile") {
            makerOption = true;
            QString file;
            if (!value(&file))
                return std::nullopt;
            invocation.files.append(file);
        } else if (argument == u"--rules") {
            invocation.form = Invocation::Form::Rules;
        } else if (argument == u"--xrechnung") {
            fileOption = true;
            invocation.xrechnung = true;
        } else if (argument == u"--format") {
            fileOption = true;
            QString format;
            if (!value(&format))
                return std::nullopt;
            if (format != u"text" && format != u"json") {
                *error = QStringLiteral("unknown format %1 (text or json)").arg(format);
                return std::nullopt;
            }
            invocation.json = format == u"json";
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        } else {
            fileOption = true;
            invocation.files.append(argument);
        }
    }
    if (invocation.form == Invocation::Form::Rules) {
        // For example, "--rules --xrechnung" has two arguments and is refused, though the loop
        // accepted both.
        if (arguments.size() != 1) {
            *error = QStringLiteral("--rules takes nothing else");
            return std::nullopt;
        }
        return invocation;
    }
    if (makerOption) {
        if (fileOption || invocation.files.size() != 1 || invocation.mode.isEmpty()) {
            *error = QStringLiteral("the maker's form is -mode MODE -infile FILE");
            return std::nullopt;
        }
        invocation.form = Invocation::Form::Maker;
        return invocation;
    }
    if (invocation.files.isEmpty()) {
        *error = QStringLiteral("no file given");
        return std::nullopt;
    }
    return invocation;
}

int run(const Invocation &invocation, const RunServices &services)
{
    if (invocation.form == Invocation::Form::Maker)
        return runMaker(invocation, services);
    if (invocation.form == Invocation::Form::Rules) {
        for (const KnownRule &rule : knownRules())
            services.out << ruleLine(rule) << '\n';
        services.out.flush();
        return ExitValid;
    }
    int exitCode = ExitValid;
    qsizetype valid = 0;
    qsizetype invalid = 0;
    qsizetype unreadable = 0;
    // Each file is validated on its own, so an unreadable file does not stop the rest.
    for (const QString &file : invocation.files) {
        NotValidated failure;
        const std::optional<Validation> validation =
            validateFile(file,
                         {.xrechnung = invocation.xrechnung,
                          .xrechnungForPdf = invocation.xrechnung,
                          .checkHybrid = services.checkHybrid},
                         &failure);
        if (!validation) {
            services.err << notValidatedLine(file, failure) << Qt::endl;
            ++unreadable;
            exitCode = ExitFailed;
            continue;
        }
        if (invocation.json)
            services.out << jsonReport(file, *validation) << '\n';
        else
            services.out << textReport(file, *validation);
        if (validation->fatalCount() == 0) {
            ++valid;
        } else {
            ++invalid;
            // Only a still-valid exit code is raised to ExitInvalid. So an unreadable a.xml
            // followed by an invalid b.xml ends with 2.
            if (exitCode == ExitValid)
                exitCode = ExitInvalid;
        }
    }
    // The tally is printed only for text output of two or more files, which keeps JSON output to
    // one object per line. Its three counts always add up to the number of files.
    if (!invocation.json && invocation.files.size() > 1)
        services.out << QStringLiteral("%1 files: %2 valid, %3 invalid, %4 unreadable\n")
                            .arg(invocation.files.size())
                            .arg(valid)
                            .arg(invalid)
                            .arg(unreadable);
    services.out.flush();
    return exitCode;
}

} // namespace validator
