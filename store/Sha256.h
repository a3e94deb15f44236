#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Lower-case hex SHA-256 of `data`, by OpenSSL: several times faster than
// QCryptographicHash here, which matters where every entry of a long
// journal is hashed when it is written and again when it is verified.
QByteArray Sha256Hex(QByteArrayView data);
