/*
 * Checks the update rules: how the numeric prefix of a version text is read, when an update list
 * offers a newer version and what text it shows, and how a downloaded file's minisign signature is
 * judged. Each verify row names a Mutation. verify() signs a fresh file, applies that one change
 * to the file, the signature or the key, and then calls verifyFile, so every row starts from a
 * good signature. sameFormatAsMinisign runs the real minisign program in both directions: its
 * signatures must pass verifyFile, and the test signer's signatures must pass minisign.
 */
#include "MinisignTestSigner.h"
#include "update/Minisign.h"
#include "update/VersionRule.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using update::SignatureCheck;

namespace {

// Each value picks the one change verify() makes before checking. Prehashed and Legacy alter only
// the signing mode, so both must verify.
enum Mutation {
    Prehashed,
    Legacy,
    CrLfLineEnds,
    OtherKey,
    FileChanged,
    TrustedCommentChanged,
    GlobalSignatureMissing,
    UnknownAlgorithm,
    NotASignature,
    NoKey,
    NotAKey,
};

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Runs a program to its end; its exit code, or -1 when it did not run.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess p;
    // Standard error is merged in, so the captured output holds what the program prints on either
    // channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // Waits up to 60 seconds. A timeout or a crash both give -1 and leave the output untouched.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitCode();
}

} // namespace

