#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// Lower-case hex SHA-256 of `data`, by OpenSSL: several times faster than
// QCryptographicHash here, which matters where every entry of a long
// journal is hashed when it is written and again when it is verified.
QByteArray Sha256Hex(QByteArrayView data);

// SHA-256 of data handed over a piece at a time (a large file read in
// pieces), by OpenSSL as Sha256Hex.
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    void Add(QByteArrayView data);
    // Lower-case hex of all that was added, empty when OpenSSL failed on
    // the way; the digest starts anew.
    QByteArray HexResult();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
