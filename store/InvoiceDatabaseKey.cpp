#include "store/InvoiceDatabaseKey.h"

#include "store/engine/ConnectionString.h"
#include "store/engine/EngineError.h"
#include "store/engine/SqlCipherProvider.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool InvoiceDatabaseKey::Rekey(const QString& path, const QString& oldKey, const QString& newKey,
                               QString* error)
{
    try {
        engine::ConnectionString connection;
        connection.SetValue(QStringLiteral("Data Source"), path);
        connection.SetValue(QStringLiteral("Password"), oldKey);
        engine::SqlCipherProvider file;
        file.Open(connection);
        file.ChangeKey(newKey);
        file.Close();
        return true;
    } catch (const engine::EngineError& failure) {
        if (error)
            *error = failure.Description();
        return false;
    }
}

QString InvoiceDatabaseKey::DataLinkText(const QString& path, const QString& key)
{
    using engine::ConnectionString;
    return QStringLiteral("[oledb]\n; Everything after this line is an OLE DB initstring\n"
                          "Provider=SQLCipher;Data Source=%1;Password=%2\n")
        .arg(ConnectionString::QuoteValue(path), ConnectionString::QuoteValue(key));
}

bool InvoiceDatabaseKey::WriteDataLinkFile(const QString& path, const QString& text, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = SystemError();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    const bool written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size()
        && ::fsync(fd) == 0;
    *error = written ? QString() : SystemError();
    ::close(fd);
    if (!written)
        ::unlink(name.constData());
    return written;
}

bool InvoiceDatabaseKey::RekeyWithDataLink(const QString& path, const QString& oldKey, const QString& newKey,
                                           const QString& dataLinkFile, QString* error)
{
    QString reason;
    const QString aside = dataLinkFile + QStringLiteral(".new");
    // Left by an earlier run that stopped half-way: it never named a key in use.
    QFile::remove(aside);
    if (!WriteDataLinkFile(aside, DataLinkText(QFileInfo(path).absoluteFilePath(), newKey), &reason)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(aside, reason);
        return false;
    }
    if (!Rekey(path, oldKey, newKey, error)) {
        QFile::remove(aside);
        return false;
    }
    if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(dataLinkFile).constData()) != 0) {
        // The file has its new key now, written down in `aside` only.
        if (error)
            *error = QStringLiteral("%1: %2; the new key is in %3").arg(dataLinkFile, SystemError(), aside);
        return false;
    }
    return true;
}
