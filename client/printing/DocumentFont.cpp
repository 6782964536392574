/*
 * Registers the regular and bold DejaVu Sans files once, then hands out unhinted, pixel-sized
 * fonts of that family; a missing file throws.
 */
#include "DocumentFont.h"

#include <QFontDatabase>
#include <QStringList>
#include <stdexcept>

namespace journal {
namespace {

QString loadFamily() {
    QString family;
    // Both faces must register, and the family of the last one loaded is the one kept.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(kDocumentFontFolder + QLatin1String(file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty())
            throw std::runtime_error("Нет шрифта " + (kDocumentFontFolder + QLatin1String(file)).toStdString() +
                                     " (пакет fonts-dejavu-core).");
        family = families.first();
    }
    return family;
}

} // namespace

QFont documentFont(int size, bool bold) {
    // Loaded on the first call; if loadFamily throws, the static stays unset and the next call
    // tries again.
    static const QString family = loadFamily();
    QFont font(family);
    font.setPixelSize(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace journal
