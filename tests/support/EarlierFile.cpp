/*
 * Writes known content into a file in a fresh temporary folder and can read it back later, so a
 * test can tell whether the file was replaced.
 */
#include "EarlierFile.h"

#include <QFile>
#include <stdexcept>

namespace journal::testing {

// fFolder is declared before fPath, so the folder already exists when filePath builds the path
// from it.
EarlierFile::EarlierFile(const QString& name)
    : fPath(fFolder.filePath(name)) {
    QFile file(fPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(kContent) < 0)
        throw std::runtime_error("cannot write " + fPath.toStdString());
}

QByteArray EarlierFile::content() const {
    QFile file(fPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace journal::testing
