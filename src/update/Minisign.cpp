/*
 * Verifies a downloaded file against a minisign signature with libsodium. The public key line and
 * the four-line signature text are parsed first, and the key ids are compared. The code then
 * builds the signed message, either the file's bytes or their BLAKE2b-512 hash, and checks the
 * Ed25519 signature over it. Last comes the global signature over the signature plus the trusted
 * comment. `verifyFile` reports the first check that fails, in that order.
 */
#include "update/Minisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

namespace update {

namespace {

constexpr int kKeyIdBytes = 8;
const QByteArray kUntrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray kTrustedPrefix = QByteArrayLiteral("trusted comment: ");

// The function-local static runs `sodium_init` once per process; a failure makes `verifyFile`
// answer BadKey.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Any character outside base64 aborts the decode, and the decoded length must match exactly, e.g.
// 2 + 8 + 32 = 42 bytes for a public key.
std::optional<QByteArray> strictBase64(const QByteArray& text, qsizetype expectedSize) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return std::nullopt;
    return decoded.decoded;
}

// The sizes were fixed by parsing: 64-byte signature, 32-byte key. Only a zero result from
// libsodium counts as valid.
bool verifyDetached(const QByteArray& signature, const QByteArray& message, const QByteArray& key) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

// What the file signature covers: the BLAKE2b-512 hash for pre-hashed signatures, else
// the file's bytes.
std::optional<QByteArray> signedMessage(const QString& path, bool prehashed) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Legacy signatures need the whole file in memory; pre-hashed ones stream it in 64 KiB chunks
    // instead.
    if (!prehashed) {
        QByteArray all = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return all;
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error returns no message rather than a hash of part of the file.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                  quint64(n));
    }
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()),
                             size_t(hash.size()));
    return hash;
}

} // namespace

std::optional<MinisignPublicKey> parsePublicKey(const QString& base64Line) {
    const auto bytes =
        strictBase64(base64Line.toLatin1(), 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES);
    // Layout: two algorithm bytes "Ed", then the 8-byte key id, then the 32-byte key.
    if (!bytes || !bytes->startsWith("Ed"))
        return std::nullopt;
    return MinisignPublicKey{bytes->mid(2, kKeyIdBytes), bytes->mid(2 + kKeyIdBytes)};
}

std::optional<MinisignSignature> parseSignature(const QByteArray& text) {
    // Splitting on LF and trimming CR accepts both line endings; a trailing newline adds an empty
    // fifth line, and lines past the fourth are ignored.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        while (line.endsWith('\r'))
            line.chop(1);
    }
    // The untrusted comment's text is never checked, only its prefix.
    if (lines.size() < 4 || !lines.at(0).startsWith(kUntrustedPrefix) ||
        !lines.at(2).startsWith(kTrustedPrefix))
        return std::nullopt;
    const auto sig = strictBase64(lines.at(1), 2 + kKeyIdBytes + crypto_sign_BYTES);
    const auto global = strictBase64(lines.at(3), crypto_sign_BYTES);
    if (!sig || !global)
        return std::nullopt;
    MinisignSignature s;
    // "ED" marks a signature over the file's hash, "Ed" one over the file itself; any other
    // algorithm is rejected.
    if (sig->startsWith("ED"))
        s.prehashed = true;
    else if (sig->startsWith("Ed"))
        s.prehashed = false;
    else
        return std::nullopt;
    s.keyId = sig->mid(2, kKeyIdBytes);
    s.signature = sig->mid(2 + kKeyIdBytes);
    // Kept without its prefix, since the global signature covers the signature bytes followed by
    // exactly this text.
    s.trustedComment = lines.at(2).mid(kTrustedPrefix.size());
    s.globalSignature = *global;
    return s;
}

SignatureCheck verifyFile(const QString& path, const QByteArray& signatureText,
                          const QString& publicKeyLine) {
    // A blank key is told apart from an unparsable one.
    if (publicKeyLine.trimmed().isEmpty())
        return SignatureCheck::NoKey;
    const auto key = parsePublicKey(publicKeyLine);
    if (!key || !sodiumReady())
        return SignatureCheck::BadKey;
    const auto sig = parseSignature(signatureText);
    if (!sig)
        return SignatureCheck::Malformed;
    // A key id mismatch ends the check before the file is read.
    if (sig->keyId != key->keyId)
        return SignatureCheck::WrongKey;
    const auto message = signedMessage(path, sig->prehashed);
    if (!message)
        return SignatureCheck::Unreadable;
    if (!verifyDetached(sig->signature, *message, key->key))
        return SignatureCheck::BadSignature;
    if (!verifyDetached(sig->globalSignature, sig->signature + sig->trustedComment, key->key))
        return SignatureCheck::BadTrustedComment;
    return SignatureCheck::Verified;
}

} // namespace update
