#pragma once

// The tool's registry: two roots, HKEY_LOCAL_MACHINE (machine-wide, written
// by the install step) and HKEY_CURRENT_USER (per user), each kept in its own
// text file in the format Windows' registry editor exports
// ("Windows Registry Editor Version 5.00", [key] sections, "name"=value lines).
//
// Key and value names compare without regard to case and keep the case they
// were first written with. Values are strings (REG_SZ), expandable strings
// (REG_EXPAND_SZ, kept unexpanded) or 32-bit integers (REG_DWORD).
//
// A root file is read when a key of it is opened. A file that does not exist
// is an empty root. A file that exists but cannot be read or parsed makes its
// root unreadable: nothing of it can be opened, and it is never written over.
// Writes rewrite the whole file through a temporary file renamed over the old
// one, keeping every other key and value; a failed write leaves the old file.

#include <base/error.h>

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace platform
{

class RegistryError : public base::Error
{
public:
    using base::Error::Error;
};

enum class RootKey { LocalMachine, CurrentUser };

struct RegistryValue {
    enum class Type { String, ExpandString, DWord };
    Type type = Type::String;
    QString text;      // String and ExpandString
    qint32 number = 0; // DWord

    bool operator==(const RegistryValue &) const = default;
};

// Where the two root files are.
struct RegistryFiles {
    QString localMachine;
    QString currentUser;
};

// Opens a key and reads or writes its values, as one registry object of the
// platform does: make one per use, open one key, close it.
class Registry
{
public:
    explicit Registry(RegistryFiles files);

    // Opens the key below the root. The path's parts are separated by
    // backslashes; a leading backslash is ignored, an empty part (a doubled
    // or trailing backslash) makes the path invalid. With create, missing keys
    // (and their parents) are made, which writes the root file. False when
    // the key does not exist (and create is false), the root file is
    // unreadable, or creating it could not be written.
    bool openKey(RootKey root, const QString &path, bool create);
    void closeKey();
    bool hasOpenKey() const;

    // What the key held when it was opened or last written through this
    // object. value() is nullopt for a missing value and for one of a type
    // the registry does not read (binary, multi-string, ...), which
    // valueExists() still reports.
    bool valueExists(const QString &name) const;
    std::optional<RegistryValue> value(const QString &name) const;

    // Strict readers: throw RegistryError when the value is missing or of
    // another type ("Invalid data type for 'PosTop'").
    QString readString(const QString &name) const; // String or ExpandString
    qint32 readInteger(const QString &name) const; // DWord

    // Write into the open key and save the root file at once. The file is
    // read again first, so that what others wrote since openKey is kept (a
    // key deleted meanwhile is made again). Throw RegistryError when no key
    // is open, the name holds a line break, or the file cannot be read,
    // parsed or written; the old file is then left as it was.
    void writeString(const QString &name, const QString &text);
    void writeInteger(const QString &name, qint32 number);
    // Several integers at once, in this order, with one save of the file;
    // nothing is written when one of them cannot be.
    void writeIntegers(const QList<QPair<QString, qint32>> &numbers);

    // The reason the last openKey failed on its root file (unreadable, or
    // creating the key could not be written) or on an invalid path; empty
    // after a success and when the key merely does not exist.
    QString lastError() const;

private:
    struct Private;
    std::shared_ptr<Private> d;
};

// The full-path reading of an install folder: the key path begins with the
// root's name ("HKEY_LOCAL_MACHINE\SOFTWARE\...", compared without regard
// to case); trailing backslashes are dropped. The empty text for an unknown
// root (the registry is not touched), a key that cannot be opened, a missing
// value or an empty one. Throws RegistryError for a value that holds no text.
QString readRegistryString(const RegistryFiles &files, const QString &keyPath,
                           const QString &valueName);

} // namespace platform
