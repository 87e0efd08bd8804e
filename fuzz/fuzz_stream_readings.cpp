// What a stream tells the player about itself, as the player's readings take it: the
// metadata tags (a radio's ICY title), the error texts of the network and format layers,
// and the numbers a stream declares (duration, start time, buffered end, bit rates).
#include "FuzzSupport.h"

#include "platform/StreamReadings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

QString text(FuzzedDataProvider& in) {
    return QString::fromUtf8(QByteArray::fromStdString(in.ConsumeRandomLengthString(200)));
}

// Any bit pattern: NaN, infinities and denormals included.
std::optional<double> number(FuzzedDataProvider& in) {
    if (!in.ConsumeBool())
        return std::nullopt;
    const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const char* const kTagNames[] = {"icy-title", "ICY-TITLE", "title", "Title", "TITLE",
                                 "artist",    "icy-name",  "album", "",      "icy-title "};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // Metadata: the title shown is one of the tags' values, without surrounding blanks.
    QVariantMap tags;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        const QString name =
            in.ConsumeBool() ? QString::fromLatin1(in.PickValueInArray(kTagNames)) : text(in);
        tags.insert(name, text(in));
    }
    const QString title = streamreadings::titleFrom(tags);
    FUZZ_CHECK(title == title.trimmed());
    if (!title.isEmpty()) {
        bool found = false;
        for (const QVariant& v : tags)
            found = found || v.toString().trimmed() == title;
        FUZZ_CHECK(found);
    }

    // Error texts: the stream's address is kept whole, whatever the cause says.
    const QString link = text(in);
    const QString cause = text(in);
    const QString summary = text(in);
    const QString error = streamreadings::errorText(link, cause, summary);
    const QString lead = QStringLiteral("Could not play ") + link + QStringLiteral(": ");
    FUZZ_CHECK(error.startsWith(lead));
    FUZZ_CHECK(error.size() > lead.size());
    QString detail = cause.trimmed();
    if (detail.endsWith(u'.'))
        detail.chop(1);
    detail = detail.trimmed();
    if (!detail.isEmpty())
        FUZZ_CHECK(error == lead + detail);

    // Declared numbers: a length is never negative, a finite positive duration one can
    // seek in gives a length, and media received are never negative.
    const std::optional<double> duration = number(in);
    const bool seekable = in.ConsumeBool();
    const qint32 length = streamreadings::lengthMs(duration, seekable);
    FUZZ_CHECK(length >= 0);
    if (!seekable)
        FUZZ_CHECK(length == 0);
    if (seekable && duration && std::isfinite(*duration) && *duration >= 0.001)
        FUZZ_CHECK(length > 0);

    const std::optional<double> start = number(in);
    const std::optional<double> end = number(in);
    const double bits = number(in).value_or(0.0);
    FUZZ_CHECK(streamreadings::mediaBytes(start, end, bits) >= 0);

    // The rate shown: measured bytes per second (at most a few GB/s), else the rates the
    // stream declares.
    const qint64 measured = in.ConsumeIntegralInRange<qint64>(-1, qint64(1) << 34);
    const qint64 declared = in.ConsumeIntegral<qint64>();
    const qint64 shown = streamreadings::currentBitsPerSecond(measured, declared);
    FUZZ_CHECK(shown >= 0);
    if (measured > 0)
        FUZZ_CHECK(shown == measured * 8);
    return 0;
}
