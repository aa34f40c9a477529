/*
 * Implements the registry over two text root files, one per root. openKey reads the root file with
 * RegFile::parse, makes a missing key when asked, and keeps the parsed file in Private as a
 * snapshot that every read uses without touching the disk again. Each write reads the file afresh,
 * applies the values to it, saves it whole through base::replaceFile and only then takes it as the
 * new snapshot. Copies of a Registry share one Private through the shared pointer.
 * readRegistryString is a one-shot reader built on openKey and value.
 */
#include "registry.h"

#include "regfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <base/replacefile.h>

namespace platform
{

namespace
{

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Any root other than LocalMachine takes the current user's file.
QString rootFilePath(const RegistryFiles &files, RootKey root)
{
    return root == RootKey::LocalMachine ? files.localMachine : files.currentUser;
}

// The root as its file holds it now. A missing file is an empty root;
// nullopt, with the reason in *error, when the file cannot be read or parsed.
std::optional<RegFile> loadRoot(const QString &path, RootKey root, QString *error)
{
    // An unset path is an error, not an empty root, so nothing is ever written to an empty file
    // name.
    if (path.isEmpty()) {
        *error = QStringLiteral("No registry file is set for %1").arg(rootKeyName(root));
        return std::nullopt;
    }
    const QFileInfo info(path);
    // QFileInfo::exists follows links, so a link whose target is missing would look absent; the
    // isSymLink test sends it on to open, which fails and reports it instead of treating it as an
    // empty root.
    if (!info.exists() && !info.isSymLink())
        return RegFile(root);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the registry file %1: %2")
                     .arg(nativePath(path), file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no sign of a failed read by itself, so the device's error is checked
    // afterwards.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot read the registry file %1: %2")
                     .arg(nativePath(path), file.errorString());
        return std::nullopt;
    }
    QString why;
    std::optional<RegFile> parsed = RegFile::parse(bytes, root, &why);
    if (!parsed) {
        *error =
            QStringLiteral("The registry file %1 cannot be read: %2").arg(nativePath(path), why);
    }
    return parsed;
}

// Replaces the file as a whole through a temporary file renamed over it.
// Throws RegistryError, leaving the old file, when that fails.
void saveRoot(const QString &path, const RegFile &content)
{
    const QFileInfo info(path);
    // mkpath also succeeds when the folder is already there; it is needed when the first write
    // goes into a folder not yet made.
    if (!QDir().mkpath(info.absolutePath())) {
        throw RegistryError(QStringLiteral("Cannot create the folder %1 for the registry file")
                                .arg(nativePath(info.absolutePath())));
    }
    try {
        // The file error is turned into a RegistryError so that callers catch one exception type.
        base::replaceFile(path, content.toUtf8());
    } catch (const base::FileError &e) {
        throw RegistryError(QStringLiteral("Cannot write the registry file %1: %2")
                                .arg(nativePath(path), e.reason()));
    }
}

// The parts of a key path; a leading backslash is ignored. nullopt for an
// empty part or one that could not stand on a line of the file.
std::optional<QStringList> splitKeyPath(const QString &path)
{
    // Only one leading backslash is dropped: "\\A" leaves "\A", whose split gives an empty first
    // part, so the path is refused.
    QString rest = path;
    if (rest.startsWith(u'\\'))
        rest.remove(0, 1);
    // An empty path, or a lone backslash, names the root key itself.
    if (rest.isEmpty())
        return QStringList();
    const QStringList parts = rest.split(u'\\');
    for (const QString &part : parts) {
        // A key name is written inside the brackets of one line, so a line break in it could not
        // be read back. Example: "Software\X\" splits into "Software", "X" and "", and is refused
        // for the empty part.
        if (part.isEmpty() || part.contains(u'\n') || part.contains(u'\r'))
            return std::nullopt;
    }
    return parts;
}

} // namespace

struct Registry::Private {
    RegistryFiles files;
    RootKey root = RootKey::CurrentUser;
    // The open key's parts as the file spells them, not as the caller wrote them.
    QStringList key;
    std::optional<RegFile>
        content; // the root file as last read or written; set while a key is open
    // Set only by openKey.
    QString lastError;

    void write(const QList<QPair<QString, RegistryValue>> &values);
    // With no key open this gives nullptr, so valueExists and value report nothing instead of
    // throwing.
    const RegEntry *entry(const QString &name) const
    {
        return content ? content->findValue(key, name) : nullptr;
    }

