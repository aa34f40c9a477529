#include "calcautomation.h"

#include "calcobjects.h"
#include "office.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>

#include <csignal>

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace excel::calc
{

namespace
{

class CalcAutomation : public Automation
{
public:
    explicit CalcAutomation(CalcOptions options) : m_options(std::move(options)) {}

    // Offices the user can see stay open for the user; the others end.
    ~CalcAutomation() override
    {
        for (const std::shared_ptr<OfficeInstance> &office : m_offices) {
            if (office->visible() && office->isRunning())
                office->detach();
        }
    }

    std::shared_ptr<Application> createApplication() override
    {
        std::erase_if(m_offices, [](const std::shared_ptr<OfficeInstance> &office) {
            return !office->isRunning();
        });
        std::shared_ptr<OfficeInstance> office = OfficeInstance::start(m_options);
        m_offices.push_back(office);
        return std::make_shared<CalcApplication>(office);
    }

    std::vector<WindowInfo> topLevelWindows() override
    {
        std::vector<WindowInfo> windows;
        for (const std::shared_ptr<OfficeInstance> &office : m_offices) {
            if (!office->isRunning())
                continue;
            try {
                office->call(QStringLiteral("The windows of LibreOffice could not be listed"), [&] {
                    Reference<css::container::XIndexAccess> frames(office->desktop()->getFrames(),
                                                                   UNO_QUERY_THROW);
                    for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
                        Reference<css::frame::XFrame> frame(frames->getByIndex(i), UNO_QUERY);
                        if (!frame.is())
                            continue;
                        WindowInfo info;
                        OUString title;
                        Reference<css::beans::XPropertySet>(frame, UNO_QUERY_THROW)
                            ->getPropertyValue(OUString("Title")) >>= title;
                        info.title = toQString(title);
                        Reference<css::awt::XWindow2> window(frame->getContainerWindow(),
                                                             UNO_QUERY);
                        info.visible = window.is() && window->isVisible();
                        windows.push_back(info);
                    }
                });
            } catch (...) {
                // An office that cannot be asked has no windows.
            }
        }
        return windows;
    }

    QString windowTitleMark() const override { return QStringLiteral("- LibreOffice Calc"); }

private:
    CalcOptions m_options;
    std::vector<std::shared_ptr<OfficeInstance>> m_offices;
};

} // namespace

std::unique_ptr<Automation> createCalcAutomation(CalcOptions options)
{
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    return std::make_unique<CalcAutomation>(std::move(options));
}

} // namespace excel::calc
