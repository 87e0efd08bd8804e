// The GIF reader of the download pipeline, on files as a server may send them.
#include "FuzzSupport.h"

#include "imaging/GifConversion.h"
#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString gif = fuzz::appFolderPath() + QStringLiteral("/image.gif");
    FUZZ_CHECK(fuzz::writeAll(gif, fuzz::bytesOf(data, size)));
    cDIBSection dib;
    if (!ReadGifFile(dib, gif)) {
        FUZZ_CHECK(dib.Width() == 0 && dib.Height() == 0);
        return 0;
    }
    FUZZ_CHECK(dib.Width() > 0 && dib.Height() > 0 && dib.DIBSectionBitsPtr());
    FUZZ_CHECK(qint64(dib.BytesPerScanLine()) * dib.Height() <= cDIBSection::MaxImageBytes);
    // Small pictures go on through the whole conversion, as the pipeline does.
    if (qint64(dib.Width()) * dib.Height() <= 64 * 64) {
        const QString jpg = fuzz::appFolderPath() + QStringLiteral("/image.jpg");
        cDIBSection work;
        FUZZ_CHECK(ConvertGifToJpeg(gif, jpg, work));
        cDIBSection back;
        FUZZ_CHECK(ReadJpegFile(back, jpg));
        FUZZ_CHECK(back.Width() == dib.Width() && back.Height() == dib.Height());
    }
    return 0;
}
