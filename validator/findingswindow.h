#pragma once

// The validator program's small window: the fatal findings of one file, or
// why it could not be read.

#include <finding.h>

#include <QDialog>

namespace validator
{

class FindingsWindow : public QDialog
{
public:
    // validation may be nullptr: then message says why the file could not
    // be read.
    FindingsWindow(const QString &file, const Validation *validation, const QString &message,
                   const QLocale &locale);
};

} // namespace validator
