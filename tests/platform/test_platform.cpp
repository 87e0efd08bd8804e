/*
 * Tests translating drive-letter paths to this system, resolving paths without regard to case
 * while folders change under the resolver, reading and writing CR LF text with per-line decoding,
 * replacing files atomically, the settings store and its server endpoints, installing shipped
 * data, the single-instance lock and starting detached programs. The helpers in the anonymous
 * namespace write and read raw bytes, run commands in a separate shell as an outside program
 * would, and set a folder's times. Tests of settings and of the program folder make a TempAppEnv
 * first; the store, appFolder and appFile then use its home and settings file.
 */
#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/TextFile.h"
#include "platform/Version.h"
#include "support/TempAppEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// WriteOnly truncates a file that exists; a failed open fails the test but returns only from this
// helper, and the file is closed when f goes out of scope.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so the caller's comparison fails instead
    // of the test stopping here.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Runs a shell command as another program would, with the folder as $1.
bool shell(const QString& command, const QString& folder) {
    // The arguments after the script become $0 and $1, so a folder with spaces stays one word when
    // the command quotes "$1"; true only for exit status 0, so a crash or a failed start also
    // gives false.
    return QProcess::execute(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), command, QStringLiteral("sh"), folder}) == 0;
}

// Sets a folder's modification time to one fixed moment long ago, as for a folder left
// alone, or on a file system whose clock did not move between two changes.
bool ageFolder(const QString& folder) {
    // times[0] is the access time and times[1] the modification time, both set to the same value;
    // flags 0 follow a symbolic link. Calling it again gives the folder back that same time.
    struct timespec times[2];
    times[0].tv_sec = 1577836800; // 2020-01-01
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0) == 0;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void nativePath_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        // A drive letter in either case, with or without a separator after it, stands for the home
        // folder; backslashes become slashes and a trailing separator is kept, while "C:" alone
        // gives the home path without one.
        QTest::newRow("drive folder") << "C:\\Soho\\" << home + "/Soho/";
        QTest::newRow("drive lower case, slashes") << "c:/Soho/x.jpg" << home + "/Soho/x.jpg";
        QTest::newRow("drive alone") << "C:" << home;
        QTest::newRow("drive without separator") << "C:Soho" << home + "/Soho";
        QTest::newRow("native path kept") << "/data/soho/"
                                          << "/data/soho/";
        QTest::newRow("mixed separators") << "\\data/soho\\a"
                                          << "/data/soho/a";
        // A relative path stays relative; only its separators change.
        QTest::newRow("relative") << "Soho\\a.jpg"
                                  << "Soho/a.jpg";
        QTest::newRow("empty") << ""
                               << "";
    }
    void nativePath() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(platform::nativePath(text), expected);
    }

    void caseInsensitiveResolution() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("Soho/Images"));
        writeBytes(dir.path() + "/Soho/Channels.dat", "x");
        const QString root = dir.path();

        // Each existing component is matched regardless of case and comes back in its spelling on
        // disk, trailing slash included; from the first missing component on, the rest is kept as
        // given.
        QCOMPARE(platform::resolvePath(root + "/soho/channels.DAT"), root + "/Soho/Channels.dat");
        QCOMPARE(platform::resolvePath(root + "/SOHO/images/"), root + "/Soho/Images/");
        // A new file keeps the spelling given, inside the folder that exists.
        QCOMPARE(platform::resolvePath(root + "/soho/User channels.dat"),
                 root + "/Soho/User channels.dat");
        QCOMPARE(platform::resolvePath(root + "/none/Deeper/x"), root + "/none/Deeper/x");

        // FileExists resolves the same way, takes backslashes and folders, and is false for an
        // empty path.
        QVERIFY(platform::FileExists(root + "/SOHO/CHANNELS.DAT"));
        QVERIFY(platform::FileExists(root + "/soho"));
        QVERIFY(platform::FileExists(root + "\\soho\\images\\"));
        QVERIFY(!platform::FileExists(root + "/soho/missing.dat"));
        QVERIFY(!platform::FileExists(QString()));

        // DeleteFile resolves too: it removes the file under its real name and gives false once
        // the file is gone or for a folder.
        QVERIFY(platform::DeleteFile(root + "/soho/channels.dat"));
        QVERIFY(!QFile::exists(root + "/Soho/Channels.dat"));
        QVERIFY(!platform::DeleteFile(root + "/soho/channels.dat"));
        QVERIFY(!platform::DeleteFile(root + "/soho")); // a folder is never deleted
    }

    // Changes made by the program or by another one, in quick succession, are seen at
    // the very next look-up: with the kernel's change notices, and without them, where
    // only the folder's time stamps tell (including a folder whose modification time
    // did not move, as on a file system with a coarse clock).
    void resolverSeesEveryChange_data() {
        // watches turns kernel change notices on or off; aged puts the folder's times back before
        // each step, so in those rows the time stamps alone cannot tell a change.
        QTest::addColumn<bool>("watches");
        QTest::addColumn<bool>("aged");
        QTest::newRow("change notices") << true << false;
        QTest::newRow("change notices, quiet folder") << true << true;
        QTest::newRow("time stamps only") << false << false;
        QTest::newRow("time stamps only, quiet folder") << false << true;
    }
    void resolverSeesEveryChange() {
        QFETCH(bool, watches);
        QFETCH(bool, aged);
        // The switch holds for the whole process; the scope guard turns notices back on even when
        // a failed check returns early, so later tests start with the default.
        platform::resolverUsesFolderWatches(watches);
        const auto restore = qScopeGuard([] { platform::resolverUsesFolderWatches(true); });
        QTemporaryDir dir;
        const QString d = dir.path();
        for (int i = 0; i < 200; ++i)
            writeBytes(d + QStringLiteral("/other %1.jpg").arg(i), "x");
        // Gives just the file name of the resolved path; when nothing matches, the asked spelling
        // comes back, as at the first step.
        const auto name = [&](const QString& asked) {
            return QFileInfo(platform::resolvePath(d + u'/' + asked)).fileName();
        };
        // Before each step the folder may get back the time stamp it had before.
        const auto step = [&] {
            // QVERIFY here fails the test but returns only from the lambda.
            if (aged)
                QVERIFY(ageFolder(d));
        };

        step();
        QCOMPARE(name("photo.jpg"), QString("photo.jpg")); // nothing there yet
        // The file is created, renamed to another case and removed by this process; each change
        // must show at the very next look-up.
        writeBytes(d + "/Photo.JPG", "a");
        QCOMPARE(name("photo.jpg"), QString("Photo.JPG"));
        step();
        QVERIFY(QFile::rename(d + "/Photo.JPG", d + "/PHOTO.jpg"));
        QCOMPARE(name("photo.jpg"), QString("PHOTO.jpg"));
        step();
        QVERIFY(QFile::remove(d + "/PHOTO.jpg"));
        QCOMPARE(name("photo.jpg"), QString("photo.jpg"));

        step();
        QCOMPARE(name("notes.txt"), QString("notes.txt"));
        // The same three changes again, made by a separate shell process.
        QVERIFY(shell(QStringLiteral("echo x > \"$1/NOTES.TXT\""), d));
        QCOMPARE(name("notes.txt"), QString("NOTES.TXT"));
        step();
        QVERIFY(shell(QStringLiteral("mv \"$1/NOTES.TXT\" \"$1/Notes.txt\""), d));
        QCOMPARE(name("notes.txt"), QString("Notes.txt"));
        step();
        QVERIFY(shell(QStringLiteral("rm \"$1/Notes.txt\""), d));
        // Asked in yet another spelling after the removal, the name comes back unchanged, so no
        // removed spelling lingers.
        QCOMPARE(name("NOTES.txt"), QString("NOTES.txt"));

        // A change after which the modification time is what it was still shows.
        step();
        QCOMPARE(name("late.dat"), QString("late.dat"));
        writeBytes(d + "/LATE.DAT", "a");
        // In aged rows the folder's times after the write equal those before it, yet the look-up
        // must still find LATE.DAT.
        step();
        QCOMPARE(name("late.dat"), QString("LATE.DAT"));

        // The folder itself replaced by another of the same name.
        QVERIFY(
            shell(QStringLiteral("rm -r \"$1\" && mkdir \"$1\" && echo x > \"$1/NEW.DAT\""), d));
        step();
        // The shell removed the folder and made a new one at the same path; the new file is found
        // and the old folder's LATE.DAT no longer answers for late.dat.
        QCOMPARE(name("new.dat"), QString("NEW.DAT"));
        QCOMPARE(name("late.dat"), QString("late.dat"));
    }

    // The folder's matching files come from the index, as a sorted listing of the
    // folder would give them, before and after changes.
    void matchingFilesAsAListingWould_data() {
        QTest::addColumn<QString>("pattern");
        // Rows cover the *, ? and [ab] wildcards, a pattern in other case, and a plain name.
        QTest::newRow("a collection") << "Soho EIT 171 Large*.jpg";
        QTest::newRow("every name with a dot") << "*.*";
        QTest::newRow("other case") << "SOHO eit 171 LARGE*.JPG";
        QTest::newRow("single characters") << "a?c.TXT";
        QTest::newRow("a set") << "[ab]*";
        QTest::newRow("no wildcard") << "abc.txt";
    }
    void matchingFilesAsAListingWould() {
        QFETCH(QString, pattern);
        QTemporaryDir dir;
        const QString d = dir.path();
        // Beside real matches, the names include a .part ending, a file starting with a dot, a
        // folder and two symbolic links, one broken, all spelled to match the collection pattern;
        // whatever QDir includes or leaves out of these, matchingFiles must agree.
        for (const char* name :
             {"Soho EIT 171 Large 20050101_0100.jpg", "soho eit 171 large 20050101_0000.JPG",
              "Soho EIT 171 Large 20050101_0200.jpg.part", "Soho EIT 171 Medium 20050101_0100.jpg",
              "abc.txt", "aXc.txt", "ABD.TXT", "b", ".Soho EIT 171 Large hidden.jpg", "_x.jpg"})
            writeBytes(d + u'/' + QString::fromUtf8(name), "x");
        QVERIFY(QDir(d).mkdir("Soho EIT 171 Large folder.jpg"));
        QVERIFY(QFile::link(d + "/abc.txt", d + "/Soho EIT 171 Large link.jpg"));
        QVERIFY(QFile::link(d + "/nowhere", d + "/Soho EIT 171 Large broken.jpg"));
        const auto listing = [&] {
            // The reference is QDir's listing of files only, hidden ones left out, sorted by name
            // without regard to case.
            return QDir(d).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        };
        // The second look-up passes the folder with a trailing slash, after one file added to the
        // collection, another added and one removed.
        QCOMPARE(platform::matchingFiles(d, pattern), listing());
        // Every pattern matches something, so the first comparison is not between two empty lists.
        QVERIFY(!listing().isEmpty());
        writeBytes(d + "/Soho EIT 171 Large 20050101_0050.jpg", "x");
        writeBytes(d + "/abe.txt", "x");
        QVERIFY(QFile::remove(d + "/abc.txt"));
        QCOMPARE(platform::matchingFiles(d + u'/', pattern), listing());
    }

    void splitLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("anyLineEnd");
        QTest::addColumn<QStringList>("expected");
        // With CrOnly, a CR or a CR LF ends a line and a lone LF stays inside it; Any splits on LF
        // as well. A last line needs no line end, and empty input gives no lines.
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << false << QStringList{"a", "b"};
        QTest::newRow("CR only") << QByteArray("a\rb\r") << false << QStringList{"a", "b"};
        QTest::newRow("LF only is one line")
            << QByteArray("a\nb\n") << false << QStringList{"a\nb\n"};
        QTest::newRow("LF only, any line end")
            << QByteArray("a\nb\n") << true << QStringList{"a", "b"};
        QTest::newRow("no final line end")
            << QByteArray("a\r\nb") << false << QStringList{"a", "b"};
        QTest::newRow("blank lines kept")
            << QByteArray("a\r\n\r\n\r\nb\r\n") << false << QStringList{"a", "", "", "b"};
        // For CR CR LF, the first CR ends "a", then CR LF ends an empty line.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\n") << false << QStringList{"a", ""};
        QTest::newRow("empty") << QByteArray() << false << QStringList{};
        // Each line is decoded on its own: as UTF-8 when its bytes are valid UTF-8, otherwise as
        // Windows-1252, so the mixed row gives é from either encoding.
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9\r\n") << false << QStringList{u"Café"_qs};
        QTest::newRow("Windows-1252") << QByteArray("\x93Sky\x94 \xe9t\xe9\r\n") << false
                                      << QStringList{u"\u201cSky\u201d \u00e9t\u00e9"_qs};
        QTest::newRow("mixed per line")
            << QByteArray("\xe9\r\n\xc3\xa9\r\n") << false << QStringList{u"é"_qs, u"é"_qs};
        // Only one byte-order mark at the very start of the input is dropped; a second one, or one
        // at the start of a later line, stays as U+FEFF.
        QTest::newRow("byte order mark opens the file") << QByteArray("\xef\xbb\xbf"
                                                                      "a\r\n")
                                                        << false << QStringList{"a"};
        QTest::newRow("U+FEFF inside is text")
            << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                          "a\r\n\xef\xbb\xbf"
                          "b\r\n")
            << false << QStringList{u"\ufeffa"_qs, u"\ufeffb"_qs};
    }
    void splitLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, anyLineEnd);
        QFETCH(QStringList, expected);
        QCOMPARE(platform::splitLines(bytes, anyLineEnd ? platform::LineEnds::Any
                                                        : platform::LineEnds::CrOnly),
                 expected);
    }

    void writerUsesCrLfAndUtf8() {
        // Every line, the last included, is followed by CR LF and encoded as UTF-8, with no
        // byte-order mark in front.
        QCOMPARE(platform::encodeLines({"a", "", u"é"_qs}), QByteArray("a\r\n\r\n\xc3\xa9\r\n"));
        // Lines beginning with U+FEFF read back as written.
        const QStringList marks{u"\ufeffa"_qs, u"\ufeff"_qs};
        // splitLines drops one leading byte-order mark, so this round trip holds only if
        // encodeLines keeps a first line that begins with U+FEFF from losing it.
        QCOMPARE(platform::splitLines(platform::encodeLines(marks)), marks);
        QTemporaryDir dir;
        const QString path = dir.path() + "/list.dat";
        QVERIFY(platform::writeTextLines(path, {"one", "two"}));
        QCOMPARE(readBytes(path), QByteArray("one\r\ntwo\r\n"));
        QStringList back;
        // Read back under another spelling, through the resolver.
        QVERIFY(platform::readTextLines(dir.path() + "/LIST.DAT", back));
        QCOMPARE(back, (QStringList{"one", "two"}));
    }

    void atomicReplaceFailingHalfWayKeepsOldFile() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Channels.dat";
        writeBytes(path, "old content\r\n");
        // The writer returns false after writing part of the content: atomicReplace fails, the old
        // bytes stay, and no temporary file is left in the folder.
        const bool ok = platform::atomicReplace(path, [](QIODevice& dev) {
            dev.write("new half");
            return false; // e.g. the source of the new content broke off
        });
        QVERIFY(!ok);
        QCOMPARE(readBytes(path), QByteArray("old content\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Channels.dat"});

        QVERIFY(platform::atomicReplace(path, QByteArray("new\r\n")));
        QCOMPARE(readBytes(path), QByteArray("new\r\n"));
        // Through the resolver: another spelling replaces the same file.
        QVERIFY(platform::atomicReplace(dir.path() + "/channels.DAT", QByteArray("again\r\n")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Channels.dat"});
        QCOMPARE(readBytes(path), QByteArray("again\r\n"));
    }

    void badInputGivesDefinedResults() {
        QTemporaryDir dir;
        QStringList lines{"stale"};
        // On failure readTextLines empties the list it was given, so the stale entry is gone.
        QVERIFY(!platform::readTextLines(dir.path() + "/missing.dat", lines));
        QVERIFY(lines.isEmpty());
        QVERIFY(!platform::readTextLines(dir.path(), lines)); // a folder
        QVERIFY(!platform::readTextLines(QString(), lines));
        // atomicReplace does not create missing folders; the write fails.
        QVERIFY(!platform::atomicReplace(dir.path() + "/no/such/folder/x.dat", QByteArray("x")));

        // A file that is not text still reads, line by line, without loss of the bytes
        // that form valid lines.
        writeBytes(dir.path() + "/binary.dat", QByteArray("\x00\xff\x01\rabc\r", 7));
        QVERIFY(platform::readTextLines(dir.path() + "/binary.dat", lines));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), QString("abc"));
        // The first line, bytes 00, FF and 01, is not valid UTF-8, so it is decoded as
        // Windows-1252, one character per byte.
        QCOMPARE(lines.at(0).size(), 3);
    }

    void settingsRoundTrip() {
        TempAppEnv env;
        {
            // The first store is destroyed at the end of this block, before a second one reads the
            // file; keys with spaces and values with slashes, backslashes and commas must come
            // back as set.
            platform::SettingsStore store;
            QCOMPARE(store.fileName(), env.settingsFile());
            QCOMPARE(store.get("NeverWritten"), QString());
            store.set("AutoTV", "1");
            store.set("Last Update", "13/12/2026 10:00:00");
            store.set("Soho EIT 171-Small", "True");
            store.set("SohoSavePath", "C:\\Soho\\");
            store.set("Channel", "Nasa TV, the main channel");
        }
        platform::SettingsStore again;
        QCOMPARE(again.get("AutoTV"), QString("1"));
        QCOMPARE(again.get("Last Update"), QString("13/12/2026 10:00:00"));
        QCOMPARE(again.get("Soho EIT 171-Small"), QString("True"));
        QCOMPARE(again.get("SohoSavePath"), QString("C:\\Soho\\"));
        QCOMPARE(again.get("Channel"), QString("Nasa TV, the main channel"));
        QVERIFY(!again.hadFormatError());
        const QByteArray ini = readBytes(env.settingsFile());
        // The values sit in a [Data] section of the file.
        QVERIFY(ini.contains("[Data]"));
    }

    void settingsFileThatIsNotIni() {
        TempAppEnv env;
        // The settings file's folder has to exist before the test can write into it.
        QDir().mkpath(env.config() + "/Skyvane");
        // The length 30 is given because the bytes begin with a NUL.
        const QByteArray garbage("\x00\x01 this is not settings\nat all", 30);
        writeBytes(env.settingsFile(), garbage);
        platform::SettingsStore store;
        // An unreadable file leaves the store empty but still usable for set and get.
        QVERIFY(store.hadFormatError());
        QCOMPARE(store.get("AutoTV"), QString());
        store.set("AutoTV", "0");
        QCOMPARE(store.get("AutoTV"), QString("0"));
        // The unreadable file is kept aside, not lost.
        QCOMPARE(readBytes(env.settingsFile() + ".bad"), garbage);
    }

    // Qt reads a file with a byte-order mark or a stray line; every key it reads stays.
    void settingsFileWithOddLinesKeepsItsKeys_data() {
        QTest::addColumn<QByteArray>("content");
        // Each row holds AutoTV and Volume around something odd: a byte-order mark before the
        // section, a line without =, or a blank line and a lone brace.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Data]\r\nAutoTV=0\r\nVolume=20\r\n");
        QTest::newRow("line without =")
            << QByteArray("[Data]\nAutoTV=0\nsomething a person typed\nVolume=20\n");
        QTest::newRow("both") << QByteArray("\xEF\xBB\xBF[Data]\nAutoTV=0\n\n}\nVolume=20\n");
    }
    void settingsFileWithOddLinesKeepsItsKeys() {
        QFETCH(QByteArray, content);
        TempAppEnv env;
        QDir().mkpath(env.config() + "/Skyvane");
        writeBytes(env.settingsFile(), content);
        {
            platform::SettingsStore store;
            // None of these counts as a format error.
            QVERIFY(!store.hadFormatError());
            QCOMPARE(store.get("AutoTV"), QString("0"));
            QCOMPARE(store.get("Volume"), QString("20"));
            // The reopened store must still have the two old keys beside this new one.
            store.set("KeepOnTop", "1");
        }
        QVERIFY(!QFile::exists(env.settingsFile() + ".bad"));
        platform::SettingsStore again;
        QCOMPARE(again.get("AutoTV"), QString("0"));
        QCOMPARE(again.get("Volume"), QString("20"));
        QCOMPARE(again.get("KeepOnTop"), QString("1"));
    }

    void storeReadsWhatItWrote() {
        // A stray CR splits a line for the settings reader, leaving "=1", a key without a
        // name; such a file is kept aside at once instead of being rewritten into one the
        // store refuses at the next start.
        TempAppEnv env;
        QDir().mkpath(env.config() + "/Skyvane");
        // The stray CR makes "AutoTV" one line and "=1" another; after the set and a reopen, the
        // store has no format error and keeps the new value.
        writeBytes(env.settingsFile(), "[Data]\nAutoTV\r=1\nVolume=5\n");
        {
            platform::SettingsStore store;
            store.set("Channel", "Nasa TV");
        }
        platform::SettingsStore again;
        QVERIFY(!again.hadFormatError());
        QCOMPARE(again.get("Channel"), QString("Nasa TV"));
    }

    void endpoints_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        // An http address is taken with a trailing slash removed; an empty value, another scheme
        // or a word that is not an address falls back to the default.
        QTest::newRow("none") << "" << platform::defaultEndpoint("sohoServer");
        QTest::newRow("override") << "http://127.0.0.1:8080"
                                  << "http://127.0.0.1:8080";
        QTest::newRow("trailing slash") << "http://127.0.0.1:8080/"
                                        << "http://127.0.0.1:8080";
        QTest::newRow("not http") << "file:///etc" << platform::defaultEndpoint("sohoServer");
        QTest::newRow("not an address") << "soho" << platform::defaultEndpoint("sohoServer");
    }
    void endpoints() {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        TempAppEnv env;
        // For the empty row no settings file is written at all.
        if (!configured.isEmpty()) {
            QDir().mkpath(env.config() + "/Skyvane");
            writeBytes(env.settingsFile(), "[Endpoints]\nsohoServer=" + configured.toUtf8() + "\n");
        }
        platform::SettingsStore store;
        QCOMPARE(store.endpoint("sohoServer"), expected);
    }

    void endpointDefaults() {
        // Every listed id must have a default that parses as a URL with a host.
        const QStringList ids{"sohoServer",         "kscVideoServer",  "countdownServer",
                              "trackingServer",     "sightingsServer", "scienceServer",
                              "heavensAboveServer", "nasaPortalServer"};
        for (const QString& id : ids) {
            const QUrl url(platform::defaultEndpoint(id));
            QVERIFY2(url.isValid() && !url.host().isEmpty(), qPrintable(id));
        }
        // The vendor's server is the copy of its site shipped with the program.
        const QUrl vendor(platform::defaultEndpoint("vendorServer"));
        QVERIFY(vendor.isLocalFile());
        QCOMPARE(vendor.toLocalFile(), platform::shippedSiteFolder());
        // An unknown id gives an empty string.
        QCOMPARE(platform::defaultEndpoint("noSuchServer"), QString());
    }

    void shippedDataIsCopiedWithoutOverwriting() {
        TempAppEnv env;
        QTemporaryDir shipped;
        writeBytes(shipped.path() + "/Channels.dat", "shipped");
        writeBytes(shipped.path() + "/sites.dat", "shipped sites");
        writeBytes(shipped.path() + "/loading.htm", "<title>loading</title>");
        // Already there, in another spelling, and changed by the user.
        writeBytes(env.home() + "/channels.dat", "mine");
        writeBytes(env.home() + "/sites.dat", "my sites");

        // installShippedData returns the names it copied: only loading.htm, since the other two
        // are already present, one under another case, and the user's content stays unchanged with
        // no second file in the shipped spelling.
        const QStringList copied = platform::installShippedData(shipped.path(), env.home());
        QCOMPARE(copied, QStringList{"loading.htm"});
        QCOMPARE(readBytes(env.home() + "/channels.dat"), QByteArray("mine"));
        QCOMPARE(readBytes(env.home() + "/sites.dat"), QByteArray("my sites"));
        QVERIFY(!QFile::exists(env.home() + "/Channels.dat"));
        // appFile takes a backslash and other case and resolves against the program folder, which
        // is the environment's home.
        QCOMPARE(platform::appFile("\\LOADING.htm"), env.home() + "/loading.htm");
        QCOMPARE(platform::appFolder(), env.home());

        // A missing source folder copies nothing.
        QVERIFY(platform::installShippedData(shipped.path() + "/missing", env.home()).isEmpty());
        // The real shipped folder is found and holds the files the program needs.
        const QString real = platform::shippedDataFolder();
        QVERIFY(!real.isEmpty());
        for (const char* name :
             {"loading.htm", "nasapreview.htm", "Channels.dat", "User Channels.dat", "sites.dat",
              "mm-play.ico", "mm-pause.ico", "mm-play small.ico", "mm-pause small.ico"})
            QVERIFY2(QFile::exists(real + "/" + name), name);
    }

    void anotherInstance() {
        TempAppEnv env;
        // The first lock is held through a unique_ptr so it can be released in the middle of the
        // test.
        auto first = std::make_unique<platform::InstanceLock>("SkyvaneTest");
        QVERIFY(!first->anotherInstanceRunning());
        {
            // A second lock under the same name sees the first; neither the second's destruction
            // nor the first's leaves the name taken, as the third shows.
            platform::InstanceLock second("SkyvaneTest");
            QVERIFY(second.anotherInstanceRunning());
        }
        first.reset();
        platform::InstanceLock third("SkyvaneTest");
        QVERIFY(!third.anotherInstanceRunning());
    }

    void versionNumbers() { QCOMPARE(platform::versionText(), QString("1.1.10")); }

    void startDetachedPassesArgumentsWithoutShell() {
        QTemporaryDir dir;
        // The name holds a semicolon and a command; the file is created under exactly that name
        // only if the argument reaches touch as one word, with no shell in between.
        const QString out = dir.path() + "/out; rm -rf x";
        QVERIFY(platform::startDetached("/bin/touch", {out}));
        // The detached program runs on its own, so the check is retried until the file shows up or
        // the timeout ends.
        QTRY_VERIFY(QFile::exists(out));
        QVERIFY(!platform::startDetached(QString()));
        QVERIFY(platform::programAvailable("sh"));
        QVERIFY(!platform::programAvailable("no-such-program-skyvane"));
    }
};

// No widgets here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
