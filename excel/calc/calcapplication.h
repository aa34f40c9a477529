#pragma once

// The application object over an office. Private to the Calc backend.

#include "objectstate.h"
#include <excel/automation.h>

#include <memory>

namespace excel::calc
{

class CalcApplication : public Application
{
public:
    explicit CalcApplication(std::shared_ptr<OfficeInstance> office);
    // Ends an office that nobody can see; a visible one stays for the user.
    ~CalcApplication() override;

    void setVisible(bool visible) override;
    std::shared_ptr<Workbook> workbooksOpen(const QString &path) override;
    QString activePrinter() override;
    void setActivePrinter(const QString &printer) override;
    void printOutSelectedSheets() override;
    void setCutCopyMode(bool on) override;
    void quit() override;

    // For tests in this folder: the office behind the application.
    std::shared_ptr<OfficeInstance> office() const { return m_state->office; }

private:
    // Inside a call: loads the workbook at state's path into the office
    // (hidden unless the office is visible) and fills in state. Throws
    // excel::Error naming the workbook as shown when it is no workbook, is
    // in use, or cannot be opened.
    void load(DocumentState &state, bool visible, const QString &shown);

    std::shared_ptr<ApplicationState> m_state;
    bool m_quit = false;
};

} // namespace excel::calc
