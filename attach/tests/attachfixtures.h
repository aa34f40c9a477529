#pragma once

// What the attach tool's tests make: printed PDFs (by Ghostscript), invoice
// XML files (the project's own ZUGFeRD documents), and runs of the PDF tools.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace attachtest
{

// The PDF with one more content stream on its first page, LZW-compressed,
// painting nothing ("q Q"), as cups-pdf writes some of its streams.
QByteArray withLzwContent(const QByteArray &pdf);

// Whether a printed PDF embeds its font, as LibreOffice through cups-pdf
// prints, or names it only, which takes a conversion to become PDF/A.
enum class Fonts { NotEmbedded, Embedded };

// A PDF as a printer driver might give it: one page per entry, each line of
// text in Helvetica; titled "Rechnung", made by "LibreOffice Calc" at
// 2026-02-05 09:29:55 +01:00. Made by Ghostscript.
QByteArray printedPdf(const QList<QStringList> &pages, Fonts fonts = Fonts::NotEmbedded);

// A printed invoice: its number, and the issue date and grand total of the
// project's zugferd_de_DE.xml ("15.01.2025", "487,85"), on the first page
// among other lines, and pages in all.
QByteArray printedInvoice(const QString &number, int pages = 2, Fonts fonts = Fonts::NotEmbedded);

// The project's expected ZUGFeRD document of that name in
// einvoice/tests/data ("zugferd_de_DE.xml", "calc/zugferd_en_US.xml").
QByteArray projectXml(const QString &name);

// The document with rsm:ExchangedDocument's ram:ID replaced by number.
QByteArray withInvoiceNumber(const QByteArray &xml, const QString &number);

// The document with its grand total (ram:GrandTotalAmount) replaced by
// amount, and its issue date (format 102) by date ("20250115").
QByteArray withGrandTotal(const QByteArray &xml, const QString &amount);
QByteArray withIssueDate(const QByteArray &xml, const QString &date);

// Gives the file that modification time.
void setModified(const QString &file, const QDateTime &time);

// What a reader sees of a PDF, as poppler's tools show it: the text of its
// pages (pdftotext), its title, creator and creation time (pdfinfo), and
// each page's image at 72 dpi (pdftoppm).
struct Appearance {
    QByteArray text;
    QByteArray info;
    QList<QByteArray> pages;
};

Appearance appearanceOf(const QString &pdf);

// Expects the hybrid to look to a reader as the printed PDF does, byte for
// byte in each of the three.
void expectAppearsAsPrinted(const QString &hybrid, const QString &printed);

struct ToolRun {
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

// Runs a program with the arguments (no shell) and waits for it; the
// environment variables given are set for it.
ToolRun runTool(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

} // namespace attachtest
