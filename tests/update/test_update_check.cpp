/*
 * Runs update::UpdateCheck end to end against a local TestHttpServer that serves the update list,
 * an installer shell script and its minisign signature, inside a fresh TempAppEnv for each case.
 * Each slot except updatesForm calls setUp first, which rebuilds server, environment, settings,
 * fetcher and check and clears every recorder. ScriptedOffer stands in for the user's answer,
 * ScriptedMessageBoxes records messages, and the HandOff lambdas append to m_handOff so the order
 * of the shutdown steps can be compared. Outcomes are read from SharedState flags, files left in
 * the application folder and the server's request counts.
 */
#include "MinisignTestSigner.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "update/UpdateCheck.h"
#include "update/UpdatesForm.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

const QString kList = QStringLiteral("/download/skyvane/ntvupdates.dat");
const QString kInstaller = QStringLiteral("/download/skyvane/update.exe");
const QString kSignature = QStringLiteral("/download/skyvane/update.exe.minisig");

// Answers the offer from a list and keeps what was offered.
class ScriptedOffer final : public update::UpdateOffer {
public:
    // Records each offer text and pops the next scripted answer; once the answers run out the
    // offer counts as declined, so an unscripted case never starts an install.
    bool offer(QWidget*, const QString& text) override {
        texts << text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QStringList texts;
    QList<bool> answers;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TestHttpServer::Response body(const QByteArray& bytes, int status = 200) {
    TestHttpServer::Response r;
    r.status = status;
    r.body = bytes;
    return r;
}

enum Refusal { NoKey, BadSignature, WrongKey, NoSignature, BrokenSignature, NoInstaller };

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempAppEnv> m_env;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<platform::HttpFetcher> m_fetcher;
    std::unique_ptr<update::UpdateCheck> m_check;
    ScriptedMessageBoxes m_boxes;
    ScriptedOffer m_offer;
    SharedState m_state;
    QStringList m_handOff; // the hand-off steps, in the order they ran
    MinisignTestSigner m_signer;
    QByteArray m_installer;

    // The installer script writes here, so this file existing shows the installer actually ran.
    QString ranFile() const { return m_env->root() + QStringLiteral("/installer-ran.txt"); }

    // A check against a fresh server and application folder; `publicKey` goes into the
    // settings file's [Update] group.
    void setUp(const QString& publicKey) {
        // The check is built from references to the fetcher and settings, and the fetcher from the
        // settings pointer, so they are released in the reverse order of construction.
        m_check.reset();
        m_fetcher.reset();
        m_settings.reset();
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_env.reset(); // puts the environment back before the next one is made
        m_env = std::make_unique<TempAppEnv>();
        QVERIFY(m_env->isValid());
        {
            QSettings ini(m_env->settingsFile(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Endpoints/vendorServer"), m_server->url(QString()));
            if (!publicKey.isEmpty())
                ini.setValue(QStringLiteral("Update/PublicKey"), publicKey);
        }
        m_settings = std::make_unique<platform::SettingsStore>(m_env->settingsFile());
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
        m_boxes.shown.clear();
        m_offer.texts.clear();
        m_offer.answers.clear();
        m_handOff.clear();
        // A default-constructed SharedState keeps flags from the previous case from carrying over.
        m_state = SharedState{};

        update::HandOff handOff;
        handOff.stopPlayer = [this] { m_handOff << QStringLiteral("stop player"); };
        handOff.waitForBrowsers = [this] { m_handOff << QStringLiteral("wait for views"); };
        handOff.removeTrayIcon = [this] { m_handOff << QStringLiteral("remove tray icon"); };
        handOff.endProcess = [this] { m_handOff << QStringLiteral("end process"); };
        m_check = std::make_unique<update::UpdateCheck>(*m_fetcher, *m_settings, m_boxes, m_state,
                                                        handOff);
        m_check->setOffer(&m_offer);
        m_check->setProgramFile(QStringLiteral("/opt/Sky Vane/bin/skyvane"));
        // Cleared so that a case set up with an empty publicKey has neither a settings key nor a
        // default key.
        m_check->setDefaultPublicKey(QString());

        // The installer writes its arguments and its working folder where the test looks.
        m_installer =
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" \"$(pwd)\" > '" + ranFile().toUtf8() + "'\n";
        // Version fields 1, 1, 11 and a details line; the offer reads "Version 1.1.11", and the
        // same-version row of listOutcome uses 1, 1, 10.
        m_server->setResponse(kList, body("1\r\n1\r\n11\r\nFaster downloads.\r\n"));
        m_server->setResponse(kInstaller, body(m_installer));
        // Signed with m_signer in the default pre-hashed mode, so the key line from
        // m_signer.publicKeyLine() matches it.
        m_server->setResponse(kSignature, body(m_signer.sign(m_installer)));
    }

private slots:
    // Every case signs with m_signer, so a failed libsodium start stops the run here rather than
    // in each case.
    void initTestCase() { QVERIFY(m_signer.isReady()); }

    void signedInstallerTakesOver_data() {
        QTest::addColumn<bool>("prehashed");
        QTest::newRow("pre-hashed signature") << true;
        QTest::newRow("legacy signature") << false;
    }
    void signedInstallerTakesOver() {
        QFETCH(bool, prehashed);
        setUp(m_signer.publicKeyLine());
        // Replaces the signature from setUp so the legacy row gets an "Ed" signature over the raw
        // installer bytes.
        m_server->setResponse(kSignature, body(m_signer.sign(m_installer, prehashed)));
        m_offer.answers = {true};

        m_check->CheckForUpdates();

        QCOMPARE(m_offer.texts.size(), 1);
        QVERIFY(m_offer.texts.first().startsWith("Version 1.1.11 is now available.\r\n"));
        QCOMPARE(m_boxes.count(), 0);
        // Each hand-off step must run once, in exactly this order.
        QCOMPARE(m_handOff,
                 QStringList({"stop player", "wait for views", "remove tray icon", "end process"}));
        // The installer runs on its own; its one argument is the program's name.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(ranFile()).count('\n'), 3, 30000);
        QCOMPARE(QString::fromUtf8(readAll(ranFile())).split(u'\n', Qt::SkipEmptyParts),
                 QStringList({"1", "\\skyvane", m_env->home()}));

        const QFile::Permissions perms = QFile::permissions(m_env->path("Update.exe"));
        QVERIFY(perms & QFile::ExeOwner);
        // The saved installer must be executable by its owner and carry no group or other
        // permissions.
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)));
        // The downloaded signature file is removed after verification.
        QVERIFY(!QFile::exists(m_env->path("Update.exe.minisig")));
        // Written to disk at once: the process ends without the usual shutdown.
        QVERIFY(readAll(m_env->settingsFile()).contains("Last%20Update="));
        QVERIFY(m_state.UpdateFetchOk);
    }

