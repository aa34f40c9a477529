#pragma once

// Reading an XML document handed to us from outside (an invoice, the XMP
// metadata of a PDF): one parser for every program, with bounds on size and
// depth and nothing fetched or expanded.

#include "inputbounds.h"

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>

namespace cii
{

// Far above any real invoice's nesting (about a dozen levels).
inline constexpr int MaxXmlDepth = 64;

struct XmlDocFree {
    void operator()(xmlDoc *document) const;
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses the bytes as one XML document. Never fetches anything from the
// network and refuses a DOCTYPE (an invoice needs none, so no entity can be
// declared, let alone expanded), elements nested deeper than MaxXmlDepth and
// more than MaxXmlBytes. nullptr when refused or not well-formed; then error
// says why ("line 3: ...", "the document declares a DOCTYPE, which an
// invoice must not"). The parse stops at the first refusal, before the rest
// is read. Safe to call from any thread.
XmlDocument readXml(const QByteArray &bytes, QString *error);

} // namespace cii
