/*
 * Renders one file's Validation three ways: a plain-text block of one line per finding plus a
 * verdict line, a compact JSON object, and a standalone HTML page whose fixed texts come from an
 * English or a German Words table chosen by the locale's language. Text output runs every field of
 * outside origin through printable, while the HTML page escapes the same fields with toHtmlEscaped
 * and JSON leaves escaping to the JSON writer. In all three the verdict is valid exactly when
 * Validation::fatalCount() is zero; warnings are counted by warningCount, and information findings
 * are listed but never counted. The functions share no state and can be called in any order.
 */
#include "report.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iterator>

namespace validator
{

namespace
{

// Counts only Severity::Warning findings: fatal ones are counted by Validation::fatalCount and
// information ones by nothing, so a validation without findings gives 0.
qsizetype warningCount(const Validation &validation)
{
    return std::count_if(
        validation.findings.begin(), validation.findings.end(),
        [](const Finding &finding) { return finding.severity == Severity::Warning; });
}

// Texts of the HTML report in English and German.
struct Words {
    // Used twice, for the page's <title> and for its <h1>.
    const char *title;
    const char *file;
    const char *verdict;
    // The verdict words: valid when there is no fatal finding, invalid otherwise; fatal and
    // warnings label the counts that follow them in the verdict paragraph.
    const char *valid;
    const char *invalid;
    const char *fatal;
    const char *warnings;
    const char *ruleSets;
    const char *severity;
    const char *rule;
    const char *message;
    const char *element;
    const char *cell;
    // The severity words shown in the table's first column; the row's class attribute keeps
    // severityName's English word instead, so the stylesheet's .fatal, .warning and .information
    // rules match in both languages.
    const char *fatalWord;
    const char *warningWord;
    const char *informationWord;
    const char *cellOnSheet; // %1 cells, %2 sheet
    // Shown in place of the table when the validation has no findings.
    const char *none;
};

// Filled by position in the member order of Words, so a member added there must be added at the
// same place here and in German, or every later text shifts by one.
const Words English{"E-invoice validation report",
                    "File",
                    "Result",
                    "valid: no fatal findings",
                    "invalid",
                    "fatal findings",
                    "warnings",
                    "Rules applied",
                    "Severity",
                    "Rule",
                    "Message",
                    "Element",
                    "Cell to fix",
                    "fatal",
                    "warning",
                    "information",
                    "%1 on sheet \"%2\"",
                    "No findings."};

// Holds characters beyond ASCII (umlauts, typographic quotes), which is why every text is read
// through tr as UTF-8; htmlReport tells the two tables apart by address to write the page's lang
// attribute.
const Words German{"Prüfbericht E-Rechnung",
                   "Datei",
                   "Ergebnis",
                   "gültig: keine schwerwiegenden Befunde",
                   "ungültig",
                   "schwerwiegende Befunde",
                   "Warnungen",
                   "Geprüfte Regeln",
                   "Schwere",
                   "Regel",
                   "Meldung",
                   "Element",
                   "Zu korrigierende Zelle",
                   "schwerwiegend",
                   "Warnung",
                   "Hinweis",
                   "%1 auf Blatt „%2“",
                   "Keine Befunde."};

// Only decodes a literal of the tables as UTF-8; there is no lookup of translations.
QString tr(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The switch returns for each of the three enumerators; the empty string after it is reached only
// by a value outside the enumeration.
QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Fatal:
        return QStringLiteral("fatal");
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Information:
        return QStringLiteral("information");
    }
    return QString();
}

// Builds the copy one UTF-16 unit at a time, so a character beyond the Basic Multilingual Plane
// passes through as its two surrogates unchanged. Doubling the backslash keeps the output
// unambiguous: a literal backslash followed by n becomes \\n, distinct from an escaped line break.
// Example: a tab, an ESC and a backslash come out as \t, \x1B and \\, while a plain letter stays
// as it is.
QString printable(const QString &text)
{
    static const struct {
        char16_t code;
        const char *escape;
    } Named[] = {{u'\\', "\\\\"}, {u'\n', "\\n"}, {u'\t', "\\t"}, {u'\r', "\\r"}};
    QString result;
    // Reserves the input's size only; each escape grows the result past it.
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const auto named = std::find_if(std::begin(Named), std::end(Named),
                                        [code](const auto &entry) { return entry.code == code; });
        // The named table is asked first: a line feed, 0x0A, lies in the C0 range too and would
        // otherwise come out as \x0A instead of \n.
        if (named != std::end(Named))
            result += QLatin1String(named->escape);
        else if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            result +=
                QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        else if (code == 0x2028 || code == 0x2029)
            result += QStringLiteral("\\u") + QString::number(code, 16);
        else
            result += c;
    }
    return result;
}

