#pragma once

// The attach tool's window: the printer's recent PDFs, the invoice XML
// files of the einvoices folder and the pairs proposed, to join one by hand.

#include <attach/proposals.h>
#include <attach/watcher.h>
#include <platform/clock.h>

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace attach
{

class AttachWindow : public QWidget
{
public:
    AttachWindow(WatchFolders folders, platform::Clock &clock, QWidget *parent = nullptr);

    // Reads both folders again and proposes the pairs anew.
    void refresh();
    // Joins the selected PDF and XML into "<einvoices>/<invoice number>.pdf"
    // and says on the status line what came of it.
    void joinSelected();

    QListWidget *pdfList;
    QListWidget *xmlList;
    QListWidget *proposalList;
    QPushButton *joinButton;
    QPushButton *refreshButton;
    QLabel *statusLabel;

private:
    void selectProposal();
    void updateJoinButton();

    WatchFolders m_folders;
    platform::Clock &m_clock;
    XmlIndex m_xmlIndex;
    QList<PrintedPdf> m_pdfs;
    QList<XmlCandidate> m_xmlFiles;
    QList<Proposal> m_proposals;
};

} // namespace attach
