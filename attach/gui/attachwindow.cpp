/*
 * Lays out the attach tool's window and keeps its three lists in step with the two folders.
 * refresh reads the newest printed PDFs and the XML index, proposes pairs and refills every list,
 * so each list row matches the same index in m_pdfs, m_xmlFiles or m_proposals; every later lookup
 * relies on that. Choosing a proposal selects its PDF and XML rows, and each of those row changes
 * re-runs updateJoinButton. joinSelected reads whatever rows are selected, so a pair chosen by
 * hand overrides the proposal, and passes that pair to makeHybrid.
 */
#include "attachwindow.h"

#include <attach/hybrid.h>

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace attach
{

namespace
{

// How many of the printed folder's newest PDFs refresh offers.
const int RecentPdfCount = 30;

QString timeText(const QDateTime &time)
{
    // Shows minutes, not seconds, beside each file name.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// m_xmlIndex is built from m_folders.einvoices, which works only because m_folders is declared
// before m_xmlIndex in the class; swapping those members would hand the index an unconstructed
// folder.
AttachWindow::AttachWindow(WatchFolders folders, platform::Clock &clock, QWidget *parent)
    : QWidget(parent), pdfList(new QListWidget), xmlList(new QListWidget),
      proposalList(new QListWidget), joinButton(new QPushButton(tr("&Join"))),
      refreshButton(new QPushButton(tr("&Refresh"))), statusLabel(new QLabel),
      m_folders(std::move(folders)), m_clock(clock), m_xmlIndex(m_folders.einvoices)
{
    setWindowTitle(tr("Quillmark: attach the invoice XML to the printed PDF"));
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("Printed PDFs in %1").arg(m_folders.printed)), 0, 0);
    layout->addWidget(new QLabel(tr("Invoice XML files in %1").arg(m_folders.einvoices)), 0, 1);
    layout->addWidget(pdfList, 1, 0);
    layout->addWidget(xmlList, 1, 1);
    layout->addWidget(new QLabel(tr("Proposed pairs")), 2, 0, 1, 2);
    layout->addWidget(proposalList, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(statusLabel, 1);
    buttons->addWidget(refreshButton);
    buttons->addWidget(joinButton);
    layout->addLayout(buttons, 4, 0, 1, 2);
    resize(900, 560);

    connect(refreshButton, &QPushButton::clicked, this, &AttachWindow::refresh);
    connect(joinButton, &QPushButton::clicked, this, &AttachWindow::joinSelected);
    // Selecting a proposal moves both file lists, and their own row changes then re-run
    // updateJoinButton.
    connect(proposalList, &QListWidget::currentRowChanged, this, &AttachWindow::selectProposal);
    connect(pdfList, &QListWidget::currentRowChanged, this, &AttachWindow::updateJoinButton);
    connect(xmlList, &QListWidget::currentRowChanged, this, &AttachWindow::updateJoinButton);
    // Fills the lists once, so the window opens showing the folders' current files.
    refresh();
}

void AttachWindow::refresh()
{
    m_pdfs = recentPdfs(m_folders.printed, RecentPdfCount);
    // The index is brought up to date before its candidates are taken.
    m_xmlIndex.update();
    m_xmlFiles = m_xmlIndex.candidates();
    m_proposals = proposePairs(m_pdfs, m_xmlFiles);

    // Each list is rebuilt in the order of its vector, so a row number indexes the vector
    // directly.
    pdfList->clear();
    for (const PrintedPdf &pdf : m_pdfs)
        pdfList->addItem(tr("%1  (%2)").arg(QFileInfo(pdf.file).fileName(), timeText(pdf.written)));
    xmlList->clear();
    for (const XmlCandidate &xml : m_xmlFiles)
        xmlList->addItem(
            tr("%1  invoice %2  (%3)")
                .arg(QFileInfo(xml.file).fileName(), xml.invoiceNumber, timeText(xml.written)));
    proposalList->clear();
    for (const Proposal &p : m_proposals)
        proposalList->addItem(tr("%1 + %2 \u2192 %3.pdf")
                                  .arg(QFileInfo(p.pdf.file).fileName(),
                                       QFileInfo(p.xml.file).fileName(), p.xml.invoiceNumber));
    // Selecting the first proposal also selects its PDF and XML through selectProposal; with no
    // proposals the lists stay without a selection after clear() and the join button goes off.
    if (!m_proposals.isEmpty())
        proposalList->setCurrentRow(0);
    updateJoinButton();
}

void AttachWindow::selectProposal()
{
    const int row = proposalList->currentRow();
    // currentRow is -1 while the list is cleared or empty, hence the range check.
    if (row < 0 || row >= m_proposals.size())
        return;
    const Proposal &p = m_proposals.at(row);
    // Finds the rows by file path, because a proposal's index says nothing about where its files
    // sit in the two lists.
    for (int i = 0; i < m_pdfs.size(); ++i) {
        if (m_pdfs.at(i).file == p.pdf.file)
            pdfList->setCurrentRow(i);
    }
    for (int i = 0; i < m_xmlFiles.size(); ++i) {
        if (m_xmlFiles.at(i).file == p.xml.file)
            xmlList->setCurrentRow(i);
    }
}

void AttachWindow::updateJoinButton()
{
    // Only requires that a PDF and an XML are selected; whether they belong together is left to
    // makeHybrid.
    joinButton->setEnabled(pdfList->currentRow() >= 0 && xmlList->currentRow() >= 0);
}

void AttachWindow::joinSelected()
{
    const int pdfRow = pdfList->currentRow();
    const int xmlRow = xmlList->currentRow();
    // Returns quietly when either selection does not fit its vector, for example when nothing is
    // selected.
    if (pdfRow < 0 || pdfRow >= m_pdfs.size() || xmlRow < 0 || xmlRow >= m_xmlFiles.size())
        return;
    const QString pdf = m_pdfs.at(pdfRow).file;
    const XmlCandidate &xml = m_xmlFiles.at(xmlRow);
    // The XML's invoice number becomes the output file name, so it is checked before being joined
    // to the folder path.
    if (!isFileNameSafe(xml.invoiceNumber)) {
        statusLabel->setText(
            tr("The invoice number \"%1\" cannot name a file.").arg(xml.invoiceNumber));
        return;
    }
    // For invoice 2026-0006 this is "<einvoices>/2026-0006.pdf".
    const QString out = QDir(m_folders.einvoices).filePath(xml.invoiceNumber + ".pdf");
    try {
        makeHybrid(pdf, xml.file, out, m_clock.now());
        statusLabel->setText(tr("Written: %1").arg(out));
    } catch (const AttachError &e) {
        statusLabel->setText(tr("Not joined: %1").arg(e.message()));
    }
}

} // namespace attach
