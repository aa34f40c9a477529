#pragma once

// Fixed settings of the tool: the maker's addresses and the texts that are
// the maker's to choose. Kept here, in one place, so that they can change
// without touching the code that uses them.

#include <QString>

namespace platform::settings
{

inline const QString WindowCaption = QStringLiteral("Pravex Quillmark Version 1.1.0.164");

// The maker's product documentation, opened by the link label.
inline const QString DocumentationPageGerman =
    QStringLiteral("https://www.pravex.example/de/quillmark/dokumentation");
inline const QString DocumentationPageEnglish =
    QStringLiteral("https://www.pravex.example/en/quillmark/documentation");

// The one-line notice of the link label.
inline const QString LinkLabelText =
    QStringLiteral("Pravex Works: Quillmark documentation and help");

// The maker's download page for the e-invoice validator.
inline const QString ValidatorDownloadPage =
    QStringLiteral("https://www.pravex.example/en/downloads/e-invoice-validator");

// The maker's download page for the attach tool "Pravex STITCHWELL".
inline const QString AttachToolDownloadPage =
    QStringLiteral("https://www.pravex.example/en/downloads/stitchwell");

// Where the window keeps its placement in the per-user registry.
inline const QString PlacementKey = QStringLiteral("\\Software\\PravexWorks\\Quillmark\\Options");

} // namespace platform::settings
