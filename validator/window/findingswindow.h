#pragma once

// The findings window: the fatal findings of one file, or why it could not
// be read or checked.

#include "findingsview.h"

#include <QDialog>
#include <QLocale>

namespace validator
{

class FindingsWindow : public QDialog
{
public:
    // German texts when the locale's language is German, English otherwise.
    FindingsWindow(const FindingsView &view, const QLocale &locale);
};

} // namespace validator
