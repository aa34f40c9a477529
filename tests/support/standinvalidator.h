#pragma once

// A stand-in for the e-invoice validator: a shell script under the
// validator's program name, registered as the validator in the machine-wide
// registry file, as the installer of the real one leaves it.

#include "testfiles.h"

#include <platform/installation.h>
#include <platform/registry.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport
{

// Writes the script as an executable file, making its folder first.
inline void writeProgram(const QString &path, const QByteArray &script)
{
    writeBytes(path, script);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner))
        << path.toStdString();
}

// Puts the script in folder as the validator program and registers folder as
// the validator's; returns the program's path.
inline QString installStandInValidator(const platform::RegistryFiles &files, const QString &folder,
                                       const QByteArray &script = "#!/bin/sh\n")
{
    const QString program = folder + QLatin1Char('/') + platform::ValidatorProgramName;
    writeProgram(program, script);
    platform::Registry registry(files);
    EXPECT_TRUE(registry.openKey(platform::RootKey::LocalMachine, platform::ValidatorKey, true));
    registry.writeString(platform::ValidatorProgramName, folder);
    return program;
}

} // namespace testsupport