    // The value to read of the open key, a number (dword) or a text.
    const RegistryValue &readable(const QString &name, bool number) const
    {
        if (!content)
            throw RegistryError(QStringLiteral("No registry key is open to read '%1'").arg(name));
        const RegEntry *found = entry(name);
        if (!found)
            throw RegistryError(QStringLiteral("The value '%1' does not exist").arg(name));
        // A value of a type the registry does not read is refused the same way. With number false,
        // both String and ExpandString pass.
        if (!found->value || (found->value->type == RegistryValue::Type::DWord) != number)
            throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
        return *found->value;
    }
};

// The file is read again right before the change so that what others wrote
// since the key was opened is kept. A key deleted meanwhile is made again.
void Registry::Private::write(const QList<QPair<QString, RegistryValue>> &values)
{
    // All names are checked before the file is read, so one bad name in a batch writes nothing at
    // all.
    for (const auto &[name, value] : values) {
        if (!content)
            throw RegistryError(QStringLiteral("No registry key is open to write '%1'").arg(name));
        if (name.contains(u'\n') || name.contains(u'\r'))
            throw RegistryError(
                QStringLiteral("The value name '%1' contains a line break").arg(name));
    }
    const QString path = rootFilePath(files, root);
    QString error;
    // The file is read again, not the snapshot, so that changes others made since openKey are
    // kept.
    std::optional<RegFile> current = loadRoot(path, root, &error);
    if (!current)
        throw RegistryError(error);
    for (const auto &[name, value] : values)
        current->setValue(key, name, value);
    // When saving throws, the snapshot is left as it was, so reads still show the file as last
    // read or written.
    saveRoot(path, *current);
    content = std::move(current);
}

Registry::Registry(RegistryFiles files) : d(std::make_shared<Private>())
{
    d->files = std::move(files);
}

bool Registry::openKey(RootKey root, const QString &path, bool create)
{
    // Closing first means a failed open leaves no key open.
    closeKey();
    // Cleared so that a key that merely does not exist leaves lastError empty.
    d->lastError.clear();
    const std::optional<QStringList> parts = splitKeyPath(path);
    if (!parts) {
        d->lastError = QStringLiteral("The key path '%1' is not valid").arg(path);
        return false;
    }
    const QString file = rootFilePath(d->files, root);
    std::optional<RegFile> content = loadRoot(file, root, &d->lastError);
    if (!content)
        return false;
    // An existing key opens without writing; the file is written only when a key has to be made.
    if (!content->keyExists(*parts)) {
        if (!create)
            return false;
        content->createKey(*parts);
        try {
            saveRoot(file, *content);
        } catch (const RegistryError &e) {
            d->lastError = e.message();
            return false;
        }
    }
    d->root = root;
    // Example: opening "software\x" in a file that holds "[HKEY_CURRENT_USER\Software\X]" stores
    // the parts "Software" and "X".
    d->key = content->spelling(*parts);
    d->content = std::move(content);
    return true;
}

void Registry::closeKey()
{
    d->content.reset();
    d->key.clear();
}

bool Registry::hasOpenKey() const
{
    return d->content.has_value();
}

bool Registry::valueExists(const QString &name) const
{
    return d->entry(name) != nullptr;
}

std::optional<RegistryValue> Registry::value(const QString &name) const
{
    const RegEntry *entry = d->entry(name);
    // An entry whose type cannot be read also gives nullopt, although it exists.
    return entry ? entry->value : std::nullopt;
}

QString Registry::readString(const QString &name) const
{
    return d->readable(name, false).text;
}

qint32 Registry::readInteger(const QString &name) const
{
    return d->readable(name, true).number;
}

void Registry::writeString(const QString &name, const QString &text)
{
    d->write({{name, RegistryValue{RegistryValue::Type::String, text, 0}}});
}

void Registry::writeInteger(const QString &name, qint32 number)
{
    // One integer goes through the batch path, with one save.
    writeIntegers({{name, number}});
}

void Registry::writeIntegers(const QList<QPair<QString, qint32>> &numbers)
{
    QList<QPair<QString, RegistryValue>> values;
    // The order of the list is kept, and write saves the file once for all of them.
    for (const auto &[name, number] : numbers)
        values.append({name, RegistryValue{RegistryValue::Type::DWord, {}, number}});
    d->write(values);
}

QString Registry::lastError() const
{
    return d->lastError;
}

QString readRegistryString(const RegistryFiles &files, const QString &keyPath,
                           const QString &valueName)
{
    static const QString localMachine = QStringLiteral("HKEY_LOCAL_MACHINE");
    static const QString currentUser = QStringLiteral("HKEY_CURRENT_USER");
    RootKey root;
    QString key;
    // Only the prefix is compared, without regard to case; the rest becomes the key path below the
    // root.
    if (keyPath.startsWith(localMachine, Qt::CaseInsensitive)) {
        root = RootKey::LocalMachine;
        key = keyPath.mid(localMachine.size());
    } else if (keyPath.startsWith(currentUser, Qt::CaseInsensitive)) {
        root = RootKey::CurrentUser;
        key = keyPath.mid(currentUser.size());
    } else {
        return QString();
    }
    // splitKeyPath refuses an empty part, so trailing backslashes are cut first. Example:
    // "HKEY_LOCAL_MACHINE\SOFTWARE\A\" leaves "\SOFTWARE\A", whose leading backslash splitKeyPath
    // drops.
    while (key.endsWith(u'\\'))
        key.chop(1);

    Registry registry(files);
    // A missing key and an unreadable root file both give the empty text here; the reason in
    // lastError is not passed on.
    if (!registry.openKey(root, key, false))
        return QString();
    const std::optional<RegistryValue> value = registry.value(valueName);
    if (!value) {
        // The value exists but its type cannot be read, which is reported instead of being taken
        // as missing.
        if (registry.valueExists(valueName))
            throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(valueName));
        return QString();
    }
    // String and ExpandString both pass, and an ExpandString comes back unexpanded.
    if (value->type == RegistryValue::Type::DWord)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(valueName));
    return value->text;
}

} // namespace platform