class TestUpdateRules : public QObject {
    Q_OBJECT

private slots:
    // The rows pin down the reading. Blanks anywhere are skipped, and one optional leading sign is
    // allowed. Digits may hold at most one point, and there is no exponent. Reading stops at the
    // first other character, and text with no digits gives 0.
    void numericPrefix_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("digits") << "10" << 10.0;
        QTest::newRow("blanks anywhere") << " 1 1\t" << 11.0;
        QTest::newRow("text after the number") << "2 beta" << 2.0;
        QTest::newRow("no number") << "beta 2" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign") << "-3" << -3.0;
        QTest::newRow("plus and text") << "+4x" << 4.0;
        QTest::newRow("second point ends it") << "1.5.7" << 1.5;
        QTest::newRow("leading point") << " .5" << 0.5;
        QTest::newRow("no exponent") << "1e3" << 1.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("sign after digits ends it") << "7-1" << 7.0;
    }
    void numericPrefix() {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(update::numericPrefix(text), number);
    }

    // Parts compare as major, then minor, then revision. A lower earlier part blocks the offer
    // whatever follows, and an equal version is not offered. The shown text keeps each version
    // line as written: "2 beta" counts as major 2 yet appears verbatim. Each detail line, empty
    // ones too, ends with CR LF.
    void versionRule_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("program");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("shown");
        const QList<int> v1110{1, 1, 10};
        QTest::newRow("same version")
            << QStringList{"1", "1", "10", "Notes"} << v1110 << false << "";
        QTest::newRow("newer revision")
            << QStringList{"1", "1", "11", "Faster downloads."} << v1110 << true
            << "Version 1.1.11 is now available.\r\nFaster downloads.\r\n";
        QTest::newRow("older major, newer minor: no downgrade")
            << QStringList{"0", "2", "0"} << v1110 << false << "";
        QTest::newRow("text after a number is shown")
            << QStringList{"2 beta", "0", "0"} << v1110 << true
            << "Version 2 beta.0.0 is now available.\r\n";
        QTest::newRow("newer minor, lower revision")
            << QStringList{"1", "2", "0"} << v1110 << true << "Version 1.2.0 is now available.\r\n";
        QTest::newRow("older minor, higher revision")
            << QStringList{"1", "0", "99"} << v1110 << false << "";
        QTest::newRow("program 2.0.5, list 1.9.7")
            << QStringList{"1", "9", "7"} << QList<int>{2, 0, 5} << false << "";
        QTest::newRow("program 1.2.0, list 1.1.5")
            << QStringList{"1", "1", "5"} << QList<int>{1, 2, 0} << false << "";
        QTest::newRow("blank version lines") << QStringList{"", "", ""} << v1110 << false << "";
        QTest::newRow("details keep empty lines")
            << QStringList{"1", "1", "12", "a", "", "b"} << v1110 << true
            << "Version 1.1.12 is now available.\r\na\r\n\r\nb\r\n";
    }
    void versionRule() {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, program);
        QFETCH(bool, offered);
        QFETCH(QString, shown);
        // Every row has at least three lines, so a list must always be read. Only the offered rows
        // check the text.
        const auto list = update::readUpdateList(lines);
        QVERIFY(list);
        QCOMPARE(update::offersUpdate(*list, {program[0], program[1], program[2]}), offered);
        if (offered)
            QCOMPARE(update::offerText(*list), shown);
    }

    // Fewer than three lines give no list, so nothing can be offered.
    void shortListOffersNothing() {
        QVERIFY(!update::readUpdateList({}));
        QVERIFY(!update::readUpdateList({"9", "9"}));
    }

    void verify_data() {
        QTest::addColumn<int>("mutation");
        QTest::addColumn<int>("expected");
        // Both enums are stored as int to match the int columns.
        const auto row = [](const char* name, Mutation m, SignatureCheck c) {
            QTest::newRow(name) << int(m) << int(c);
        };
        row("pre-hashed signature", Prehashed, SignatureCheck::Verified);
        row("legacy signature", Legacy, SignatureCheck::Verified);
        row("CR LF line ends", CrLfLineEnds, SignatureCheck::Verified);
        row("signed with another key", OtherKey, SignatureCheck::WrongKey);
        row("file changed", FileChanged, SignatureCheck::BadSignature);
        row("trusted comment changed", TrustedCommentChanged, SignatureCheck::BadTrustedComment);
        row("global signature missing", GlobalSignatureMissing, SignatureCheck::Malformed);
        row("unknown algorithm", UnknownAlgorithm, SignatureCheck::Malformed);
        row("not a signature", NotASignature, SignatureCheck::Malformed);
        row("no key", NoKey, SignatureCheck::NoKey);
        row("not a key", NotAKey, SignatureCheck::BadKey);
    }
    void verify() {
        QFETCH(int, mutation);
        QFETCH(int, expected);
        MinisignTestSigner signer;
        // The second signer gives a valid signature from a different key for the OtherKey row.
        MinisignTestSigner other;
        QVERIFY(signer.isReady() && other.isReady());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("update.exe"));
        const QByteArray content = QByteArray(100000, 'x') + "installer";
        QVERIFY(writeFile(file, content));

        QString key = signer.publicKeyLine();
        // The second argument selects prehashed signing; only the Legacy row signs the content
        // directly.
        QByteArray sig = signer.sign(content, mutation != Legacy);
        switch (Mutation(mutation)) {
        case CrLfLineEnds:
            // Every LF becomes CR LF, and the signature must still verify.
            sig.replace("\n", "\r\n");
            break;
        case OtherKey:
            sig = other.sign(content);
            break;
        case FileChanged:
            // The signature still covers the original content while the file gains one byte.
            QVERIFY(writeFile(file, content + '!'));
            break;
        case TrustedCommentChanged:
            // This relies on the signer's trusted comment holding that timestamp text. The file
            // signature stays intact, so only the trusted comment check can fail.
            sig.replace("timestamp:1700000000", "timestamp:1800000000");
            break;
        case GlobalSignatureMissing:
            // Searching from two before the end skips the final newline. For "a\nb\nc\nd\n" (size
            // 8) the search from 6 finds index 5, and truncate(6) leaves "a\nb\nc\n". That drops
            // the last line, the global signature.
            sig.truncate(sig.lastIndexOf('\n', sig.size() - 2) + 1);
            break;
        case UnknownAlgorithm: {
            QList<QByteArray> lines = sig.split('\n');
            QByteArray raw = QByteArray::fromBase64(lines[1]);
            raw[1] = 'X';
            lines[1] = raw.toBase64();
            sig = lines.join('\n');
            break;
        }
        case NotASignature:
            // An error page served in place of a signature must come out Malformed, not as a key
            // mismatch.
            sig = "<html>Not found</html>";
            break;
        case NoKey:
            // An empty key must report NoKey rather than BadKey.
            key.clear();
            break;
        case NotAKey:
            key = QStringLiteral("RWQ-not-base64");
            break;
        default:
            break;
        }
        QCOMPARE(int(update::verifyFile(file, sig, key)), expected);
    }

    // Our reading and our test signatures against the minisign program itself.
    void sameFormatAsMinisign() {
        const QString minisign = QStandardPaths::findExecutable(QStringLiteral("minisign"));
        // The test fails, rather than skips, when minisign is not on the path.
        QVERIFY2(!minisign.isEmpty(), "minisign (scripts/packages.txt) is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("update.exe"));
        const QByteArray content("#!/bin/sh\necho installer\n");
        QVERIFY(writeFile(file, content));
        const QString pub = dir.filePath(QStringLiteral("key.pub"));
        const QString sec = dir.filePath(QStringLiteral("key.sec"));
        // -W makes a key without a password, so later signing needs no prompt.
        QCOMPARE(run(minisign, {"-G", "-W", "-p", pub, "-s", sec}), 0);
        QFile pubFile(pub);
        QVERIFY(pubFile.open(QIODevice::ReadOnly));
        // The public key file's second line is the bare key, the form verifyFile takes; a missing
        // line gives an empty key.
        const QString keyLine = QString::fromLatin1(pubFile.readAll().split('\n').value(1));

        for (const bool legacy : {false, true}) {
            const QString sigPath = dir.filePath(legacy ? "legacy.minisig" : "hashed.minisig");
            QStringList args{"-S", "-s", sec, "-m", file, "-x", sigPath};
            // -l makes a legacy signature of the whole file instead of its hash.
            if (legacy)
                args << "-l";
            QCOMPARE(run(minisign, args), 0);
            QFile sig(sigPath);
            QVERIFY(sig.open(QIODevice::ReadOnly));
            const QByteArray text = sig.readAll();
            // parseSignature must tell the two modes apart from the signature text alone.
            QCOMPARE(update::parseSignature(text)->prehashed, !legacy);
            QCOMPARE(int(update::verifyFile(file, text, keyLine)), int(SignatureCheck::Verified));
        }

        MinisignTestSigner signer;
        QVERIFY(signer.isReady());
        for (const bool prehashed : {true, false}) {
            const QString sigPath = dir.filePath(QStringLiteral("ours.minisig"));
            QVERIFY(writeFile(sigPath, signer.sign(content, prehashed)));
            QByteArray out;
            // -P takes the key line directly. Both the exit code and minisign's own message must
            // show that the signature and its trusted comment verified.
            QCOMPARE(run(minisign, {"-V", "-P", signer.publicKeyLine(), "-m", file, "-x", sigPath},
                         &out),
                     0);
            QVERIFY2(out.contains("Signature and comment signature verified"), out.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "test_update_rules.moc"
