#pragma once

// The LibreOffice Calc backend of the spreadsheet seam: drives Calc live, in
// an office process this tool starts itself, behind excel::Automation.

#include <excel/automation.h>

#include <QString>

#include <atomic>
#include <memory>

namespace excel::calc
{

// The operations made and the time spent waiting for their answers.
struct CallStatistics {
    std::atomic<qint64> calls{0};
    std::atomic<qint64> nanoseconds{0};
};

// The office program in the program folder of the LibreOffice whose UNO
// runtime this backend boots.
QString defaultOfficeProgram();

struct CalcOptions {
    // The office program that is started directly (never through a shell).
    QString officeProgram = defaultOfficeProgram();
    // The folder under which this tool's office profiles live. Each running
    // instance uses its own numbered sub-folder (1, 2, ...: the lowest one no
    // live instance of this tool uses), which persists between runs. Empty:
    // a "libreoffice-profiles" folder in the application's local data folder.
    QString profileRoot;
    // Tests: true. The user: false, a Calc window that setVisible can show.
    bool headless = false;
    // Upper bound for starting the office until it answers.
    int startTimeoutMs = 60000;
    // Upper bound for every operation; the operation fails when the office
    // has not answered by then. An office that never showed the user a window
    // is stopped then; one that did is left running with the user's work.
    int callTimeoutMs = 60000;
    // How long asking an office for its windows may keep the caller waiting;
    // an office that has not answered by then counts as still showing the
    // windows it has.
    int answerWaitMs = 300;
    // When set, every operation is counted here (benchmarks).
    std::shared_ptr<CallStatistics> statistics;
};

// The automation over LibreOffice Calc. Creating it starts nothing; every
// createApplication() starts its own office process with its own connection
// pipe and profile, so quitting it never touches other LibreOffice windows.
// Ignores SIGPIPE in this process if it was left at its default, so that a
// connection to an office that died fails with an error instead of ending
// the tool.
std::unique_ptr<excel::Automation> createCalcAutomation(CalcOptions options);

} // namespace excel::calc
