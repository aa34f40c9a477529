/*
 * Turns failures to read an input file or open a PDF into HybridError messages that name the file.
 * A missing path or a folder is refused before any reading, the bounded read's own FileError is
 * passed on with its message, and qpdf's failures to open become "is encrypted" or "is not a PDF
 * file".
 */
#include "inputfiles.h"

#include "hybriderror.h"

#include <base/boundedfile.h>
#include <cii/xmlreader.h>

#include <QFileInfo>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <exception>

namespace facturx
{

QByteArray readInputFile(const QString &fileName, qint64 maxBytes)
{
    const QFileInfo info(fileName);
    // These two checks come first so that a missing path and a folder get messages of their own;
    // base::readRegularFile deals with every other refusal, such as the size bound.
    if (!info.exists())
        throw HybridError(QStringLiteral("The file \"%1\" does not exist").arg(fileName));
    if (info.isDir())
        throw HybridError(QStringLiteral("\"%1\" is not a file").arg(fileName));
    try {
        return base::readRegularFile(fileName, maxBytes);
    } catch (const base::FileError &e) {
        throw HybridError(e.message());
    }
}

QByteArray readXmlFile(const QString &fileName)
{
    return readInputFile(fileName, cii::MaxXmlBytes);
}

std::unique_ptr<QPDF> openPdf(const QByteArray &bytes, const QString &fileName)
{
    auto pdf = std::make_unique<QPDF>();
    // With warnings suppressed, qpdf keeps them in the document instead of printing them while the
    // file is processed.
    pdf->setSuppressWarnings(true);
    try {
        pdf->processMemoryFile(fileName.toStdString().c_str(), bytes.constData(),
                               size_t(bytes.size()));
    } catch (const QPDFExc &e) {
        // A password failure is reported as encryption, not as a damaged PDF.
        if (e.getErrorCode() == qpdf_e_password)
            throw HybridError(QStringLiteral("\"%1\" is encrypted").arg(fileName));
        throw HybridError(
            QStringLiteral("\"%1\" is not a PDF file: %2").arg(fileName, base::errorMessage(e)));
    } catch (const std::exception &e) {
        throw HybridError(
            QStringLiteral("\"%1\" is not a PDF file: %2").arg(fileName, base::errorMessage(e)));
    }
    // qpdf can open an encrypted file without being asked for a password, so encryption is refused
    // here as well.
    if (pdf->isEncrypted())
        throw HybridError(QStringLiteral("\"%1\" is encrypted").arg(fileName));
    return pdf;
}

} // namespace facturx
