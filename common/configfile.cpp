/*
 * Reads and writes TAB-separated text tables through one stdio stream opened for update, and the
 * stream position is the only state carried between calls, so their order matters. A caller opens
 * a file, moves forward with find() to the row whose first word is a key, then calls read() once
 * per row. read() takes the next line that still has text after stripping with getValidLine, peels
 * words off its front with getWord, and stores each through the next variadic pointer with
 * convert. A "/" conversion takes the next slash-separated piece of the word the last "%" took.
 * write() emits TAB-terminated fields at the current position, and replaceLine() overwrites the
 * current line in place.
 */
#include "configfile.h"
#include "syspath.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace esf {

namespace {

// Copies text into a destination of size bytes (0 = the default bound), always terminated.
void copyBounded(char* dst, const char* src, int size)
{
    // With no width given, at most LINE_SIZE - 1 (511) characters are copied; with size 4,
    // "abcdef" becomes "abc".
    if (size <= 0)
        size = ConfigFile::LINE_SIZE;
    size_t n = strnlen(src, size_t(size - 1));
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Stores one converted text through the next pointer: 1, 0 when the pointer is null, -1 for a
// number past the int range (nothing stored).
int convert(char letter, const char* text, int width, va_list* ap)
{
    // The pointer is taken from the list even when null, so later conversions stay matched with
    // their arguments.
    void* p = va_arg(*ap, void*);
    if (!p)
        return 0;
    switch (letter) {
    case 'd':
    case 'x':
        // "%x" parses base 16, so "ff" stores 255; on failure the destination keeps its old value.
        if (!ConfigFile::toInt(text, letter == 'd' ? 10 : 16, static_cast<int*>(p))) {
            printf("ConfigFile::read %s is past the int range \r", text);
            return -1;
        }
        break;
    case 'f':
        *static_cast<float*>(p) = float(strtod(text, nullptr));
        break;
    case 's':
        // The width from the format is the destination size; a width of 0 falls back to LINE_SIZE.
        copyBounded(static_cast<char*>(p), text, width);
        break;
    }
    return 1;
}

bool isConversion(char c)
{
    return c == 'd' || c == 'x' || c == 'f' || c == 's';
}

// Reads an optional width; leaves *f on the character after it.
int takeWidth(const char** f)
{
    int w = 0;
    while (isdigit(static_cast<unsigned char>(**f))) {
        // Further digits are still consumed but stop adding once w reaches 100000, so the int
        // cannot overflow.
        if (w < 100000)
            w = w * 10 + (**f - '0');
        ++*f;
    }
    return w;
}

} // namespace

ConfigFile::ConfigFile()
    : fp(nullptr)
{
}

ConfigFile::~ConfigFile()
{
    close();
}

int ConfigFile::open(const char* path)
{
    // An already open stream is refused, so a second open never loses the first handle.
    if (!path || !*path || fp) {
        printf("IN the open %p %s\n", static_cast<void*>(fp), path ? path : "(null)");
        return 0;
    }
    std::string real = SysPath::resolve(path);
    fp = fopen(real.c_str(), "r+");
    if (!fp) {
        printf("IN the open %p %s\n", static_cast<void*>(fp), path);
        return 0;
    }
    return 1;
}

int ConfigFile::close()
{
    if (!fp)
        return 0;
    int r = fclose(fp);
    fp = nullptr;
    return r;
}

int ConfigFile::readLine(char* buf, int len)
{
    if (!fp || !buf || len < 1)
        return 0;
    int n = 0;
    int c;
    bool any = false;
    // Unlocked: the stream is this object's own, and a table is read a character at a time.
    while ((c = getc_unlocked(fp)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // Characters past len - 1 are still read, so the stream ends up at the start of the next
        // line.
        if (n < len - 1)
            buf[n++] = char(c);
    }
    buf[n] = '\0';
    // An empty line ("\n" alone) gives 1; only end of file with nothing read gives 0.
    return any ? 1 : 0;
}

int ConfigFile::getValidLine(char* buf, int len, int delimiter)
{
    if (!fp || !buf || len < 1) {
        printf("ConfigFile::getValidLine fp is error \r");
        return 0;
    }
    for (;;) {
        // Terminated, not cleared: a line is read as a string, and tables are read by the line.
        buf[0] = '\0';
        // Blank lines and the leading blanks of a line are passed over.
        int c;
        // Newlines count as space here, so blank lines are passed over as well.
        while ((c = getc_unlocked(fp)) != EOF && isspace(c)) {
        }
        if (c == EOF) {
            printf("ConfigFile::getValidLine fscanf is error \r");
            return 0;
        }
        // The first non-space character goes back so that readLine sees the whole line.
        ungetc(c, fp);
        readLine(buf, len);
        delPrefix(buf, delimiter);
        delComment(buf);
        // A line that is empty after stripping, such as "// note", is skipped and the loop reads
        // the next one.
        if (buf[0] != '\0')
            return 1;
    }
}

int ConfigFile::getWord(char* line, char* word, int len, int delimiter)
{
    if (!line || !word || len < 1)
        return 0;
    delPrefix(line, delimiter);
    char* end = line;
    while (*end && *end != delimiter && *end != '\r')
        ++end;
    size_t n = size_t(end - line);
    size_t keep = n < size_t(len - 1) ? n : size_t(len - 1);
    memcpy(word, line, keep);
    word[keep] = '\0';
    // The rest, starting at its delimiter, moves to the front; the next call's delPrefix strips
    // it, so "a\tb" yields "a", then "b".
    memmove(line, end, strlen(end) + 1);
    return 1;
}

int ConfigFile::find(const char* key)
{
    if (!fp || !key || !*key) {
        printf("ConfigFile::find fp is error \r");
        return 0;
    }
    char line[LINE_SIZE];
    char word[LINE_SIZE];
    for (;;) {
        if (!getValidLine(line, sizeof line, '\t')) {
            printf("ConfigFile::find getValidLine %s is error \r\n", key);
            return 0;
        }
        getWord(line, word, sizeof word, '\t');
        // Only the first word is compared, and a miss consumes the line, so the search ends at end
        // of file if the key lies behind the position.
        if (strcmp(word, key) == 0)
            return 1;
    }
}

int ConfigFile::read(const char* format, ...)
{
    if (!fp || !format || !*format) {
        printf("ConfigFile::read fp is error \r");
        return 0;
    }
    char line[LINE_SIZE];
    if (!getValidLine(line, sizeof line, '\t')) {
        printf("ConfigFile::read getValidLine is error \r");
        return 0;
    }
    char word[LINE_SIZE];
    word[0] = '\0';
    // Reset to the word's start by each "%", so that "/" conversions walk that word's pieces in
    // order.
    char* piece = word;   // where the next "/" piece of the current word starts
    va_list ap;
    va_start(ap, format);
    int ok = 1;
    for (const char* f = format; *f && ok;) {
        if (*f == '%') {
            ++f;
            // Each "%" takes a word from the line, even when the letter after it is no conversion.
            getWord(line, word, sizeof word, '\t');
            piece = word;
            int width = takeWidth(&f);
            if (isConversion(*f)) {
                char letter = *f++;
                int r = convert(letter, word, width, &ap);
                if (r == 0)
                    printf("ConfigFile::read pInt %c%c is error \r", letter, letter);
                // A null pointer or a number out of range stops the loop; the remaining pointers
                // are left unwritten.
                if (r != 1)
                    ok = 0;
            }
        } else if (*f == '/') {
            ++f;
            int width = takeWidth(&f);
            if (isConversion(*f)) {
                char letter = *f++;
                // For the word "12/34", the first "/d" gets 12 and the second 34; after the last
                // piece piece is null and a third gets empty text, which reads as 0.
                char* end = piece ? strchr(piece, '/') : nullptr;
                char text[LINE_SIZE];
                text[0] = '\0';
                if (piece) {
                    size_t n = end ? size_t(end - piece) : strlen(piece);
                    memcpy(text, piece, n);
                    text[n] = '\0';
                    piece = end ? end + 1 : nullptr;
                }
                int r = convert(letter, text, width, &ap);
                if (r == 0)
                    printf("ConfigFile::read pInt %c is error \r", letter);
                if (r != 1)
                    ok = 0;
            }
        } else {
            // Other format characters, such as tabs, are passed over.
            ++f;
        }
    }
    va_end(ap);
    return ok;
}

int ConfigFile::write(const char* format, ...)
{
    if (!fp || !format)
        return 0;
    fseek(fp, 0, SEEK_CUR);   // a stream switching from reading to writing must be positioned
    va_list ap;
    va_start(ap, format);
    int ok = 1;
    for (const char* f = format; *f && ok; ++f) {
        int r = 0;
        switch (*f) {
        case 'd':
        case 'x':
            r = fprintf(fp, "%d\t", va_arg(ap, int));
            break;
        case 'f':
            r = fprintf(fp, "%.3f\t", va_arg(ap, double));
            break;
        case 's': {
            const char* s = va_arg(ap, const char*);
            if (!s) {
                printf("ConfigFile::write ss is error \r");
                ok = 0;
                continue;
            }
            r = fprintf(fp, "%s\t", s);
            break;
        }
        default:
            // Characters that are no conversion letter print nothing and take no argument.
            continue;
        }
        if (r < 0) {
            printf("ConfigFile::write file  error \r");
            ok = 0;
        }
    }
    va_end(ap);
    // The row is ended with a newline even after a failed field.
    fputc('\n', fp);
    return ok;
}

int ConfigFile::replaceLine(const char* line)
{
    if (!fp || !line)
        return 0;
    long start = ftell(fp);
    long bytes = 0;   // the old line's length, carriage returns included, newline excluded
    int c;
    // The old line's length is measured first; a longer line counts only LINE_SIZE bytes.
    while ((c = getc(fp)) != EOF && c != '\n' && bytes < LINE_SIZE)
        ++bytes;
    // The new text may not exceed the old line, and a shorter one is padded with spaces so that
    // later lines keep their offsets; replacing "abc\t12" with "abc\t9" writes one space.
    if (strlen(line) > size_t(bytes)) {
        printf("The input line is too long!\n");
        fseek(fp, start, SEEK_SET);
        return 0;
    }
    fseek(fp, start, SEEK_SET);
    fputs(line, fp);
    for (long i = long(strlen(line)); i < bytes; ++i)
        fputc(' ', fp);
    fflush(fp);
    // Flushed before the seek, which leaves the position just past the old line's newline, so
    // reading can continue with the next row.
    fseek(fp, start + bytes + 1, SEEK_SET);
    return 1;
}

int ConfigFile::clearLine()
{
    if (!fp) {
        printf("ConfigFile::clearLine fp is error \r");
        return 0;
    }
    long start = ftell(fp);
    char buf[LINE_SIZE];
    readLine(buf, sizeof buf);
    // The net position is unchanged: the line is read only to be stepped back over.
    fseek(fp, start, SEEK_SET);
    return 1;
}

int ConfigFile::delPrefix(char* line, int delimiter)
{
    if (!line)
        return 0;
    char* p = line;
    // Strips leading delimiters and carriage returns, so "\t\r\tx" becomes "x".
    while (*p && (*p == delimiter || *p == '\r'))
        ++p;
    if (p != line)
        memmove(line, p, strlen(p) + 1);
    return 1;
}

int ConfigFile::delComment(char* line)
{
    if (!line)
        return 0;
    // Everything from the first "//" on is dropped, including inside a text value.
    char* c = strstr(line, "//");
    if (c)
        *c = '\0';
    return 1;
}

int ConfigFile::split(char* text, char* delimiters, char** parts, int n)
{
    if (!text || !*text || !delimiters || !*delimiters || !parts || n < 1)
        return -1;
    int count = 0;
    char* p = text;
    // Splits in place into at most n parts, the last keeping any further delimiters: "a,b,c" with
    // n = 2 gives "a" and "b,c".
    while (count < n) {
        parts[count++] = p;
        char* d = strpbrk(p, delimiters);
        if (!d)
            break;
        *d = '\0';
        p = d + 1;
    }
    // The null end marker is stored only when there is room for it.
    if (count < n)
        parts[count] = nullptr;
    return count;
}

bool ConfigFile::toInt(const char* text, int base, int* value)
{
    // errno is the only word strtol gives of a number past long (on the board, long is int).
    errno = 0;
    long v = strtol(text, nullptr, base);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}

int ConfigFile::split(char* text, char* delimiters, int* values, int lenBytes, int base)
{
    if (!text || !*text || !delimiters || !*delimiters || !values || lenBytes < int(sizeof(int)))
        return -1;
    // Slots not filled stay 0; lenBytes 16 holds four values and fields past the fourth are
    // ignored, while an empty field between delimiters reads as 0.
    memset(values, 0, size_t(lenBytes));
    int max = lenBytes / int(sizeof(int));
    int count = 0;
    char* p = text;
    while (p && count < max) {
        char* d = strpbrk(p, delimiters);
        if (d)
            *d = '\0';
        values[count++] = int(strtol(p, nullptr, base));
        p = d ? d + 1 : nullptr;
    }
    return count;
}

} // namespace esf
