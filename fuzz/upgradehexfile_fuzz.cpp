// Any bytes as a firmware file: the whole-file check runs over them from memory, and a file it
// passes leaves the image the upgrade sends: every record converted and padded to whole frames,
// the end record last, and the progress of every line counted.
#include "upgradehexline.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* fp = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!fp)
        abort();
    UpgradeHexLine::Image image;
    const int bad = UpgradeHexLine::checkStream(fp, &image);
    fclose(fp);
    if (bad < 0)
        abort();   // a memory stream does not fail to read
    if (bad != 0) {
        if (!image.records.empty() || !image.bytes.empty())
            abort();   // nothing of a refused file is held
        return 0;
    }
    if (image.records.empty())
        abort();
    size_t at = 0;
    size_t progress = image.tailProgress;
    for (const UpgradeHexLine::Image::Record& r : image.records) {
        if (r.at != at || r.n < 5 || r.n > UpgradeHexLine::MAX_BYTES || r.progress < size_t(2 * r.n + 3))
            abort();
        at += 8 * ((size_t(r.n) + 7) / 8);
        if (at > image.bytes.size())
            abort();
        for (size_t i = r.at + size_t(r.n) + size_t(r.n) % 2; i < at; ++i)
            if (image.bytes[i] != 0)
                abort();
        progress += r.progress;
    }
    if (at != image.bytes.size())
        abort();
    // Bytes are swapped per word: the record type is the third byte as written.
    if (image.bytes[image.records.back().at + 2] != 1)
        abort();
    // Every character but a byte-order mark and the line ends' carriage returns counts, and
    // two for each line end.
    if (progress > size + 2 * size + 2)
        abort();
    return 0;
}
