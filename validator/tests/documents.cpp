#include "documents.h"

namespace validatortest
{

QByteArray exampleDocument(const char *name)
{
    return readBytes(QStringLiteral(EINVOICE_DATA_DIR "/calc/") + QLatin1String(name));
}

QStringList fatalRules(const validator::Validation &validation)
{
    QStringList rules;
    for (const validator::Finding &finding : validation.findings) {
        if (finding.severity == validator::Severity::Fatal)
            rules.append(finding.rule);
    }
    rules.sort();
    rules.removeDuplicates();
    return rules;
}

std::string describe(const validator::Validation &validation)
{
    std::string text;
    for (const validator::Finding &finding : validation.findings) {
        text += (finding.severity == validator::Severity::Fatal ? "fatal " : "warning ") +
                finding.rule.toStdString() + " " + finding.path.toStdString() + " " +
                finding.message.toStdString();
        if (!finding.cells.isEmpty())
            text += " [" + finding.sheet.toStdString() + "!" + finding.cells.toStdString() + "]";
        text += "\n";
    }
    return text;
}

} // namespace validatortest
