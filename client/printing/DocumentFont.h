#pragma once

#include <QFont>
#include <QString>

namespace journal {

// DejaVu Sans from the fonts-dejavu-core package the client depends on: loaded from its file, never matched
// among a workstation's fonts, so every PDF embeds the same Cyrillic font.
inline const QString kDocumentFontFolder = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// The font at a size in the document's units, points (pages are painted scaled to points, so the same layout
// fits a 1200 dpi PDF and a 600 dpi printer). Throws std::runtime_error when its files are missing.
QFont documentFont(int size, bool bold = false);

} // namespace journal
