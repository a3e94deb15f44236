/*
 * Computes SHA-256 as lower-case hex through OpenSSL's EVP interface, and falls back to
 * QCryptographicHash when the algorithm or a context cannot be had. Sha256Hex hashes one buffer
 * with a context kept per thread. Sha256Digest keeps its context in State across Add calls, and
 * HexResult finishes that context and starts a fresh one.
 */
#include "store/Sha256.h"

#include <QCryptographicHash>

#include <memory>

#include <openssl/evp.h>

namespace {

// Fetched once: looking the algorithm up costs more than hashing an entry.
const EVP_MD* Sha256Algorithm()
{
    // A function-local static is set up only once and safely across threads; a null result sends
    // every caller to the Qt fallback.
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

} // namespace

QByteArray Sha256Hex(QByteArrayView data)
{
    // thread_local gives each thread its own context, reused for every call; EVP_DigestInit_ex2
    // resets it each time.
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                       &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const EVP_MD* algorithm = Sha256Algorithm();
    if (algorithm && context && EVP_DigestInit_ex2(context.get(), algorithm, nullptr)
        && EVP_DigestUpdate(context.get(), data.data(), size_t(data.size()))
        && EVP_DigestFinal_ex(context.get(), digest, &size))
        return QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
    // Reached when any OpenSSL step fails, so the caller still gets a SHA-256 digest.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// OpenSSL's context when the algorithm could be fetched, else Qt's hash
// for the whole of the data.
struct Sha256Digest::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{nullptr, &EVP_MD_CTX_free};
    QCryptographicHash fallback{QCryptographicHash::Sha256};
    bool failed = false;

    void Start()
    {
        context.reset(EVP_MD_CTX_new());
        // A missing algorithm or a failed init drops the context, and a null context is what
        // routes Add and HexResult to the fallback.
        if (context && !(Sha256Algorithm() && EVP_DigestInit_ex2(context.get(), Sha256Algorithm(), nullptr)))
            context.reset();
        fallback.reset();
        failed = false;
    }
};

Sha256Digest::Sha256Digest()
    : m_state(std::make_unique<State>())
{
    m_state->Start();
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::Add(QByteArrayView data)
{
    // A null context means the Qt fallback. A failed update is only recorded, so HexResult answers
    // empty rather than a digest of part of the data.
    if (!m_state->context)
        m_state->fallback.addData(data);
    else if (!EVP_DigestUpdate(m_state->context.get(), data.data(), size_t(data.size())))
        m_state->failed = true;
}

QByteArray Sha256Digest::HexResult()
{
    QByteArray hex;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!m_state->context)
        hex = m_state->fallback.result().toHex();
    else if (!m_state->failed && EVP_DigestFinal_ex(m_state->context.get(), digest, &size))
        hex = QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex();
    // Starting again here lets one Sha256Digest hash one file after another.
    m_state->Start();
    return hex;
}
