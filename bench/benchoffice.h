#pragma once

// What every benchmark starts from: a headless LibreOffice Calc of its own,
// counting its calls, with the empty invoice template open.

#include <excel/calc/calcautomation.h>

#include <QTemporaryDir>

#include <memory>

struct BenchOffice {
    BenchOffice()
    {
        excel::calc::CalcOptions options;
        options.profileRoot = profiles.path();
        options.headless = true;
        options.statistics = statistics;
        automation = excel::calc::createCalcAutomation(options);
        app = automation->createApplication();
        workbook = app->workbooksOpen(QStringLiteral(TEMPLATE_DIR "/Rechnung.xlsx"));
    }

    QTemporaryDir profiles;
    std::shared_ptr<excel::calc::CallStatistics> statistics =
        std::make_shared<excel::calc::CallStatistics>();
    std::unique_ptr<excel::Automation> automation;
    std::shared_ptr<excel::Application> app;
    std::shared_ptr<excel::Workbook> workbook;
};
