#pragma once

// The text of a PDF's pages, as poppler reads it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace attach
{

// The text of each page, in order. nullopt when the bytes are no PDF
// poppler can open (damaged, or locked by a password). Safe to call from any
// thread.
std::optional<QStringList> pdfPageTexts(const QByteArray &pdf);

// The text of every page, pages separated by a line feed; nullopt as above.
std::optional<QString> pdfText(const QByteArray &pdf);

} // namespace attach
