/*
 * Makes a fresh Ed25519 key pair with libsodium and writes public-key and signature files in
 * minisign's text layout, so update tests can sign installers with a key they control. isReady
 * must be true before publicKeyLine or sign give usable output, because a failed sodium_init
 * leaves both key arrays zeroed. sign first makes the file signature, then a second one over that
 * signature plus the trusted comment, which ties the comment to the signed file.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <sodium.h>

// A minisign key pair made for one test, writing signatures as `minisign -S` does:
//   untrusted comment: <text>
//   base64(algorithm "ED" or "Ed" | key id | signature)
//   trusted comment: <text>
//   base64(signature over the signature and the trusted comment)
class MinisignTestSigner {
public:
    MinisignTestSigner() {
        if (sodium_init() < 0)
            return;
        m_keyId.resize(8);
        // Eight random bytes, so two signers in one test differ in key id as well as in key.
        randombytes_buf(m_keyId.data(), size_t(m_keyId.size()));
        crypto_sign_keypair(m_public, m_secret);
        m_ready = true;
    }
    // Wipes the secret key so it does not linger in freed memory.
    ~MinisignTestSigner() { sodium_memzero(m_secret, sizeof m_secret); }

    bool isReady() const { return m_ready; }
    QByteArray keyId() const { return m_keyId; }

    // The base64 line of the public key file.
    QString publicKeyLine() const {
        return QString::fromLatin1(
            (QByteArrayLiteral("Ed") + m_keyId + bytes(m_public, sizeof m_public)).toBase64());
    }
    QByteArray publicKeyFile() const {
        return QByteArrayLiteral("untrusted comment: minisign public key\n") +
               publicKeyLine().toLatin1() + '\n';
    }

    QByteArray sign(const QByteArray& content, bool prehashed = true,
                    const QByteArray& trustedComment =
                        QByteArrayLiteral("timestamp:1700000000\tfile:update.exe\thashed")) const {
        QByteArray message = content;
        if (prehashed) {
            // Pre-hashed mode signs the 64-byte unkeyed BLAKE2b digest of the content (no key is
            // passed) rather than the content itself.
            message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char*>(message.data()),
                               size_t(message.size()),
                               reinterpret_cast<const unsigned char*>(content.constData()),
                               quint64(content.size()), nullptr, 0);
        }
        const QByteArray signature = detached(message);
        const QByteArray global = detached(signature + trustedComment);
        return QByteArrayLiteral("untrusted comment: signature from minisign secret key\n") +
               ((prehashed ? QByteArrayLiteral("ED") : QByteArrayLiteral("Ed")) + m_keyId +
                signature)
                   .toBase64() +
               "\ntrusted comment: " + trustedComment + '\n' + global.toBase64() + '\n';
    }

private:
    static QByteArray bytes(const unsigned char* data, size_t size) {
        return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    QByteArray detached(const QByteArray& message) const {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             quint64(message.size()), m_secret);
        return bytes(sig, sizeof sig);
    }

    bool m_ready = false;
    QByteArray m_keyId;
    unsigned char m_public[crypto_sign_PUBLICKEYBYTES] = {};
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES] = {};
};
