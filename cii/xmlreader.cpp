/*
 * Parses XML with libxml2's SAX2 tree builder and replaces three of its callbacks. Both DOCTYPE
 * subset handlers refuse the document outright. The element start handler refuses nesting beyond
 * MaxXmlDepth before handing on to xmlSAX2StartElementNs. A refusal is recorded in a Refusal
 * reached through the parser context's _private pointer, and it stops the parser; readXml then
 * reports the refusal with its line in preference to libxml2's own last error, after checking size
 * and emptiness before any parser is made.
 */
#include "xmlreader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <base/boundedfile.h>

namespace cii
{

namespace
{

// What stopped the parse before libxml2 found a fault of its own.
struct Refusal {
    QString reason;
    // Stays 0 when no line is known, and lineMessage then leaves out the "line N:" prefix.
    int line = 0;
};

Refusal *refusalOf(void *context)
{
    // readXml points _private at its local Refusal before parsing, so this lookup holds only
    // during xmlParseDocument.
    return static_cast<Refusal *>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void refuse(void *context, const QString &reason)
{
    const auto parser = static_cast<xmlParserCtxtPtr>(context);
    Refusal *refusal = refusalOf(context);
    // Only the first reason and its line are kept, so a later callback cannot replace why the
    // parse stopped.
    if (refusal->reason.isEmpty()) {
        refusal->reason = reason;
        refusal->line = xmlSAX2GetLineNumber(context);
    }
    xmlStopParser(parser);
}

void refuseDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    refuse(context, QStringLiteral("the document declares a DOCTYPE, which an invoice must not"));
}

void startElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                  const xmlChar *uri, int namespaceCount, const xmlChar **namespaces,
                  int attributeCount, int defaultedCount, const xmlChar **attributes)
{
    // nameNr counts the open elements around this one.
    if (static_cast<xmlParserCtxtPtr>(context)->nameNr + 1 > MaxXmlDepth) {
        refuse(context,
               QStringLiteral("the document is nested deeper than %1 elements").arg(MaxXmlDepth));
        // Skipping xmlSAX2StartElementNs keeps the refused element out of the tree.
        return;
    }
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaultedCount, attributes);
}

QString lineMessage(int line, const QString &reason)
{
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason;
}

} // namespace

// Lets XmlDocument free its tree with xmlFreeDoc when the pointer goes away.
void XmlDocFree::operator()(xmlDoc *document) const
{
    xmlFreeDoc(document);
}

XmlDocument readXml(const QByteArray &bytes, QString *error)
{
    QString ignored;
    // reason refers either to the caller's string or to a local one, so each branch below can
    // write it without a null check.
    QString &reason = error ? *error : ignored;
    if (bytes.size() > MaxXmlBytes) {
        reason = QStringLiteral("the document is larger than %1").arg(base::sizeText(MaxXmlBytes));
        return nullptr;
    }
    if (bytes.isEmpty()) {
        reason = QStringLiteral("the document is empty");
        return nullptr;
    }
    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size())), &xmlFreeParserCtxt);
    if (!parser) {
        reason = QStringLiteral("out of memory");
        return nullptr;
    }
    Refusal refusal;
    parser->_private = &refusal;
    // XML_PARSE_NONET: nothing from the network; no XML_PARSE_NOENT or
    // DTD options, and the DOCTYPE is refused as soon as it starts.
    // XML_PARSE_COMPACT keeps a short text in its node, without an
    // allocation of its own; the tree reads the same.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR |
                                        XML_PARSE_COMPACT);
    // These handlers are set after the options and before parsing; only these three are replaced,
    // and the remaining default SAX2 handlers still build the tree.
    parser->sax->internalSubset = refuseDoctype;
    parser->sax->externalSubset = refuseDoctype;
    parser->sax->startElementNs = startElement;
    xmlParseDocument(parser.get());

    // Ownership of the tree, whole or partial, moves to document here, so every return below frees
    // it and xmlFreeParserCtxt no longer sees it.
    XmlDocument document(parser->myDoc);
    parser->myDoc = nullptr;
    // A refusal is checked first so that its own reason, not whatever libxml2 recorded on
    // stopping, reaches the caller.
    if (!refusal.reason.isEmpty()) {
        reason = lineMessage(refusal.line, refusal.reason);
        return nullptr;
    }
    if (!parser->wellFormed || !document) {
        const xmlError *last = xmlCtxtGetLastError(parser.get());
        // libxml2's message is trimmed of surrounding whitespace, such as a trailing newline,
        // before the line is put in front of it.
        reason = last && last->message
                     ? lineMessage(last->line, QString::fromUtf8(last->message).trimmed())
                     : QStringLiteral("not well-formed XML");
        return nullptr;
    }
    return document;
}

} // namespace cii