    void refusedInstallerStartsNothing_data() {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("message");
        const QString lead = QStringLiteral("The update was not installed: ");
        QTest::newRow("no key") << int(NoKey)
                                << lead + "no public key for checking its signature is set.";
        QTest::newRow("bad signature")
            << int(BadSignature) << lead + "the downloaded file does not match its signature.";
        QTest::newRow("wrong key")
            << int(WrongKey) << lead + "it was signed with a key this program does not trust.";
        QTest::newRow("no signature")
            << int(NoSignature) << lead + "its signature could not be downloaded.";
        QTest::newRow("malformed signature")
            << int(BrokenSignature) << lead + "its signature file is not valid.";
        QTest::newRow("installer not fetched") << int(NoInstaller) << "Unable to download Update.";
    }
    void refusedInstallerStartsNothing() {
        QFETCH(int, refusal);
        QFETCH(QString, message);
        // A second key pair with its own key id, used only by the wrong-key row.
        MinisignTestSigner other;
        setUp(refusal == NoKey ? QString() : m_signer.publicKeyLine());
        switch (Refusal(refusal)) {
        case BadSignature:
            // Signs different bytes, so the downloaded installer no longer matches a signature
            // made with the trusted key.
            m_server->setResponse(kSignature, body(m_signer.sign(m_installer + "# changed\n")));
            break;
        case WrongKey:
            m_server->setResponse(kSignature, body(other.sign(m_installer)));
            break;
        case NoSignature:
            m_server->setResponse(kSignature, body("Not Found", 404));
            break;
        case BrokenSignature:
            m_server->setResponse(kSignature, body("untrusted comment: \nnonsense\n"));
            break;
        case NoInstaller:
            m_server->setResponse(kInstaller, body("Not Found", 404));
            break;
        default:
            break;
        }
        // A leftover from an earlier attempt goes too.
        QFile old(m_env->path("Update.exe"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        m_offer.answers = {true};

        m_check->CheckForUpdates();

        QCOMPARE(m_boxes.count(), 1);
        QCOMPARE(m_boxes.lastText(), message);
        // No hand-off step ran, so the program would go on running.
        QVERIFY(m_handOff.isEmpty());
        QVERIFY(!QFile::exists(m_env->path("Update.exe")));
        QVERIFY(!QFile::exists(m_env->path("Update.exe.minisig")));
        QVERIFY(!QFile::exists(ranFile()));
        // The list still counts as newer even though the install was refused.
        QVERIFY(m_state.UpdateAvailable);
        // Without a key nothing is fetched that could not be checked.
        QCOMPARE(m_server->requestCount(kInstaller), refusal == NoKey ? 0 : 1);
    }

    void answerNoOffersAgainNextTime() {
        setUp(m_signer.publicKeyLine());
        // Two declines: one for the startup check and one for the tray check.
        m_offer.answers = {false, false};
        m_check->CheckForUpdates();
        QCOMPARE(m_offer.texts.size(), 1);
        QVERIFY(m_state.UpdateAvailable);
        m_check->CheckForUpdatesFromTray();
        QCOMPARE(m_offer.texts.size(), 2);
        QCOMPARE(m_boxes.count(), 0);
        // Declining both times means the installer is never requested.
        QCOMPARE(m_server->requestCount(kInstaller), 0);
        QVERIFY(m_handOff.isEmpty());
    }

    void listOutcome_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fetchOk");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QByteArray>("stored"); // ntvupdates.dat afterwards
        // An empty array in the stored column means no ntvupdates.dat may exist afterwards.
        const QByteArray none;
        QTest::newRow("same version") << QByteArray("1\r\n1\r\n10\r\n") << 200 << true << false
                                      << QByteArray("1\r\n1\r\n10\r\n");
        QTest::newRow("newer, lone LF kept in a line")
            << QByteArray("1\r\n1\r\n11\r\na\nb") << 200 << true << true
            << QByteArray("1\r\n1\r\n11\r\na\nb\r\n");
        QTest::newRow("two lines")
            << QByteArray("9\r\n9") << 200 << false << false << QByteArray("9\r\n9\r\n");
        QTest::newRow("not found")
            << QByteArray("9\r\n9\r\n9\r\n") << 404 << false << false << none;
        QTest::newRow("over the size cap")
            << QByteArray("9\r\n9\r\n9\r\n") + QByteArray(platform::TextListMaxBytes, 'x') << 200
            << false << false << none;
    }
    void listOutcome() {
        QFETCH(QByteArray, list);
        QFETCH(int, status);
        QFETCH(bool, fetchOk);
        QFETCH(bool, offered);
        QFETCH(QByteArray, stored);
        setUp(m_signer.publicKeyLine());
        m_server->setResponse(kList, body(list, status));
        m_check->CheckForUpdatesFromTray();
        QCOMPARE(m_state.UpdateFetchOk, fetchOk);
        QCOMPARE(m_state.UpdateAvailable, offered);
        QCOMPARE(m_offer.texts.size(), offered ? 1 : 0);
        if (offered)
            QCOMPARE(m_boxes.count(), 0);
        else
            QCOMPARE(m_boxes.lastText(), QStringLiteral("No Updates available at present"));
        // The temporary file must be gone whichever way the fetch went.
        QVERIFY(!QFile::exists(m_env->path("ntvupdates.tmp")));
        QCOMPARE(QFile::exists(m_env->path("ntvupdates.dat")), !stored.isEmpty());
        QCOMPARE(readAll(m_env->path("ntvupdates.dat")), stored);
    }

    // A failed fetch leaves the result of an earlier check of the run.
    void failedFetchKeepsEarlierFinding() {
        setUp(m_signer.publicKeyLine());
        // No answers are scripted, so this first offer is declined and nothing is installed.
        m_check->CheckForUpdates();
        QVERIFY(m_state.UpdateAvailable);
        m_server->setResponse(kList, body("gone", 500));
        m_check->CheckForUpdatesFromTray();
        QVERIFY(!m_state.UpdateFetchOk);
        QVERIFY(m_state.UpdateAvailable);
        // Unlike the not-found row of listOutcome, where there is no earlier finding and the
        // no-updates box appears, no box is shown here.
        QCOMPARE(m_boxes.count(), 0);
    }

    void updatesForm() {
        UpdatesForm form(QStringLiteral("Version 1.1.11 is now available.\r\n"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Update Available"));
        QCOMPARE(form.Label1->text(), QStringLiteral("Updates are available for this product. "));
        QCOMPARE(form.Label2->text(), QStringLiteral("Do you want to update this software now?"));
        QCOMPARE(form.Label3->text(), QStringLiteral("Update Details"));
        QCOMPARE(form.UPText->objectName(), QStringLiteral("UPText"));
        QVERIFY(form.UPText->isReadOnly());
        // Three list lines: the version line and an empty line.
        QCOMPARE(form.UPText->toPlainText().split(u'\n'),
                 QStringList({"Version 1.1.11 is now available.", ""}));
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        form.show();
        // Positions are compared after show(), once the layout has placed the buttons; Command1
        // must sit left of Command2.
        QVERIFY(form.Command1->x() < form.Command2->x());

        for (const bool yes : {true, false}) {
            UpdatesForm asked(QStringLiteral("Version 2.0.0 is now available.\r\n"));
            asked.show();
            // Command1 accepts and Command2 declines; either click must hide the form.
            QTest::mouseClick(yes ? asked.Command1 : asked.Command2, Qt::LeftButton);
            QVERIFY(!asked.isVisible());
            QCOMPARE(asked.UpdateAccepted(), yes);
        }
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
