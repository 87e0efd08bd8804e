// The JPEG bridge's readers on damaged and hostile JPEG data.
#include "FuzzSupport.h"

#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cDIBSection dib;
    FUZZ_CHECK(dib.Create(3, 2));
    const bool ok = ReadJpegBuffer(dib, data, qsizetype(size));
    if (!ok) {
        // A failed read leaves the bitmap as it was.
        FUZZ_CHECK(dib.Width() == 3 && dib.Height() == 2);
        return 0;
    }
    FUZZ_CHECK(dib.Width() > 0 && dib.Height() > 0 && dib.DIBSectionBitsPtr());
    FUZZ_CHECK(qint64(dib.BytesPerScanLine()) * dib.Height() <= cDIBSection::MaxImageBytes);
    // Touch the last byte of the picture: the bitmap really is that large.
    volatile std::uint8_t last =
        dib.DIBSectionBitsPtr()[qint64(dib.BytesPerScanLine()) * dib.Height() - 1];
    (void)last;
    return 0;
}
