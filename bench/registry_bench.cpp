// How loading the per-user registry store scales with the values it holds.
//
// For stores of 1,000, 10,000 and 100,000 values it prints the time the
// window takes at start to open its placement key and read a value from it,
// with the time per value, and the time closing takes to write the placement
// back. Each size is run with all values under one key and with ten values
// to a key. The goal is a time per value that does not grow with the store,
// and 100,000 values loaded in under half a second.

#include <platform/registry.h>
#include <platform/settings.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

// A store file of the given number of text values besides the placement,
// valuesPerKey of them under each key.
QByteArray storeText(int values, int valuesPerKey)
{
    QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\PravexWorks\\Quillmark\\Options]\r\n"
                      "\"PosTop\"=dword:00000050\r\n\"PosLeft\"=dword:00000078\r\n"
                      "\"PosWidth\"=dword:000001f4\r\n\"PosHeight\"=dword:000001a4\r\n";
    for (int i = 0; i < values; ++i) {
        if (i % valuesPerKey == 0)
            text += "\r\n[HKEY_CURRENT_USER\\Software\\Vendor " +
                    QByteArray::number(i / valuesPerKey) + "\\Settings]\r\n";
        text += "\"Value " + QByteArray::number(i) + "\"=\"some text of value " +
                QByteArray::number(i) + "\"\r\n";
    }
    return text;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const platform::RegistryFiles files{dir.filePath(QStringLiteral("machine.reg")),
                                        dir.filePath(QStringLiteral("user.reg"))};
    std::printf("%-12s %8s %10s %12s %10s %10s\n", "layout", "values", "MB", "ms to load",
                "us/value", "ms to save");
    for (const int valuesPerKey : {0, 10}) {
        for (const int values : {1000, 10000, 100000}) {
            const QByteArray text = storeText(values, valuesPerKey ? valuesPerKey : values);
            {
                QFile file(files.currentUser);
                if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                    return 1;
            }
            QElapsedTimer timer;
            timer.start();
            {
                platform::Registry registry(files);
                if (!registry.openKey(platform::RootKey::CurrentUser,
                                      platform::settings::PlacementKey, false) ||
                    registry.readInteger(QStringLiteral("PosTop")) != 0x50)
                    return 1;
            }
            const qint64 load = timer.nsecsElapsed();
            timer.restart();
            {
                platform::Registry registry(files);
                if (!registry.openKey(platform::RootKey::CurrentUser,
                                      platform::settings::PlacementKey, true))
                    return 1;
                registry.writeIntegers({{QStringLiteral("PosTop"), 81},
                                        {QStringLiteral("PosLeft"), 121},
                                        {QStringLiteral("PosWidth"), 501},
                                        {QStringLiteral("PosHeight"), 421}});
            }
            const qint64 save = timer.nsecsElapsed();
            std::printf("%-12s %8d %10.2f %12.1f %10.3f %10.1f\n",
                        valuesPerKey ? "ten per key" : "one key", values, text.size() / 1e6,
                        load / 1e6, load / 1e3 / values, save / 1e6);
            std::fflush(stdout);
        }
    }
    return 0;
}
