#pragma once

// What the UN/CEFACT Cross Industry Invoice D16B schema rejects, checked in
// native code from tables made from the schema (schematables.inc): the root
// element, the names, order and cardinality of every element's children,
// text only where the schema allows it, the attributes, their fixed values,
// and the lexical forms of decimals, dates, date-times, booleans and binary
// objects.

#include "ciixml.h"
#include "finding.h"

#include <QList>
#include <QString>

namespace validator
{

// The identifier of the findings on what the schema rejects.
inline const QString StructureRule = QStringLiteral("CII-D16B");

// Appends one fatal StructureRule finding per fault of the document, in
// document order. A faulty element's content is not checked further.
void checkStructure(const CiiXml &xml, QList<Finding> &findings);

} // namespace validator
