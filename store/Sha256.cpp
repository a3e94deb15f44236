#include "store/Sha256.h"

#include <QCryptographicHash>

#include <memory>

#include <openssl/evp.h>

namespace {

// Fetched once: looking the algorithm up costs more than hashing an entry.
const EVP_MD* Sha256Algorithm()
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

} // namespace

QByteArray Sha256Hex(QByteArrayView data)
{
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                       &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const EVP_MD* algorithm = Sha256Algorithm();
    if (algorithm && context && EVP_DigestInit_ex2(context.get(), algorithm, nullptr)
        && EVP_DigestUpdate(context.get(), data.data(), size_t(data.size()))
        && EVP_DigestFinal_ex(context.get(), digest, &size))
        return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}
