// The data files' line reader and writer: what is written reads back as it was.
#include "FuzzSupport.h"

#include "platform/TextFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    for (const platform::LineEnds ends : {platform::LineEnds::CrOnly, platform::LineEnds::Any}) {
        const QStringList lines = platform::splitLines(bytes, ends);
        for (const QString& line : lines) {
            FUZZ_CHECK(!line.contains(u'\r'));
            FUZZ_CHECK(ends == platform::LineEnds::CrOnly || !line.contains(u'\n'));
        }
        FUZZ_CHECK(platform::splitLines(platform::encodeLines(lines), ends) == lines);
    }

    const QString whole = platform::decodeLine(bytes);
    FUZZ_CHECK(platform::decodeLine(whole.toUtf8()) == whole);

    // Through the file system: the atomic replace and the reader.
    const QStringList lines = platform::splitLines(bytes);
    const QString path = fuzz::appFolderPath() + QStringLiteral("/lines.txt");
    FUZZ_CHECK(platform::writeTextLines(path, lines));
    QStringList back;
    FUZZ_CHECK(platform::readTextLines(path, back));
    FUZZ_CHECK(back == lines);
    return 0;
}
