/*
 * Tells whether a code is in a code list by binary search of that list's table, comparing the
 * code's UTF-8 bytes exactly, so case and surrounding whitespace count.
 */
#include "codelists.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

namespace validator
{

namespace
{

#include "codelisttables.inc"

// Indexing the tables by the enum value is only sound while there is one table per CodeList, the
// last being ExtensionMimeCode.
static_assert(std::size(CodeTables) == std::size_t(CodeList::ExtensionMimeCode) + 1,
              "codelist_files (CMakeLists.txt) must name one file per CodeList, in its order");

} // namespace

bool inCodeList(CodeList list, const QString &code)
{
    const QByteArray bytes = code.toUtf8();
    const std::span<const std::string_view> codes = CodeTables[std::size_t(list)];
    return std::binary_search(codes.begin(), codes.end(),
                              std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

} // namespace validator
