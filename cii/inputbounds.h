#pragma once

// How large the files handed to the programs may be, far above any real
// invoice: a file beyond its bound is refused unread.

#include <QtGlobal>

namespace cii
{

// An invoice XML, a few hundred kilobytes for thousands of line items: the
// bound of the XML reader (xmlreader.h) too.
inline constexpr qint64 MaxXmlBytes = 32 * 1024 * 1024;

// A printed or hybrid invoice PDF, a few hundred kilobytes for twenty pages.
inline constexpr qint64 MaxPdfBytes = 256 * 1024 * 1024;

} // namespace cii
