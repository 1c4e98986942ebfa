#ifndef UPGRADEHEXLINE_H
#define UPGRADEHEXLINE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <vector>

// One record of a firmware file as the modules' boot loaders take it: the hexadecimal digits
// after the colon turned into bytes, the two bytes of every 16-bit word swapped. The record
// travels whole (byte count, address, type, data, checksum); the boot loader checks it.
class UpgradeHexLine {
public:
    enum {
        MAX_BYTES = 100,    // what one line may carry
        FRAME_BYTES = 104,  // 13 data frames of 8
        LINE_CHARS = 1 + 2 * MAX_BYTES,  // the longest record line: colon and digits
    };

    // The digits (without the colon and the line end) into out, zero beyond the record: the
    // number of bytes, or -1 for an empty record, an odd number of digits, a character that is
    // not a hexadecimal digit, or more than MAX_BYTES bytes.
    static int convert(const char* digits, size_t len, uint8_t (&out)[FRAME_BYTES]);

    // The record's own checks, before any of it goes to a module: its byte count field agrees
    // with its length and its checksum makes the sum of its bytes 0 modulo 256. The record
    // type, or -1.
    static int check(const char* digits, size_t len);

    // One line of a firmware file as the check and the upgrade both read it: the two must agree
    // on every line, or a module could be erased for a file it is then never sent.
    enum LineKind {
        LINE_END = 0,       // no more lines
        LINE_RECORD = 1,    // begins with ":"; its digits are in Line::digits
        LINE_OTHER = 2,     // anything else, read to its end and dropped
        LINE_TOO_LONG = 3,  // a record line longer than the longest record; read no further
        LINE_READ_ERROR = -1,
    };
    struct Line {
        // The digits after the colon, without the line end; room for the longest record and
        // two carriage returns, as "\r\r\n" line ends are met.
        char digits[LINE_CHARS + 1];
        size_t len;
        // The characters of the line before its line end and trailing carriage returns, for
        // the upgrade's progress count.
        size_t chars;
    };
    // The next line of fp, up to a line feed or the end of the stream, into line. A UTF-8
    // byte-order mark at the start of the stream is dropped, as a text reader drops it.
    static int readLine(FILE* fp, Line* line);

    // A sound file as it goes to the modules: its records converted, in file order, each padded
    // with zeros to whole data frames, and what each line brings to the upgrade's progress count
    // (its characters and line end, the other lines before it included).
    struct Image {
        struct Record {
            size_t at;          // first byte in bytes
            int n;              // bytes of the record
            size_t progress;
        };
        std::vector<uint8_t> bytes;
        std::vector<Record> records;
        size_t tailProgress = 0;   // the other lines after the last record
    };

    // A whole firmware file: every line that begins with ":" passes check() and is no longer
    // than LINE_CHARS before its line end, and the last record is the end-of-file record (type
    // 1, no data); other lines are passed over, however long. 0 when sound; else the number of
    // the first line that fails, the number of lines + 1 when the end record is missing, or -1
    // when the file cannot be read. A record line is refused as soon as it runs past the longest
    // record, so no more of it is read. With image, a sound file's image is left there (else it
    // is left empty): what was checked is what is sent, whatever becomes of the file.
    static int checkFile(const char* path, Image* image = nullptr);
    // The same over a stream open for reading, which the caller closes.
    static int checkStream(FILE* fp, Image* image = nullptr);
};

#endif
