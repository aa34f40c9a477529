#include "embedded.h"

#include "hybriderror.h"

#include <base/boundedfile.h>
#include <cii/namespaces.h>

#include <QXmlStreamReader>

#include <qpdf/Pipeline.hh>

#include <functional>
#include <set>

namespace facturx
{

namespace
{

// How much of an embedded file is decoded to find its root element.
constexpr qint64 SniffBytes = 64 * 1024;

const char *const InvoiceRoots[][2] = {
    {cii::Rsm.uri, "CrossIndustryInvoice"},
    {"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2", "Invoice"},
    {"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2", "CreditNote"},
};

// The end of a pipeline that keeps (or only counts) what reaches it and
// stops the decoding by throwing once more than the bound arrives.
class BoundedSink : public Pipeline
{
public:
    struct Full {
    };

    BoundedSink(qint64 maxBytes, bool keep)
        : Pipeline("bounded", nullptr), m_max(maxBytes), m_keep(keep)
    {
    }

    void write(const unsigned char *data, size_t length) override
    {
        const qint64 room = m_max - m_count;
        if (qint64(length) > room) {
            if (m_keep)
                m_bytes.append(reinterpret_cast<const char *>(data), qsizetype(room));
            m_count = m_max;
            m_full = true;
            throw Full();
        }
        if (m_keep)
            m_bytes.append(reinterpret_cast<const char *>(data), qsizetype(length));
        m_count += qint64(length);
    }
    void finish() override {}

    bool full() const { return m_full; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    qint64 m_max;
    bool m_keep;
    qint64 m_count = 0;
    bool m_full = false;
    QByteArray m_bytes;
};

// Pipes the decoded data into the sink; false when decoding failed. qpdf may
// hand the sink's throw on or turn it into a failed decode: the sink's own
// state says which happened.
bool pipeDecoded(QPDFObjectHandle stream, BoundedSink &sink, bool quiet)
{
    try {
        return stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_all, quiet);
    } catch (const BoundedSink::Full &) {
        return false;
    }
}

QString nameOf(QPDFObjectHandle fileSpec)
{
    for (const char *key : {"/UF", "/F"}) {
        QPDFObjectHandle name = fileSpec.getKey(key);
        if (name.isString())
            return QString::fromStdString(name.getUTF8Value());
    }
    return QStringLiteral("(without a name)");
}

// The embedded file stream of a Filespec dictionary, or null.
QPDFObjectHandle embeddedStream(QPDFObjectHandle dictionary)
{
    QPDFObjectHandle streams = dictionary.getKey("/EF");
    if (!streams.isDictionary())
        return QPDFObjectHandle::newNull();
    for (const char *key : {"/UF", "/F"}) {
        QPDFObjectHandle stream = streams.getKey(key);
        if (stream.isStream())
            return stream;
    }
    return QPDFObjectHandle::newNull();
}

} // namespace

QByteArray streamBytes(QPDFObjectHandle stream, const QString &what, qint64 maxBytes)
{
    BoundedSink sink(maxBytes, true);
    const bool decoded = pipeDecoded(stream, sink, true);
    if (sink.full())
        throw HybridError(QStringLiteral("%1 is larger than %2 after decompression.")
                              .arg(what, base::sizeText(maxBytes)));
    if (!decoded)
        throw HybridError(QStringLiteral("%1 cannot be decoded.").arg(what));
    return sink.bytes();
}

bool decodesWithin(QPDF &pdf, qint64 maxBytes)
{
    BoundedSink sink(maxBytes, false);
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        if (!object.isStream())
            continue;
        pipeDecoded(object, sink, false);
        if (sink.full())
            return false;
    }
    return true;
}

QList<EmbeddedFile> embeddedFiles(QPDF &pdf)
{
    QList<EmbeddedFile> files;
    std::set<QPDFObjGen> seen;
    const auto consider = [&](QPDFObjectHandle dictionary) {
        QPDFObjectHandle stream = embeddedStream(dictionary);
        if (stream.isNull() || !seen.insert(stream.getObjGen()).second)
            return;
        files.append({nameOf(dictionary), dictionary, stream});
    };
    // A Filespec dictionary is an indirect object, or a direct one inside
    // an annotation, an /AF array or the name tree.
    std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle object, int depth) {
        if (depth > 32)
            return;
        if (object.isDictionary()) {
            consider(object);
            for (auto &[key, value] : object.ditems()) {
                if (!value.isIndirect())
                    walk(value, depth + 1);
            }
        } else if (object.isArray()) {
            for (QPDFObjectHandle &item : object.aitems()) {
                if (!item.isIndirect())
                    walk(item, depth + 1);
            }
        }
    };
    for (QPDFObjectHandle &object : pdf.getAllObjects())
        walk(object.isStream() ? object.getDict() : object, 0);
    return files;
}

bool isInvoiceDocument(const EmbeddedFile &file)
{
    BoundedSink sink(SniffBytes, true);
    pipeDecoded(file.stream, sink, true);
    QXmlStreamReader reader(sink.bytes());
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const auto &[uri, name] : InvoiceRoots) {
            if (reader.namespaceUri() == QLatin1String(uri) && reader.name() == QLatin1String(name))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace facturx
