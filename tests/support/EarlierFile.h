#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace journal::testing {

// A file already there, in a folder of its own, to see whether something replaced it.
class EarlierFile final {
public:
    static constexpr const char* kContent = "the earlier file";

    explicit EarlierFile(const QString& name);

    const QTemporaryDir& folder() const { return fFolder; }
    const QString& path() const { return fPath; }
    QByteArray content() const; // empty when it cannot be read

private:
    QTemporaryDir fFolder;
    QString fPath;
};

} // namespace journal::testing
