#pragma once

// The text of one root file of the registry: reading it in the format the
// registry editor exports and writing it back. Private to the shell library.

#include "registry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform
{

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
QString rootKeyName(RootKey root);

// One value line (with its continuation lines) or one comment line of a key.
struct RegEntry {
    bool isComment = false;
    // The value's name as first written; empty for the default value "@".
    QString name;
    // Empty for a value of a type the registry does not read (binary,
    // multi-string, ...); such values are kept as read.
    std::optional<RegistryValue> value;
    // Where the entry's lines (continuation lines included) stand in the
    // text the file was read from: they are written back unchanged. Empty
    // once the value was changed; then the value is written in the usual form.
    qsizetype sourceFrom = 0;
    qsizetype sourceLength = 0;
};

} // namespace platform

// Moved in memory as a whole when a list of them grows.
Q_DECLARE_TYPEINFO(platform::RegEntry, Q_RELOCATABLE_TYPE);

namespace platform
{

struct RegKeySection {
    // The key's parts below the root, as first written; empty for the root.
    QStringList path;
    QList<RegEntry> entries;
};

class RegFile
{
public:
    explicit RegFile(RootKey root);

    // Reads the bytes of a root file: UTF-16LE with byte order mark, or UTF-8
    // with or without one; CRLF or LF line ends. nullopt, with the reason in
    // *error, when the text is not in the export format, holds a key of
    // another root, or a value it cannot decode.
    static std::optional<RegFile> parse(const QByteArray &bytes, RootKey root, QString *error);

    // The whole file as UTF-8 without byte order mark, LF line ends. Entries
    // that were not changed are written as they were read.
    QByteArray toUtf8() const;

    RootKey root() const { return m_root; }

    // True when the key has a section of its own or a key below it has one.
    // The root key always exists.
    bool keyExists(const QStringList &path) const;

    // Gives the key, and every ancestor below the root lacking one, a
    // section of its own. True when a section was added.
    bool createKey(const QStringList &path);

    // The path with each part spelled as the file spells it first.
    QStringList spelling(const QStringList &path) const;

    // The value entry of the key, nullptr when there is none.
    const RegEntry *findValue(const QStringList &key, const QString &name) const;

    // Replaces the value in place, keeping the spelling of its name, or adds
    // it at the end of the key. A key that exists only through its children
    // gets a section of its own; a missing key is created as createKey does.
    void setValue(const QStringList &key, const QString &name, const RegistryValue &value);

private:
    int sectionIndex(const QStringList &path) const;
    int insertionIndex(const QStringList &path) const;

    RootKey m_root;
    QString m_source;       // the text the file was read from
    QStringList m_preamble; // comment lines before the first key
    QList<RegKeySection> m_sections;
};

} // namespace platform
