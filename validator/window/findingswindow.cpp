/*
 * Builds a dialog from a FindingsView: a plain-text headline naming the file, then either a
 * read-only table of the fatal findings or, for a file not validated, only the reason. The
 * language is picked once from the locale, German or English, and every text below follows it. All
 * widgets are parented to the dialog, so they go with it. A Close button rejects the dialog, which
 * ends the exec call in main.
 */
#include "findingswindow.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace validator
{

FindingsWindow::FindingsWindow(const FindingsView &view, const QLocale &locale)
{
    // Only the language counts, so German in Austria or Switzerland also gets the German texts.
    const bool german = locale.language() == QLocale::German;
    setWindowTitle(german ? QStringLiteral("E-Rechnung ungültig")
                          : QStringLiteral("E-invoice invalid"));
    auto *layout = new QVBoxLayout(this);
    auto *headline = new QLabel(this);
    headline->setWordWrap(true);
    headline->setTextFormat(Qt::PlainText); // a file name is no markup
    layout->addWidget(headline);
    if (!view.validated) {
        const QString text =
            german ? (view.unreadable ? QStringLiteral("%1 kann nicht gelesen werden: %2")
                                      : QStringLiteral("%1 kann nicht geprüft werden: %2"))
                   : (view.unreadable ? QStringLiteral("%1 cannot be read: %2")
                                      : QStringLiteral("%1 cannot be checked: %2"));
        // fileName drops the directories: "/x/<i>Rg 1.xml" shows as "<i>Rg 1.xml".
        headline->setText(text.arg(QFileInfo(view.file).fileName(), view.reason));
    } else {
        // fatalCount is the full count, which can exceed the rows shown below it.
        headline->setText(
            (german ? QStringLiteral("%1 hat %2 schwerwiegende Befunde. Der Bericht steht in %3.")
                    : QStringLiteral("%1 has %2 fatal findings. The report is in %3."))
                .arg(QFileInfo(view.file).fileName())
                .arg(view.fatalCount)
                .arg(view.report));
        // Starts with no rows; the path gets no column and becomes the message's tooltip instead.
        auto *table = new QTableWidget(0, 3, this);
        table->setHorizontalHeaderLabels(
            german ? QStringList{QStringLiteral("Regel"), QStringLiteral("Meldung"),
                                 QStringLiteral("Zelle")}
                   : QStringList{QStringLiteral("Rule"), QStringLiteral("Message"),
                                 QStringLiteral("Cell")});
        for (const FindingsView::Row &finding : view.rows) {
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, new QTableWidgetItem(finding.rule));
            auto *text = new QTableWidgetItem(finding.message);
            text->setToolTip(finding.path);
            table->setItem(row, 1, text);
            table->setItem(row, 2, new QTableWidgetItem(finding.cell));
        }
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setWordWrap(true);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        // Runs after word wrap is on, so long messages take several lines.
        table->resizeRowsToContents();
        layout->addWidget(table);
        resize(900, 420);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace validator
