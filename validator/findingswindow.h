#pragma once

// The validator program's small window: the fatal findings of one file, or
// why it could not be read or checked.

#include <finding.h>
#include <validation.h>

#include <QDialog>

namespace validator
{

class FindingsWindow : public QDialog
{
public:
    // validation may be nullptr: then failure says why the file could not
    // be read or checked.
    FindingsWindow(const QString &file, const Validation *validation, const NotValidated *failure,
                   const QLocale &locale);
};

} // namespace validator