// Each finding adds its line in list order; the sheet and cells part is written only when cells is
// non-empty, so a sheet named without cells is dropped. The verdict line's plural follows the
// count: 1 gives "1 warning", 0 or 2 give "0 warnings" or "2 warnings".
QString textReport(const QString &file, const Validation &validation)
{
    QString text;
    for (const Finding &finding : validation.findings) {
        text += severityName(finding.severity) + u' ' + printable(finding.rule) + u' ' +
                printable(finding.path) + QStringLiteral(": ") + printable(finding.message);
        if (!finding.cells.isEmpty())
            text += QStringLiteral(" (") + printable(finding.sheet) + u'!' +
                    printable(finding.cells) + u')';
        text += u'\n';
    }
    const qsizetype fatal = validation.fatalCount();
    const qsizetype warnings = warningCount(validation);
    // The two-string arg fills %1 and %2 in one pass; each later arg fills the lowest placeholder
    // still left, so the calls must stay in the order %3, %4, %5.
    text +=
        QStringLiteral("%1: %2, %3 fatal, %4 %5\n")
            .arg(printable(file), fatal == 0 ? QStringLiteral("valid") : QStringLiteral("invalid"))
            .arg(fatal)
            .arg(warnings)
            .arg(warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"));
    return text;
}

// Fields go in unescaped: QJsonDocument escapes line breaks and other control characters inside
// strings, so the compact output holds no raw line break. Unlike the text report it carries no
// warning count; valid is its only verdict.
QByteArray jsonReport(const QString &file, const Validation &validation)
{
    QJsonArray findings;
    for (const Finding &finding : validation.findings) {
        QJsonObject entry{{QStringLiteral("rule"), finding.rule},
                          {QStringLiteral("severity"), severityName(finding.severity)},
                          {QStringLiteral("path"), finding.path},
                          {QStringLiteral("message"), finding.message}};
        // The same condition as the text report: sheet and cell appear together, only when cells
        // is non-empty, and the key cell holds the whole cells text.
        if (!finding.cells.isEmpty()) {
            entry.insert(QStringLiteral("sheet"), finding.sheet);
            entry.insert(QStringLiteral("cell"), finding.cells);
        }
        findings.append(entry);
    }
    // QJsonObject keeps its keys sorted, so the written order is alphabetical (file, findings,
    // valid, xrechnung), not the order listed here.
    const QJsonObject report{{QStringLiteral("file"), file},
                             {QStringLiteral("valid"), validation.fatalCount() == 0},
                             {QStringLiteral("xrechnung"), validation.xrechnung},
                             {QStringLiteral("findings"), findings}};
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

QString htmlReport(const QString &file, const Validation &validation, const QLocale &locale)
{
    // Any language other than German, the C locale's included, gets the English table.
    const Words &w = locale.language() == QLocale::German ? German : English;
    const qsizetype fatal = validation.fatalCount();
    QString html;
    // The lang attribute follows the table actually chosen, compared by address.
    html +=
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n")
            .arg(&w == &German ? QStringLiteral("de") : QStringLiteral("en"));
    html += QStringLiteral("<title>%1</title>\n").arg(tr(w.title).toHtmlEscaped());
    html += QStringLiteral(
        "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
        "td,th{border:1px solid #999;padding:4px 8px;text-align:left;vertical-align:top}"
        ".fatal{color:#a00}.warning{color:#850}.information{color:#555}.valid{color:#070}"
        "code{font-size:90%}</style>\n"
        "</head>\n<body>\n");
    html += QStringLiteral("<h1>%1</h1>\n").arg(tr(w.title).toHtmlEscaped());
    // The file is shown as an absolute path, resolved against the current directory when given
    // relatively, and escaped like every value of outside origin on this page.
    html +=
        QStringLiteral("<p>%1: <code>%2</code></p>\n")
            .arg(tr(w.file).toHtmlEscaped(), QFileInfo(file).absoluteFilePath().toHtmlEscaped());
    // Only fatal findings decide the verdict paragraph and its class: with none it is styled valid
    // and shows the warning count alone; information findings are never counted.
    if (fatal == 0)
        html += QStringLiteral("<p class=\"valid\">%1: %2 (%3 %4)</p>\n")
                    .arg(tr(w.verdict), tr(w.valid))
                    .arg(warningCount(validation))
                    .arg(tr(w.warnings));
    else
        html += QStringLiteral("<p class=\"fatal\">%1: %2 (%3 %4, %5 %6)</p>\n")
                    .arg(tr(w.verdict), tr(w.invalid))
                    .arg(fatal)
                    .arg(tr(w.fatal))
                    .arg(warningCount(validation))
                    .arg(tr(w.warnings));
    // EN 16931 (CII) is always named; the XRechnung set is added only when the validation was run
    // with it.
    html += QStringLiteral("<p>%1: EN 16931 (CII)%2</p>\n")
                .arg(tr(w.ruleSets),
                     validation.xrechnung ? QStringLiteral(", XRechnung 3.0") : QString());
    if (validation.findings.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(tr(w.none));
    } else {
        html += QStringLiteral("<table>\n<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th>"
                               "<th>%5</th></tr>\n")
                    .arg(tr(w.severity), tr(w.rule), tr(w.message), tr(w.element), tr(w.cell));
        for (const Finding &finding : validation.findings) {
            // Every severity other than Fatal and Warning falls through to the information word.
            const char *word = finding.severity == Severity::Fatal     ? w.fatalWord
                               : finding.severity == Severity::Warning ? w.warningWord
                                                                       : w.informationWord;
            // The cells and sheet are put into the localized template first and the whole result
            // escaped, so markup in either comes out as text; empty cells leave the column empty.
            const QString cell =
                finding.cells.isEmpty()
                    ? QString()
                    : tr(w.cellOnSheet).arg(finding.cells, finding.sheet).toHtmlEscaped();
            // All six values are filled by one multi-argument arg in a single pass, so a message
            // that itself contains %3 is not substituted again; rule, message and path are escaped
            // here, the fixed word and class need not be, and the cell was escaped above.
            html += QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td>"
                                   "<td><code>%5</code></td><td>%6</td></tr>\n")
                        .arg(severityName(finding.severity), tr(word), finding.rule.toHtmlEscaped(),
                             finding.message.toHtmlEscaped(), finding.path.toHtmlEscaped(), cell);
        }
        html += QStringLiteral("</table>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

// Appends to the whole name, extension and directory kept: "in/a.xml" gives
// "in/a.xml.report.html".
QString reportFileName(const QString &file)
{
    return file + QStringLiteral(".report.html");
}

} // namespace validator
