#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks files signed with minisign (`minisign -S`): the default pre-hashed signatures
// ("ED", over the BLAKE2b-512 hash of the file) and the legacy ones ("Ed", over the file
// itself), each with its signed trusted comment.
namespace update {

enum class SignatureCheck {
    Verified,
    NoKey,             // no public key given
    BadKey,            // the public key is not a minisign Ed25519 key
    Malformed,         // the signature file is not in minisign's format
    WrongKey,          // signed with another key than the one given
    BadSignature,      // the file does not match its signature
    BadTrustedComment, // the trusted comment does not match its signature
    Unreadable         // the signed file cannot be read
};

struct MinisignPublicKey {
    QByteArray keyId; // 8 bytes
    QByteArray key;   // 32 bytes, Ed25519
};

struct MinisignSignature {
    bool prehashed = true;
    QByteArray keyId;           // 8 bytes
    QByteArray signature;       // 64 bytes
    QByteArray trustedComment;  // the text after "trusted comment: "
    QByteArray globalSignature; // 64 bytes, over signature + trusted comment
};

// The base64 line of a minisign public key file (surrounding blanks allowed).
std::optional<MinisignPublicKey> parsePublicKey(const QString& base64Line);

// The four lines of a ".minisig" file.
std::optional<MinisignSignature> parseSignature(const QByteArray& text);

// Verifies the file at `path` against the text of its ".minisig" file and the public key.
SignatureCheck verifyFile(const QString& path, const QByteArray& signatureText,
                          const QString& publicKeyLine);

} // namespace update
