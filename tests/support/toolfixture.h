#pragma once

// What the tool is handed at its start, as doubles, for the tests of the
// window and of the flows it hands them to.

#include "fakeexcel.h"
#include "fixedclock.h"
#include "recordingdesktop.h"

#include <platform/installation.h>
#include <platform/registry.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport
{

// Registry files in a temporary folder, an in-memory spreadsheet, recording
// dialogs and desktop, a fixed clock and scripted random draws; the user's
// locale is English (United States) while a case runs.
class ToolFixture : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        files = {dir.filePath(QStringLiteral("machine.reg")),
                 dir.filePath(QStringLiteral("user.reg"))};
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // A text value in the machine-wide registry.
    void setMachineString(const QString &key, const QString &name, const QString &text)
    {
        platform::Registry registry(files);
        ASSERT_TRUE(registry.openKey(platform::RootKey::LocalMachine, key, true));
        registry.writeString(name, text);
    }

    // Makes the folder "install" with its e-invoice folder, as the install
    // step leaves it, and registers it as the install folder; returns it.
    QString install()
    {
        const QString installDir = dir.filePath(QStringLiteral("install"));
        EXPECT_TRUE(QDir().mkpath(installDir + QStringLiteral("/einvoices")));
        setMachineString(platform::InstallKey, platform::InstallPathValue, installDir);
        return installDir;
    }

    // The texts of the message boxes shown, in order.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const ShownMessage &message : dialogs.shown)
            texts.append(message.text);
        return texts;
    }

    QTemporaryDir dir;
    platform::RegistryFiles files;
    FakeAutomation automation;
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    FixedClock clock;
    ScriptedRandom random;
};

} // namespace testsupport
