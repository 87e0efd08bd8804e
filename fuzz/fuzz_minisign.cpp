// The minisign check of a downloaded installer: the public key line of the settings, the
// ".minisig" file from the server and the installer itself.
//
// Input: the key line, then the four lines of the signature file, then the installer's
// bytes (each part may be cut short).
#include "FuzzSupport.h"

#include "update/Minisign.h"

namespace {

using update::SignatureCheck;

// The key line, the signature text and the file from one input.
struct Parts {
    QByteArray key;
    QByteArray signature;
    QByteArray file;
};

Parts split(const QByteArray& bytes) {
    Parts p;
    qsizetype at = 0;
    const auto nextLine = [&] {
        const qsizetype end = bytes.indexOf('\n', at);
        const qsizetype stop = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(at, stop - at);
        at = stop;
        return line;
    };
    p.key = nextLine();
    for (int i = 0; i < 4; ++i)
        p.signature += nextLine();
    p.file = bytes.mid(at);
    return p;
}

QString path(const char* name) {
    return fuzz::scratch().path() + u'/' + QLatin1String(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const Parts parts = split(bytes);
    const QString keyLine = QString::fromLatin1(parts.key);

    // Each parser on the whole input as well as on its part.
    update::parseSignature(bytes);
    update::parsePublicKey(QString::fromLatin1(bytes));

    const auto key = update::parsePublicKey(keyLine);
    if (key) {
        FUZZ_CHECK(key->keyId.size() == 8 && key->key.size() == 32);
        const QString again =
            QString::fromLatin1((QByteArray("Ed") + key->keyId + key->key).toBase64());
        const auto reread = update::parsePublicKey(again);
        FUZZ_CHECK(reread && reread->keyId == key->keyId && reread->key == key->key);
    }
    const auto sig = update::parseSignature(parts.signature);
    if (sig) {
        FUZZ_CHECK(sig->keyId.size() == 8 && sig->signature.size() == 64 &&
                   sig->globalSignature.size() == 64);
    }

    const QString file = path("update.exe");
    FUZZ_CHECK(fuzz::writeAll(file, parts.file));
    const SignatureCheck check = update::verifyFile(file, parts.signature, keyLine);
    // The checks come in their order: key, signature format, key id, then the contents.
    if (keyLine.trimmed().isEmpty()) {
        FUZZ_CHECK(check == SignatureCheck::NoKey);
        return 0;
    }
    if (!key) {
        FUZZ_CHECK(check == SignatureCheck::BadKey);
        return 0;
    }
    if (!sig) {
        FUZZ_CHECK(check == SignatureCheck::Malformed);
        return 0;
    }
    if (sig->keyId != key->keyId) {
        FUZZ_CHECK(check == SignatureCheck::WrongKey);
        return 0;
    }
    FUZZ_CHECK(check == SignatureCheck::Verified || check == SignatureCheck::BadSignature ||
               check == SignatureCheck::BadTrustedComment);
    FUZZ_CHECK(update::verifyFile(path("missing.exe"), parts.signature, keyLine) ==
               SignatureCheck::Unreadable);
    if (check != SignatureCheck::Verified)
        return 0;

    // A verified signature binds the file and the trusted comment: one byte more in
    // either is refused.
    FUZZ_CHECK(fuzz::writeAll(file, parts.file + 'x'));
    FUZZ_CHECK(update::verifyFile(file, parts.signature, keyLine) == SignatureCheck::BadSignature);
    FUZZ_CHECK(fuzz::writeAll(file, parts.file));
    QList<QByteArray> lines = parts.signature.split('\n');
    lines[2].insert(lines[2].indexOf("comment: ") + 9, 'x');
    FUZZ_CHECK(update::verifyFile(file, lines.join('\n'), keyLine) ==
               SignatureCheck::BadTrustedComment);
    return 0;
}
