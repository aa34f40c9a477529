/*
 * Creates the Calc automation. CalcAutomation keeps every office it started, and each
 * createApplication prunes the offices that ended and starts a new one. topLevelWindows asks each
 * running office for its windows under one shared deadline; an office that misses the deadline
 * marks the list incomplete. On destruction, offices that show the user a window are detached.
 * createCalcAutomation ignores SIGPIPE before it builds the object.
 */
#include "calcautomation.h"

#include "calcapplication.h"
#include "office.h"

#include <csignal>

namespace excel::calc
{

namespace
{

class CalcAutomation : public Automation
{
public:
    explicit CalcAutomation(CalcOptions options) : m_options(std::move(options)) {}

    // Offices with a window the user can see stay open for the user; the
    // others end.
    ~CalcAutomation() override
    {
        for (const std::shared_ptr<OfficeInstance> &office : m_offices) {
            if (office->visible() && office->showsWindow())
                office->detach();
        }
    }

    std::shared_ptr<Application> createApplication() override
    {
        // Ended offices are dropped first, so the list does not grow with dead processes.
        std::erase_if(m_offices, [](const std::shared_ptr<OfficeInstance> &office) {
            return !office->isRunning();
        });
        std::shared_ptr<OfficeInstance> office = OfficeInstance::start(m_options);
        m_offices.push_back(office);
        return std::make_shared<CalcApplication>(office);
    }

    TopLevelWindows topLevelWindows() override
    {
        // A single deadline covers all offices, so the caller waits at most answerWaitMs in total,
        // not per office.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.answerWaitMs);
        TopLevelWindows all;
        for (const std::shared_ptr<OfficeInstance> &office : m_offices) {
            if (!office->isRunning())
                continue;
            // An empty optional means this office did not answer before the deadline.
            const std::optional<std::vector<WindowInfo>> found = office->windows(until);
            if (found)
                all.windows.insert(all.windows.end(), found->begin(), found->end());
            else
                all.complete = false;
        }
        return all;
    }

    QString windowTitleMark() const override { return QStringLiteral("- LibreOffice Calc"); }

private:
    CalcOptions m_options;
    std::vector<std::shared_ptr<OfficeInstance>> m_offices;
};

} // namespace

QString defaultOfficeProgram()
{
    // LIBREOFFICE_PROGRAM_DIR comes from the build.
    return QStringLiteral(LIBREOFFICE_PROGRAM_DIR "/soffice.bin");
}

std::unique_ptr<Automation> createCalcAutomation(CalcOptions options)
{
    struct sigaction current = {};
    // Only a handler left at its default is replaced; one the host program installed stays.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    return std::make_unique<CalcAutomation>(std::move(options));
}

} // namespace excel::calc
