#pragma once

// The two output flows over in-memory doubles, and what each flow is to the
// typed suite (flowsuite_test.cpp) and to its own tests beside it.

#include <output/xrechnungflow.h>
#include <output/zugferdflow.h>

#include <session/invoicesession.h>
#include <tests/support/smallinvoice.h>
#include <tests/support/standinvalidator.h>
#include <tests/support/testfiles.h>
#include <tests/support/toolfixture.h>

#include <QDir>

#include <optional>

// An install folder with its e-invoice folder registered; a session that a
// test binds to a small invoice of the in-memory spreadsheet; the status
// lines and printed files the flows report.
class FlowFixture : public testsupport::ToolFixture
{
public:
    void SetUp() override
    {
        ToolFixture::SetUp();
        installDir = install();
    }

    // Binds the session to a new small invoice in a new application, as
    // opening it leaves the session, and starts every record afresh. The
    // application's printer is FormerPrinter.
    void openInvoice(const QString &invoiceNumber,
                     const QString &leitwegId = QStringLiteral("04011000-1234512345-06"))
    {
        const QString path = QStringLiteral("/Rechnung-%1.xlsx").arg(++m_workbooks);
        workbook = testsupport::addSmallInvoice(automation, path, invoiceNumber, leitwegId);
        application = automation.addApplication();
        application->setPrinterName(FormerPrinter);
        session.FExcelApp = application;
        session.FWorkbook = application->workbooksOpen(path);
        session.FWorksheet = session.FWorkbook->worksheets(QStringLiteral("Invoice"));
        session.FPositionsSheet =
            session.FWorkbook->worksheets(QStringLiteral("MoreInvoicePositions"));
        automation.clearCalls();
        dialogs.shown.clear();
        desktop = testsupport::RecordingDesktop();
        statusLines.clear();
        printedFiles.clear();
    }

    output::OutputServices services()
    {
        return {files, dialogs, desktop, [this](const QString &text) { statusLines.append(text); },
                [this](const QString &xmlFile) {
                    printedFiles.append({xmlFile, int(dialogs.shown.size())});
                }};
    }

    QString eInvoiceFile(const QString &name) const
    {
        return installDir + QStringLiteral("/einvoices/") + name;
    }

    // What the e-invoice folder holds, hidden files such as ".xml" included.
    QStringList eInvoices() const
    {
        return QDir(installDir + QStringLiteral("/einvoices"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static inline const QString FormerPrinter = QStringLiteral("Office Printer on OFFICE");

    QString installDir;
    session::InvoiceSession session{automation, clock, random};
    std::shared_ptr<testsupport::FakeWorkbook> workbook;
    std::shared_ptr<testsupport::FakeApplication> application;
    QStringList statusLines;
    // Each file the ZUGFeRD flow reported printed, with the number of
    // messages shown by then.
    struct Printed {
        QString xmlFile;
        int messagesBefore;
        bool operator==(const Printed &) const = default;
    };
    QList<Printed> printedFiles;

private:
    int m_workbooks = 0;
};

// A message the flow shows with an OK button.
struct Notice {
    platform::MessageKind kind;
    QString text;
};

// "Print ZUGFeRD": "<number>.xml", then both sheets printed to the PDF
// printer and the hybrid awaited.
struct ZugferdFlow {
    static constexpr const char *Name = "Zugferd";
    static void run(FlowFixture &f) { output::ZUGFeRD_Drucken(f.session, f.services()); }
    // Registers the attach tool, which the flow looks for first.
    static void install(FlowFixture &f)
    {
        const QString folder = f.dir.filePath(QStringLiteral("stitchwell"));
        testsupport::writeBytes(folder + u'/' + platform::AttachToolValue, "#!/bin/sh\n");
        f.setMachineString(platform::AttachToolKey, platform::AttachToolValue, folder);
    }
    static inline const QString FilePrefix;
    static inline const QString ErrorPrefix = QStringLiteral("Error in ZUGFeRD_Drucken: ");
    static inline const QString NoInstallPath =
        QStringLiteral("Quillmark path not found. Please reinstall the software!");
    static QString completed(const QString &file)
    {
        return QStringLiteral("ZUGFeRD printing completed (file: ") + file + u')';
    }
    // The cells read before the file is chosen.
    static inline const QStringList CellsReadFirst = {QStringLiteral("Range.value(Invoice!E21)")};
    // Without a workbook the empty invoice number names ".xml", and writing
    // the document finds the workbook gone.
    static inline const Notice NoWorkbook = {
        platform::MessageKind::Error,
        ErrorPrefix + QStringLiteral("The invoice workbook is no longer open.")};
    // An empty invoice number names ".xml".
    static inline const std::optional<Notice> EmptyNumberRefusal;
    // What the flow did with a file: print jobs and files reported printed.
    static QStringList handedOn(const FlowFixture &f)
    {
        QStringList done;
        if (f.application) {
            for (const testsupport::PrintJob &job : f.application->printJobs())
                done.append(QStringLiteral("printed ") + job.sheets.join(u','));
        }
        for (const FlowFixture::Printed &printed : f.printedFiles)
            done.append(QStringLiteral("reported printed ") + printed.xmlFile);
        return done;
    }
    static QStringList handOff(const QString &file)
    {
        return {QStringLiteral("printed Invoice,MoreInvoicePositions"),
                QStringLiteral("reported printed ") + file};
    }
};

// "Print XRechnung": "factur-x_Rg-<number>.xml", then handed to the
// validator and opened.
struct XRechnungFlow {
    static constexpr const char *Name = "XRechnung";
    static void run(FlowFixture &f) { output::XRechnung_Erzeugen(f.session, f.services()); }
    // Registers a stand-in validator.
    static void install(FlowFixture &f)
    {
        testsupport::installStandInValidator(f.files, f.dir.filePath(QStringLiteral("validator")));
    }
    static inline const QString FilePrefix = QStringLiteral("factur-x_Rg-");
    static inline const QString ErrorPrefix = QStringLiteral("Error in XRechnung_Erzeugen: ");
    static inline const QString NoInstallPath = QStringLiteral("QUILLMARK path not found!");
    static QString completed(const QString &file)
    {
        return QStringLiteral("XRechnung successfully created: ") + file;
    }
    static inline const QStringList CellsReadFirst = {QStringLiteral("Range.value(Invoice!E24)"),
                                                      QStringLiteral("Range.value(Invoice!E21)")};
    static inline const Notice EmptyNumber = {
        platform::MessageKind::Warning,
        QStringLiteral("No invoice number found in E21. Abort now!")};
    // Without a workbook the invoice number reads empty.
    static inline const Notice NoWorkbook = EmptyNumber;
    static inline const std::optional<Notice> EmptyNumberRefusal = EmptyNumber;
    // What the flow did with a file: validators started and files opened.
    static QStringList handedOn(const FlowFixture &f)
    {
        QStringList done;
        for (const testsupport::StartedProgram &started : f.desktop.started)
            done.append(QStringLiteral("validated ") + started.arguments.value(3));
        for (const QString &opened : f.desktop.openedFiles)
            done.append(QStringLiteral("opened ") + opened);
        return done;
    }
    static QStringList handOff(const QString &file)
    {
        return {QStringLiteral("validated ") + file, QStringLiteral("opened ") + file};
    }
};

// A fixture with what the flow needs installed.
template <typename Flow> class InstalledFlow : public FlowFixture
{
public:
    void SetUp() override
    {
        FlowFixture::SetUp();
        Flow::install(*this);
    }

    void run() { Flow::run(*this); }
};
