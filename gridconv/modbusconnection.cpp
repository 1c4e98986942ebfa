#include "modbusconnection.h"

#include "configfile.h"
#include "esf/thread.h"
#include "esf/time.h"
#include "modbusframe.h"
#include "serial.h"
#include "typedvalue.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>

namespace cp {

std::atomic<int> ModbusConnection::interruptEventFlag(0);

namespace {

const int kWord = esf::ConfigFile::LINE_SIZE;   // a word of a row is at most 511 characters
const int kExprBytes = (int)sizeof(((ModbusConnection::DataSignal*)nullptr)->expressions);

bool longer(const char* text, int limit)
{
    return strlen(text) > (size_t)limit;
}

// Cuts a "/"-separated list of decimal numbers; the count, -1 when it holds more than max,
// -2 when a number is past the int range.
int splitNumbers(const char* text, int* out, int max)
{
    int n = 0;
    const char* p = text;
    for (;;) {
        if (n >= max)
            return -1;
        const char* slash = strchr(p, '/');
        std::string piece = slash ? std::string(p, slash) : std::string(p);
        if (!esf::ConfigFile::toInt(piece.c_str(), 10, &out[n++]))
            return -2;
        if (!slash)
            return n;
        p = slash + 1;
    }
}

// strchr without the call: it runs for every character of every expression of a table.
bool oneOf(char c, const char* set)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

std::vector<std::string> cut(const std::string& text, const char* separators)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (oneOf(c, separators))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A parsed list's copy. An alternative ends at its first condition without an operator to the
// next (the parse leaves one last in every alternative); nothing past it is ever read.
void copyExpressions(ModbusConnection::Expression* const* from, ModbusConnection::Expression** to)
{
    for (int i = 0; i < ModbusConnection::MAX_EXPRESSIONS; ++i) {
        to[i] = nullptr;
        if (!from[i])
            continue;
        int n = 1;
        while (from[i][n - 1].op != -1)
            ++n;
        to[i] = new ModbusConnection::Expression[n];
        memcpy(to[i], from[i], n * sizeof *to[i]);
    }
}

bool truncToInt(double v, int* out)
{
    if (!std::isfinite(v) || v <= (double)INT_MIN - 1.0 || v >= (double)INT_MAX + 1.0)
        return false;
    *out = (int)v;
    return true;
}

// Scans "(anything)D<number>=<value>(anything up to ')')".
bool scanCondition(const std::string& cond, std::string* number, std::string* value)
{
    size_t d = cond.find('D');
    if (d == std::string::npos)
        return false;
    size_t eq = cond.find('=', d + 1);
    if (eq == std::string::npos || eq == d + 1)
        return false;
    size_t close = cond.find(')', eq + 1);
    *number = cond.substr(d + 1, eq - d - 1);
    *value = cond.substr(eq + 1, close == std::string::npos ? std::string::npos : close - eq - 1);
    return !value->empty();
}

}

ModbusConnection::ModbusConnection(const char* path, Serial* serial, int node, bool trace)
    : m_lastReplyLength(0), m_trace(trace), m_state(0), m_serial(serial), m_command(new ModbusFrame(true)),
      m_lastResult(false), m_statusSignal(-1), m_summaryIndex(-1), m_node(node), m_crcOrder(1),
      m_allFresh(false), m_lossStart(10.0), m_blockCount(0), m_ctrlInfo(0), m_settingInfo(0)
{
    memset(m_fresh, 0, sizeof m_fresh);
    memset(m_lastReply, 0, sizeof m_lastReply);
    memset(m_path, 0, sizeof m_path);
    if (path)
        strncpy(m_path, path, sizeof m_path - 1);
    memset(m_name, 0, sizeof m_name);
    strcpy(m_name, "Modbus Protocol");
    memset(m_valid, 0, sizeof m_valid);
    memset(m_blockFun, 0, sizeof m_blockFun);
    memset(m_blockStart, 0, sizeof m_blockStart);
    memset(m_blockCountRegs, 0, sizeof m_blockCountRegs);
    interruptEventFlag = 0;
}

ModbusConnection::~ModbusConnection()
{
    close();
}

void ModbusConnection::freeExpressions(Expression** exprs, int count)
{
    for (int i = 0; i < count; ++i) {
        delete[] exprs[i];
        exprs[i] = nullptr;
    }
}

int ModbusConnection::close()
{
    for (auto& d : m_data) {
        freeExpressions(d.second->expressions, MAX_EXPRESSIONS);
        delete d.second;
    }
    m_data.clear();
    for (auto& e : m_events) {
        freeExpressions(e.second->expressions, MAX_EXPRESSIONS);
        delete e.second;
    }
    m_events.clear();
    for (auto& c : m_ctrl)
        delete c.second;
    m_ctrl.clear();
    for (auto& s : m_settings)
        delete s.second;
    m_settings.clear();
    for (auto& f : m_frames)
        delete f.second;
    m_frames.clear();
    delete m_command;
    m_command = nullptr;
    m_values.clear();
    m_wave.clear();
    m_waveSize.clear();
    memset(m_path, 0, sizeof m_path);
    memset(m_name, 0, sizeof m_name);
    m_serial = nullptr;
    m_state = 0;
    m_lastResult = false;
    m_node = 0;
    m_statusSignal = -1;
    m_summaryIndex = -1;
    m_crcOrder = 1;
    m_blockCount = 0;
    return 0;
}

// ---------------------------------------------------------------- signal tables

int ModbusConnection::fail(const char* why, int detail)
{
    printf("ModbusConnection::open %s: %s (%d)\n", m_path, why, detail);
    return 0;
}

namespace {
// parseExpression for a row of the tables: 0, -1 for a number past the int range, -2 for too
// many alternatives or conditions. An empty text or a negative default signal leaves the signal
// without an expression, as it always did.
int compileRow(char* text, ModbusConnection::Expression** out, int defaultSignal, int base)
{
    int r = ModbusConnection::parseExpression(text, out, kExprBytes, defaultSignal, base);
    return r == -1 && (!*text || defaultSignal < 0) ? 0 : r;
}

// A signal under its id, with one lookup; the one it replaces is freed.
template <typename Signal>
void putSignal(std::map<int, Signal*>& signals, int id, Signal* s)
{
    auto it = signals.emplace(id, s);
    if (!it.second) {
        Signal* old = it.first->second;
        ModbusConnection::freeExpressions(old->expressions, ModbusConnection::MAX_EXPRESSIONS);
        delete old;
        it.first->second = s;
    }
}
}

bool ModbusConnection::withinSignalBound(long long span, long long copies) const
{
    const long long held = (long long)m_data.size() + (long long)m_events.size();
    return copies <= MAX_SIGNALS && span <= MAX_SIGNALS && held + span * copies <= MAX_SIGNALS;
}

void ModbusConnection::putData(int id, DataSignal* s)
{
    putSignal(m_data, id, s);
    if (s->dataIndex >= 0)
        m_values[s->dataIndex] = 0.0f;
}

void ModbusConnection::putEvent(int id, EventSignal* e)
{
    putSignal(m_events, id, e);
}

int ModbusConnection::open()
{
    if (m_state != 0 || !m_path[0])
        return 0;
    esf::ConfigFile cf;
    if (!cf.open(m_path))
        return fail("cannot open the signal tables");
    int ok = load(cf);
    cf.close();
    if (!ok)
        return 0;
    m_state = 1;
    return 1;
}

int ModbusConnection::load(esf::ConfigFile& cf)
{
    int dataRows[MAX_TEMPLATES][4];
    int eventRows[MAX_TEMPLATES][5];
    memset(dataRows, 0xFF, sizeof dataRows);
    memset(eventRows, 0xFF, sizeof eventRows);

    int n = 0;
    if (!cf.find("[DATA_EXPAND_NUM]") || !cf.read("%d", &n))
        return fail("[DATA_EXPAND_NUM] missing or unreadable");
    if (n < 0 || n > MAX_TEMPLATES)
        return fail("data template rows must number 0 to 8", n);
    if (!cf.find("[DATA_EXPAND]"))
        return fail("[DATA_EXPAND] missing");
    for (int i = 0; i < n; ++i) {
        int* r = dataRows[i];
        if (!cf.read("%d%d%d%d", &r[0], &r[1], &r[2], &r[3]))
            return fail("data template row unreadable", i);
    }
    if (!loadBlocks(cf))
        return 0;
    std::map<int, std::string> texts;
    if (!loadDataSignals(cf, texts) || !expandData(dataRows, texts))
        return 0;
    m_statusSignal = 0;
    m_summaryIndex = 1;
    if (!loadCommands(cf) || !loadSettings(cf))
        return 0;

    if (!cf.find("[EVENT_EXPAND_NUM]") || !cf.read("%d", &n))
        return fail("[EVENT_EXPAND_NUM] missing or unreadable");
    if (n < 0 || n > MAX_TEMPLATES)
        return fail("event template rows must number 0 to 8", n);
    if (!cf.find("[EVENT_EXPAND]"))
        return fail("[EVENT_EXPAND] missing");
    for (int i = 0; i < n; ++i) {
        int* r = eventRows[i];
        if (!cf.read("%d%d%d%d%d", &r[0], &r[1], &r[2], &r[3], &r[4]))
            return fail("event template row unreadable", i);
    }
    return loadEvents(cf, eventRows);
}

int ModbusConnection::loadBlocks(esf::ConfigFile& cf)
{
    char funs[kWord], starts[kWord], counts[kWord];
    int order = 0;
    if (!cf.find("[DATA_SIGNAL_INFO]") || !cf.read("%s%s%s%d", funs, starts, counts, &order))
        return fail("[DATA_SIGNAL_INFO] missing or unreadable");
    if (longer(funs, LIST_TEXT) || longer(starts, LIST_TEXT) || longer(counts, LIST_TEXT))
        return fail("a poll list is longer than 127 characters");
    if (!funs[0] || !starts[0] || !counts[0])
        return fail("a poll list is empty");
    int nf = splitNumbers(funs, m_blockFun, MAX_BLOCKS);
    int ns = splitNumbers(starts, m_blockStart, MAX_BLOCKS);
    int nc = splitNumbers(counts, m_blockCountRegs, MAX_BLOCKS);
    if (nf == -2 || ns == -2 || nc == -2)
        return fail("a poll list holds a number past the int range");
    if (nf < 0 || ns < 0 || nc < 0)
        return fail("more than 31 poll blocks");
    if (nf != ns || nf != nc)
        return fail("poll lists of unequal length", nf);
    for (int i = 0; i < nf; ++i) {
        int fun = m_blockFun[i];
        int count = m_blockCountRegs[i];
        // A poll block only reads; its reply must fit the one-byte byte count.
        if (fun < 1 || fun > 4)
            return fail("a poll block must read (function code 1 to 4)", i);
        if (m_blockStart[i] < 0 || m_blockStart[i] > 0xFFFF)
            return fail("poll block start address out of range", i);
        // Wide enough for any count the table gives: a count near the int range must not wrap
        // round to a small reply.
        const long long bytes = fun <= 2 ? (count + 7LL) / 8 : 2LL * count;
        if (count < 1 || bytes > 255)
            return fail("poll block count out of range", i);
    }
    m_blockCount = nf;
    m_crcOrder = order ? 1 : 0;
    for (int i = 0; i < nf; ++i) {
        if (!m_frames.count(i)) {
            m_frames[i] = new ModbusFrame(true);
            m_frames[i]->setTrace(m_trace);
        }
    }
    return 1;
}

int ModbusConnection::loadDataSignals(esf::ConfigFile& cf, std::map<int, std::string>& texts)
{
    int n = 0;
    if (!cf.find("[DATA_SIGNAL_NUM]") || !cf.read("%d", &n))
        return fail("[DATA_SIGNAL_NUM] missing or unreadable");
    if (n < 0)
        return fail("negative number of data signals", n);
    if (!cf.find("[DATA_SIGNAL]"))
        return fail("[DATA_SIGNAL] missing");
    for (int i = 0; i < n; ++i) {
        int id = 0, index = 0, block = 0, offset = 0, type = 0, div = 0;
        char name[kWord], expr[kWord];
        if (!cf.read("%d%d%s%/d/d/d/d%s", &id, &index, name, &block, &offset, &type, &div, expr))
            return fail("data signal row unreadable", i);
        if (longer(name, NAME_TEXT) || longer(expr, NAME_TEXT))
            return fail("data signal name or expression longer than 255 characters", id);
        if (block >= m_blockCount)
            return fail("data signal names a poll block that does not exist", id);
        DataSignal* s = new DataSignal();
        s->dataIndex = index;
        s->block = block;
        s->offset = offset;
        s->type = type;
        if (type == 1 || type == 7) {
            s->bit = div;
            s->divisor = 1;
        } else {
            s->bit = -1;
            s->divisor = div == 0 ? 1 : div;
        }
        texts[id] = expr;
        putData(id, s);
        int parsed = compileRow(expr, s->expressions, id, 16);
        if (parsed == -2)
            return fail("data signal expression has too many alternatives or conditions", id);
        if (parsed == -1)
            return fail("data signal expression holds a number past the int range", id);
    }
    return 1;
}

int ModbusConnection::expandData(const int rows[][4], std::map<int, std::string>& texts)
{
    for (int r = 0; r < MAX_TEMPLATES; ++r) {
        const int* row = rows[r];
        if (row[0] == -1 || row[1] == -1 || row[2] == -1 || row[3] == -1 || row[2] <= 0)
            continue;
        int first = row[0], last = row[1], copies = row[2], mode = row[3];
        if (mode < 0 || mode > 2)
            return fail("data template mode must be 0, 1 or 2", mode);
        if (last < first)
            return fail("data template range runs backwards", first);
        long long span = (long long)last - first + 1;
        if (!withinSignalBound(span, copies))
            return fail("data template makes more signals than a table may hold", first);
        if ((long long)last + span * copies > INT_MAX)
            return fail("data template makes ids past the int range", first);
        for (int k = 1; k <= copies; ++k) {
            for (int t = first; t <= last; ++t) {
                auto it = m_data.find(t);
                if (it == m_data.end())
                    return fail("data template names a signal without a row", t);
                const DataSignal& src = *it->second;
                DataSignal* s = new DataSignal();
                *s = src;
                memset(s->expressions, 0, sizeof s->expressions);
                s->value = 0.0f;
                auto known = texts.find(t);
                std::string text = known != texts.end() ? known->second : std::string();
                int shift = (int)(k * span);
                // Copies of an unpublished or derived signal stay unpublished or derived.
                long long index = src.dataIndex, offset = src.offset;
                if (mode == 0 || mode == 1) {
                    if (src.dataIndex >= 0)
                        index += shift;
                    if (mode == 0 && src.block >= 0)
                        s->block = src.block + k;
                    if (mode == 1)
                        offset += 2LL * k;
                } else {
                    if (src.dataIndex >= 0)
                        index += 4LL * k;
                    if (src.offset != -1)
                        offset += 2LL * k;
                }
                if (index > INT_MAX || offset > INT_MAX) {
                    delete s;
                    return fail("data template copy moves an index or offset past the int range", t);
                }
                s->dataIndex = (int)index;
                s->offset = (int)offset;
                if (mode == 2 && text != "-1") {
                    std::string shifted;
                    if (expandExpression(&text[0], shifted, 12 * k) != 0) {
                        delete s;
                        return fail("data template copy moves a signal number past the int range", t);
                    }
                    text = shifted;
                }
                int id = (int)(t + shift);
                if (s->block >= m_blockCount) {
                    delete s;
                    return fail("data template copy names a poll block that does not exist", id);
                }
                texts[id] = text;
                putData(id, s);
                // Modes 0 and 1 keep the text, so every copy of t parses as the first did: a
                // table of thousands of copies is read in a fraction of the time.
                if (mode != 2 && k > 1) {
                    copyExpressions(m_data.find((int)(t + span))->second->expressions, s->expressions);
                } else if (!text.empty() && text.size() <= (size_t)NAME_TEXT) {
                    std::vector<char> buf(text.begin(), text.end());
                    buf.push_back('\0');
                    int parsed = compileRow(buf.data(), s->expressions, t, 16);
                    if (parsed == -2)
                        return fail("data template expression has too many alternatives or conditions", id);
                    if (parsed == -1)
                        return fail("data template expression holds a number past the int range", id);
                } else if (text.size() > (size_t)NAME_TEXT) {
                    return fail("data template expression grows past 255 characters", id);
                }
            }
        }
    }
    return 1;
}

int ModbusConnection::loadCommands(esf::ConfigFile& cf)
{
    int n = 0;
    if (!cf.find("[CTRL_SIGNAL_INFO]") || !cf.read("%x", &m_ctrlInfo))
        return fail("[CTRL_SIGNAL_INFO] missing or unreadable");
    if (!cf.find("[CTRL_SIGNAL_NUM]") || !cf.read("%d", &n))
        return fail("[CTRL_SIGNAL_NUM] missing or unreadable");
    if (n < 0)
        return fail("negative number of commands", n);
    if (!cf.find("[CTRL_SIGNAL]"))
        return fail("[CTRL_SIGNAL] missing");
    for (int i = 0; i < n; ++i) {
        int row = 0, id = 0, fun = 0, address = 0, value = 0;
        char name[kWord];
        if (!cf.read("%d%d%s%x%x%x", &row, &id, name, &fun, &address, &value))
            return fail("command row unreadable", i);
        if (longer(name, NAME_TEXT))
            return fail("command name longer than 255 characters", id);
        CtrlSignal* c = new CtrlSignal{ fun, address, value };
        auto it = m_ctrl.find(id);
        if (it != m_ctrl.end())
            delete it->second;
        m_ctrl[id] = c;
    }
    return 1;
}

int ModbusConnection::loadSettings(esf::ConfigFile& cf)
{
    int n = 0;
    if (!cf.find("[SETTING_SIGNAL_INFO]") || !cf.read("%x", &m_settingInfo))
        return fail("[SETTING_SIGNAL_INFO] missing or unreadable");
    if (!cf.find("[SETTING_SIGNAL_NUM]") || !cf.read("%d", &n))
        return fail("[SETTING_SIGNAL_NUM] missing or unreadable");
    if (n < 0)
        return fail("negative number of settings", n);
    if (!cf.find("[SETTING_SIGNAL]"))
        return fail("[SETTING_SIGNAL] missing");
    for (int i = 0; i < n; ++i) {
        int row = 0, id = 0, fun = 0, address = 0, count = 0, type = 0, scale = 0;
        char name[kWord], parts[kWord];
        if (!cf.read("%d%d%s%x%x%d%s%d%d", &row, &id, name, &fun, &address, &count, parts, &type, &scale))
            return fail("setting row unreadable", i);
        if (longer(name, NAME_TEXT))
            return fail("setting name longer than 255 characters", id);
        if (longer(parts, LIST_TEXT) || !parts[0])
            return fail("setting part list empty or longer than 127 characters", id);
        SettingSignal* s = new SettingSignal();
        s->fun = fun;
        s->address = address;
        s->count = count;
        s->type = type;
        s->scale = scale;
        if (strcmp(parts, "-1") == 0) {
            s->partCount = 0;
        } else {
            s->partCount = splitNumbers(parts, s->parts, MAX_PARTS);
            if (s->partCount < 0) {
                const bool past = s->partCount == -2;
                delete s;
                return fail(past ? "setting part past the int range" : "setting has more than 32 parts", id);
            }
        }
        auto it = m_settings.find(id);
        if (it != m_settings.end())
            delete it->second;
        m_settings[id] = s;
    }
    return 1;
}

int ModbusConnection::loadEvents(esf::ConfigFile& cf, const int rows[][5])
{
    std::map<int, std::string> texts;
    int n = 0;
    if (!cf.find("[EVENT_SIGNAL_NUM]") || !cf.read("%d", &n))
        return fail("[EVENT_SIGNAL_NUM] missing or unreadable");
    if (n < 0)
        return fail("negative number of events", n);
    if (!cf.find("[EVENT_SIGNAL]"))
        return fail("[EVENT_SIGNAL] missing");
    for (int i = 0; i < n; ++i) {
        int signal = 0, id = 0, level = 0;
        char name[kWord], expr[kWord];
        if (!cf.read("%d%d%s%s%d", &signal, &id, name, expr, &level))
            return fail("event row unreadable", i);
        if (longer(name, NAME_TEXT) || longer(expr, NAME_TEXT))
            return fail("event name or expression longer than 255 characters", id);
        EventSignal* e = new EventSignal();
        e->level = level;
        e->active = level == 1 ? 1 : 0;
        texts[id] = expr;
        putEvent(id, e);
        int parsed = compileRow(expr, e->expressions, signal, 10);
        if (parsed == -2)
            return fail("event expression has too many alternatives or conditions", id);
        if (parsed == -1)
            return fail("event expression holds a number past the int range", id);
    }

    for (int r = 0; r < MAX_TEMPLATES; ++r) {
        const int* row = rows[r];
        if (row[0] == -1 || row[1] == -1 || row[2] == -1 || row[3] == -1 || row[4] == -1 || row[2] <= 0)
            continue;
        int first = row[0], last = row[1], copies = row[2], mode = row[3], step = row[4];
        if (mode != 0)
            return fail("event template mode must be 0", mode);
        if (last < first)
            return fail("event template range runs backwards", first);
        long long span = (long long)last - first + 1;
        if (!withinSignalBound(span, copies))
            return fail("event template makes more signals than a table may hold", first);
        if ((long long)last + span * copies > INT_MAX)
            return fail("event template makes ids past the int range", first);
        for (int k = 1; k <= copies; ++k) {
            for (int t = first; t <= last; ++t) {
                auto it = m_events.find(t);
                if (it == m_events.end())
                    return fail("event template names an event without a row", t);
                EventSignal* e = new EventSignal();
                e->level = it->second->level;
                e->active = it->second->active;
                int id = (int)(t + k * span);
                auto known = texts.find(t);
                std::string text = known != texts.end() ? known->second : std::string();
                texts[id] = text;
                putEvent(id, e);
                if (text.empty())
                    continue;
                std::vector<char> buf(text.begin(), text.end());
                buf.push_back('\0');
                int parsed = compileRow(buf.data(), e->expressions, t, 10);
                if (parsed == -2)
                    return fail("event template expression has too many alternatives or conditions", id);
                if (parsed == -1)
                    return fail("event template expression holds a number past the int range", id);
                // Only a real signal id moves; the end and no-expression markers stay.
                Expression* alt = e->expressions[0];
                if (alt && alt[0].id >= 0 && alt[0].id < END_ID) {
                    long long moved = (long long)alt[0].id + (long long)step * k;
                    if (moved < INT_MIN || moved > INT_MAX)
                        return fail("event template step moves a signal id past the int range", id);
                    alt[0].id = (int)moved;
                }
            }
        }
    }
    return 1;
}

// ---------------------------------------------------------------- expressions

int ModbusConnection::getSymbol(char* text, char* separators, int n)
{
    if (!text || !separators || n < 0)
        return -1;
    int seen = 0;
    for (const char* p = text; *p; ++p) {
        if (oneOf(*p, separators)) {
            if (seen == n)
                return (unsigned char)*p;
            ++seen;
        }
    }
    return -1;
}

int ModbusConnection::expandExpression(char* text, std::string& out, int shift)
{
    if (!text)
        return -1;
    int result = 0;
    for (const char* p = text; *p;) {
        if (*p == 'D') {
            const char* eq = strchr(p + 1, '=');
            const char* q = p + 1;
            while (q < eq && *q >= '0' && *q <= '9')
                ++q;
            if (eq && q == eq && eq > p + 1) {
                int number = 0;
                const long long moved = esf::ConfigFile::toInt(std::string(p + 1, eq).c_str(), 10, &number)
                    ? (long long)number + shift
                    : (long long)INT_MAX + 1;
                if (moved >= INT_MIN && moved <= INT_MAX) {
                    out += 'D';
                    out += std::to_string(moved);
                    p = eq;
                    continue;
                }
                // Wrapped, it would name another signal: the number is kept as written.
                result = -1;
            }
        }
        out += *p++;
    }
    return result;
}

int ModbusConnection::parseExpression(char* text, Expression** out, int outBytes, int defaultSignal, int base)
{
    if (!text || !*text || !out || outBytes < (int)sizeof(Expression*) || defaultSignal < 0 || base < 1 || base > 36)
        return -1;
    // Slots are counted in elements: a pointer is 8 bytes here.
    const int slots = outBytes / (int)sizeof(Expression*);
    for (int i = 0; i < slots; ++i)
        out[i] = nullptr;
    // Most signals of a table have no expression: what the parse below makes of "-1".
    if (strcmp(text, "-1") == 0) {
        out[0] = new Expression[1]{ { NONE_ID, -1, 0 } };
        return 0;
    }
    char sep[] = "&|";
    std::vector<std::string> alts = cut(text, "/");
    int slot = 0;
    for (const std::string& alt : alts) {
        if (slot >= slots) {
            freeExpressions(out, slots);
            return -2;
        }
        if (alt.empty() || alt == "*") {
            out[slot] = new Expression[1]{ { END_ID, -1, 0 } };
            return 0;
        }
        std::vector<std::string> conds = cut(alt, sep);
        if (conds.size() > (size_t)MAX_CONDITIONS) {
            freeExpressions(out, slots);
            return -2;
        }
        std::vector<char> uncut(alt.begin(), alt.end());
        uncut.push_back('\0');
        Expression* items = new Expression[conds.size()];
        for (size_t j = 0; j < conds.size(); ++j)
            items[j] = Expression{ -1, -1, 0 };
        out[slot++] = items;
        for (size_t j = 0; j < conds.size(); ++j) {
            const std::string& cond = conds[j];
            int op = getSymbol(uncut.data(), sep, (int)j);
            if (cond.find('=') != std::string::npos) {
                std::string number, value;
                if (!scanCondition(cond, &number, &value))
                    break;   // id stays -1: the alternative ends here
                int id = 0, v = 0;
                if (!esf::ConfigFile::toInt(number.c_str(), 10, &id)
                    || !esf::ConfigFile::toInt(value.c_str(), base, &v)) {
                    freeExpressions(out, slots);
                    return -1;
                }
                items[j] = Expression{ id, op, v };
            } else if (cond == "-1") {
                items[j].id = NONE_ID;
                return 0;
            } else {
                int v = 0;
                if (!esf::ConfigFile::toInt(cond.c_str(), base, &v)) {
                    freeExpressions(out, slots);
                    return -1;
                }
                items[j] = Expression{ defaultSignal, op, v };
            }
        }
    }
    return 0;
}

int ModbusConnection::evalExpression(Expression** exprs, int bytes, bool fromMap)
{
    if (!exprs || bytes < (int)sizeof(Expression*))
        return -1;
    const int slots = bytes / (int)sizeof(Expression*);
    for (int i = 0; i < slots; ++i) {
        const Expression* alt = exprs[i];
        if (!alt)
            return -1;
        if (alt[0].id <= NONE_ID)
            return NONE_ID;
        if (alt[0].id < 0)
            continue;
        if (alt[0].id >= END_ID)
            return i;
        for (int j = 0;; ++j) {
            const Expression& item = alt[j];
            auto s = m_data.find(item.id);
            if (s == m_data.end())
                break;
            const DataSignal* sig = s->second;
            const bool published = fromMap && sig->dataIndex >= 0;
            double v = published ? m_values[sig->dataIndex] : sig->value;
            int iv = 0;
            bool match = truncToInt(v, &iv) && item.value == iv;
            if (item.op == -1) {
                if (match)
                    return i;
                break;
            }
            if (item.op == '&') {
                if (!match)
                    break;
            } else if (item.op == '|') {
                if (match)
                    return i;
            } else {
                break;
            }
            const Expression& next = alt[j + 1];
            if (next.id <= NONE_ID)
                return NONE_ID;
            if (next.id < 0)
                break;
            if (next.id >= END_ID)
                return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- polling

int ModbusConnection::process(bool)
{
    memset(m_fresh, 0, sizeof m_fresh);
    m_allFresh = false;
    if (m_state == 0)
        return 1;
    if (m_state == 1) {
        m_state = 2;
        buildRests();
    }
    getInterruptEvent();
    unsigned char accepted[32];
    memset(accepted, 0, sizeof accepted);
    for (int i = 0; i < m_blockCount; ++i) {
        if (interruptEventFlag.load())
            return 0;
        ModbusFrame* f = m_frames[i];
        f->clearBuffer();
        f->setCrc(m_crcOrder);
        f->setNode(m_node);
        f->setFun(m_blockFun[i], true);
        f->setId(m_blockStart[i]);
        f->setNr(m_blockCountRegs[i]);
        bool interrupted = false;
        if (send(f, &interrupted)) {
            m_valid[i] = 1;
            accepted[i] = 1;
            continue;
        }
        if (interrupted)
            return 0;
        m_valid[i] = 0;
        break;
    }
    memcpy(m_fresh, accepted, sizeof m_fresh);
    m_allFresh = true;
    for (int i = 0; i < m_blockCount; ++i)
        m_allFresh = m_allFresh && accepted[i];
    forgetReadsIfLost();
    decideUnread(accepted);

    int n = 0;
    for (auto& d : m_data) {
        DataSignal* s = d.second;
        if (s->block >= 0 && s->block < m_blockCount && m_valid[s->block]) {
            float v = m_frames[s->block]->getInfoData(s->offset, s->type, s->bit);
            if (v >= -9999.0f)
                v /= s->divisor;
            s->value = v;
        }
        if (s->dataIndex >= 0) {
            // Signals are taken in id order: one worked out from a signal of a higher id rests
            // on that one's value from the poll before.
            int r = evalExpression(s->expressions, kExprBytes, false);
            if (r == NONE_ID)
                m_values[s->dataIndex] = s->value;
            else if (r >= 0)
                m_values[s->dataIndex] = (float)r;
            if (s->block < 0)
                s->value = m_values[s->dataIndex];
        }
        if (++n % 200 == 0)
            esf::Thread::sleep(50);
    }
    eventProcess();
    return 1;
}

void ModbusConnection::eventProcess()
{
    int n = 0;
    int faults = 0;
    int alarms = 0;
    for (auto& ev : m_events) {
        EventSignal* e = ev.second;
        if (++n % 200 == 0)
            esf::Thread::sleep(50);
        if (ev.first == 1 || e->level < 2) {
            e->active = evalExpression(e->expressions, kExprBytes, true) == 0 ? 1 : 0;
        } else if (m_lastResult) {
            int cond = evalExpression(e->expressions, kExprBytes, true) == 0 ? 1 : 0;
            // A value kept from before a loss says nothing of the node now: the event stays as
            // it was, and out of the summary, until it rests on values read since.
            if (!e->unread)
                settleEvent(e, cond);
        }
        if (!e->active || e->unread)
            continue;
        if (e->level >= 3)
            ++faults;
        else if (e->level == 2)
            ++alarms;
    }
    if (m_summaryIndex >= 0)
        m_values[m_summaryIndex] = faults ? 2.0f : (alarms ? 1.0f : 0.0f);
}

void ModbusConnection::settleEvent(EventSignal* e, int cond)
{
    if (cond == e->active) {
        e->pending = 0;
        e->firstSeen = 0;
    } else if (!cond) {
        e->active = 0;
        e->pending = 0;
    } else {
        double now = esf::Time::getMonotonicMillis();
        if (e->pending == 0)
            e->firstSeen = now;
        ++e->pending;
        if (e->pending >= 2 && now - e->firstSeen >= 5000.0) {
            e->active = 1;
            e->pending = 0;
        }
    }
}

bool ModbusConnection::readsNothing(int id, const DataSignal* s) const
{
    // The node's status is the link's own. A signal with no block is only worked out when it is
    // published and has an expression; else it holds a value that nothing read from the node
    // ever changes.
    if (id == m_statusSignal)
        return true;
    return s->block < 0 && (s->dataIndex < 0 || !s->expressions[0] || s->expressions[0][0].id <= NONE_ID);
}

namespace {

const int kRestsOnNothing = INT_MAX / 2;

// Calls named(id) for every signal the alternatives name, matched or not, as evalExpression
// walks them: up to the alternative that always matches, and in each alternative up to a
// condition that did not scan or names no signal (named returns false). Sets *keepsOwn where a
// "-1" can end the evaluation, which then leaves the row its own value.
template <class Named>
void walkNames(ModbusConnection::Expression* const* exprs, Named named, bool* keepsOwn)
{
    const int slots = kExprBytes / (int)sizeof(ModbusConnection::Expression*);
    for (int i = 0; i < slots && exprs[i]; ++i) {
        const ModbusConnection::Expression* alt = exprs[i];
        if (alt[0].id <= ModbusConnection::NONE_ID) {
            *keepsOwn = true;
            return;
        }
        if (alt[0].id >= ModbusConnection::END_ID)
            return;
        for (int j = 0; alt[j].id >= 0 && alt[j].id < ModbusConnection::END_ID; ++j) {
            if (!named(alt[j].id) || (alt[j].op != '&' && alt[j].op != '|'))
                break;
            if (alt[j + 1].id <= ModbusConnection::NONE_ID) {
                *keepsOwn = true;
                break;
            }
        }
    }
}

}

void ModbusConnection::buildRests()
{
    const int n = (int)m_data.size();
    const int nodes = 2 * n + (int)m_events.size();
    std::vector<int> ids;
    ids.reserve(n);
    m_restSignals.clear();
    m_restEvents.clear();
    for (auto& d : m_data) {
        ids.push_back(d.first);
        m_restSignals.push_back(d.second);
    }
    for (auto& e : m_events)
        m_restEvents.push_back(e.second);
    auto position = [&](int id) {
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        return it != ids.end() && *it == id ? int(it - ids.begin()) : -1;
    };

    // What each node rests on, node after node: first[v] to first[v + 1].
    std::vector<int> first(nodes + 1, 0);
    std::vector<RestEdge> edges;
    std::vector<int> readSignal(nodes, -1);
    for (int k = 0; k < n; ++k) {
        const DataSignal* s = m_restSignals[k];
        const bool status = ids[k] == m_statusSignal;
        first[2 * k] = (int)edges.size();
        if (!status && s->block >= 0)
            readSignal[2 * k] = k;
        else if (!status && s->dataIndex >= 0)
            edges.push_back({ 2 * k + 1, 0 });
        first[2 * k + 1] = (int)edges.size();
        if (status || s->dataIndex < 0)
            continue;
        bool keepsOwn = false;
        walkNames(s->expressions, [&](int id) {
            const int p = position(id);
            if (p < 0)
                return false;
            // A worked-out row's own earlier value adds nothing to what it names.
            if (id != m_statusSignal && (p != k || s->block >= 0))
                edges.push_back({ 2 * p, p > k ? 1 : 0 });
            return true;
        }, &keepsOwn);
        if (keepsOwn && s->block >= 0)
            edges.push_back({ 2 * k, 0 });
    }
    for (int j = 0; j < (int)m_restEvents.size(); ++j) {
        first[2 * n + j] = (int)edges.size();
        bool keepsOwn = false;
        walkNames(m_restEvents[j]->expressions, [&](int id) {
            const int p = position(id);
            if (p < 0)
                return false;
            if (id != m_statusSignal)
                edges.push_back({ 2 * p + (m_restSignals[p]->dataIndex >= 0 ? 1 : 0), 0 });
            return true;
        }, &keepsOwn);
    }
    first[nodes] = (int)edges.size();

    // Cycles (Tarjan, without recursion: a table may hold thousands of rows). Groups come out
    // after every group they rest on.
    std::vector<int> index(nodes, -1), low(nodes, 0), group(nodes, -1), stack;
    std::vector<std::pair<int, int>> calls;
    int counter = 0, groups = 0;
    for (int root = 0; root < nodes; ++root) {
        if (index[root] >= 0)
            continue;
        index[root] = low[root] = counter++;
        stack.push_back(root);
        calls.push_back({ root, first[root] });
        while (!calls.empty()) {
            const int v = calls.back().first;
            if (calls.back().second < first[v + 1]) {
                const int w = edges[calls.back().second++].to;
                if (index[w] < 0) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    calls.push_back({ w, first[w] });
                } else if (group[w] < 0) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[v]);
            if (low[v] == index[v]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    group[w] = groups;
                } while (w != v);
                ++groups;
            }
        }
    }

    // The nodes by group, and what each group rests on outside itself.
    std::vector<int> start(groups + 1, 0);
    for (int v = 0; v < nodes; ++v)
        ++start[group[v] + 1];
    for (int g = 0; g < groups; ++g)
        start[g + 1] += start[g];
    m_restMembers.assign(nodes, 0);
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int v = 0; v < nodes; ++v)
        m_restMembers[fill[group[v]]++] = v;
    m_restGroups.clear();
    m_restExits.clear();
    for (int g = 0; g < groups; ++g) {
        const int size = start[g + 1] - start[g];
        m_restGroups.push_back({ start[g], (int)m_restExits.size(), 0, size == 1 ? readSignal[m_restMembers[start[g]]] : -1 });
        int lagging = 0;
        for (int m = start[g]; m < start[g + 1]; ++m) {
            const int v = m_restMembers[m];
            bool lags = false;
            for (int e = first[v]; e < first[v + 1]; ++e) {
                if (group[edges[e].to] != g)
                    m_restExits.push_back(edges[e]);
                else
                    lags = lags || edges[e].lag;
            }
            lagging += lags;
        }
        // A value that goes round a cycle, never twice through one node, is taken from the poll
        // before at most once per node that takes one so, and at most once per step.
        m_restGroups.back().steps = std::min(size - 1, lagging);
    }
    m_restGroups.push_back({ nodes, (int)m_restExits.size(), 0, -1 });
    m_readAge.assign(n, -1);
    m_restSlack.assign(nodes, kRestsOnNothing);
}

// Unread, decided here once per poll after the blocks are read.
// What a value rests on: a signal read from a block rests on its read. A published row rests on
// every signal its alternatives name, in every alternative, matched or not, up to the one that
// always matches (a row that matches none keeps what they left it), and, where a "-1" can leave
// the row its own value, on that value: for a row with a block, its read. A worked-out row's
// value is what it publishes, so resting on it is resting on what it rests on, and so on along
// any chain. The node's status, a worked-out row that is not published (nothing works it out)
// and a worked-out row's own earlier value rest on nothing, so a cycle of worked-out rows adds
// nothing. An event rests on the values it names, as published.
// A value counts as unread exactly while some signal with a block that it rests on had not been
// read since the node's loss (from the start: not yet read) by the poll whose value of it
// reached this one. Signals are taken in id order, so a row naming a signal of a higher id takes
// that one's value from the poll before, and a chain of such steps reaches one poll back per
// step; round a cycle, each row on it that takes such a step counts once.
void ModbusConnection::decideUnread(const unsigned char* accepted)
{
    const int n = (int)m_restSignals.size();
    for (int k = 0; k < n; ++k) {
        const DataSignal* s = m_restSignals[k];
        if (s->block < 0 || s->block >= m_blockCount)
            continue;
        int& age = m_readAge[k];
        if (age >= 0 && age < kRestsOnNothing / 2)
            ++age;
        if (age < 0 && accepted[s->block])
            age = 0;
    }
    // The slack of a value: polls to spare before the oldest read it rests on would be one from
    // before the loss; below 0, it is.
    for (size_t g = 0; g + 1 < m_restGroups.size(); ++g) {
        const RestGroup& r = m_restGroups[g];
        int slack = kRestsOnNothing;
        if (r.read >= 0) {
            slack = m_readAge[r.read];
        } else {
            for (int e = r.firstExit; e < m_restGroups[g + 1].firstExit; ++e) {
                const int to = m_restSlack[m_restExits[e].to];
                if (to < kRestsOnNothing)
                    slack = std::min(slack, to - m_restExits[e].lag);
            }
            if (slack < kRestsOnNothing)
                slack -= r.steps;
        }
        for (int m = r.firstMember; m < m_restGroups[g + 1].firstMember; ++m)
            m_restSlack[m_restMembers[m]] = slack;
    }
    for (int k = 0; k < n; ++k) {
        m_restSignals[k]->unread = m_restSlack[2 * k] < 0;
        m_restSignals[k]->shownUnread = m_restSlack[2 * k + 1] < 0;
    }
    for (size_t j = 0; j < m_restEvents.size(); ++j)
        m_restEvents[j]->unread = m_restSlack[2 * n + j] < 0;
}

void ModbusConnection::forgetReadsIfLost()
{
    auto st = m_data.find(m_statusSignal);
    if (m_statusSignal < 0 || st == m_data.end() || st->second->value == 0.0f)
        return;
    // What was read before the loss is kept, but counts as read again only once read anew.
    for (int& age : m_readAge)
        age = -1;
}

void ModbusConnection::trace(const char* head, const unsigned char* bytes, int len)
{
    printf("%s", head);
    for (int i = 0; i < len; ++i)
        printf("%02X ", bytes[i]);
    printf("\n");
}

void ModbusConnection::updateLinkStatus(bool ok)
{
    auto it = m_data.find(m_statusSignal);
    if (m_statusSignal < 0 || it == m_data.end())
        return;
    DataSignal* s = it->second;
    if (ok) {
        s->value = 0.0f;
        m_lossStart = 0.0;
        return;
    }
    if (s->value != 0.0f)
        return;
    double now = esf::Time::getMonotonicMillis();
    if (m_lossStart < 1.0)
        m_lossStart = now;
    if (now - m_lossStart >= 5000.0)
        s->value = 1.0f;
}

bool ModbusConnection::send(ModbusFrame* frame, bool* interrupted)
{
    if (interrupted)
        *interrupted = false;
    if (m_state == 0 || !frame || !m_serial)
        return false;
    const unsigned char* req = frame->getBuffer();
    const int txLen = frame->getLength();
    if (!req || txLen < 1) {
        printf("ModbusConnection::send node %d: request cannot be built\n", m_node);
        return false;
    }
    unsigned char tx[4096];
    unsigned char rx[4096];
    memcpy(tx, req, txLen);
    getInterruptEvent();

    // Nodes that stopped answering: 0 reachable, 100 lost. Shared by every connection.
    static std::map<int, int> heartbeat;
    bool result = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!m_serial->open())
            continue;
        // A write is waiting: give the line up without counting it against the node.
        if (interruptEventFlag.load()) {
            if (interrupted)
                *interrupted = true;
            return false;
        }
        // Whatever the line holds now answers an earlier request (a reply after its time-out)
        // and would be taken for this one's: the read replies carry no address. After a request
        // without an accepted reply its late reply is waited for and dropped.
        m_serial->settle();
        if (m_serial->send((const char*)tx, txLen) < txLen) {
            m_serial->close();
            continue;
        }
        if (frame->getNode() == 255) {
            if (m_trace)
                trace("Success:Tx: ", tx, txLen);
            // Nobody answers a broadcast: it is a success of the sender, not news of the node.
            m_lastResult = true;
            return true;
        }
        int got = m_serial->recv((char*)rx, sizeof rx);
        if (got < 0) {
            m_serial->markUnanswered();
            if (m_trace) {
                printf("Error----Tx len=%d: ", txLen);
                trace("", tx, txLen);
            }
            m_serial->close();
            continue;
        }
        if (frame->parse(rx, got) == 0) {
            m_lastReplyLength = frame->getLength();
            memcpy(m_lastReply, frame->rawBuffer(), m_lastReplyLength);
            heartbeat[m_node] = 0;
            if (m_trace) {
                trace("Success:Tx: ", tx, txLen);
                trace("Success:Rx: ", frame->rawBuffer(), m_lastReplyLength);
            }
            result = true;
            break;
        }
        // An exception is the module's whole answer, so the next request need not wait for the
        // line to fall quiet, unless it may be the late answer of an unanswered request before it.
        if (frame->exceptionReply())
            m_serial->markRefused();
        else
            m_serial->markUnanswered();
        if (m_trace) {
            printf("Error----Tx len=%d: ", txLen);
            trace("", tx, txLen);
            printf("Error----Rx len=%d : ", got);
            trace("", rx, got);
        }
        if (heartbeat[m_node] != 0) {
            if (m_trace)
                printf("Error----Maybe lost mode %d\n", m_node);
            break;
        }
        if (attempt == 2)
            heartbeat[m_node] = 100;
        m_serial->close();
    }
    m_lastResult = result;
    updateLinkStatus(result);
    return result;
}

// ---------------------------------------------------------------- commands and settings

int ModbusConnection::control(int id, float value, char* data, int len, bool broadcast)
{
    if (id < 0 || !m_command)
        return 0;
    auto c = m_ctrl.find(id);
    auto s = m_settings.find(id);
    ModbusFrame* f = m_command;
    const int node = broadcast ? 255 : m_node;

    if (data) {
        if (s == m_settings.end())
            return 0;
        // The byte count travels in one byte.
        if (len < 1 || len > 255) {
            printf("ModbusConnection::control %d: raw block of %d bytes refused\n", id, len);
            return 0;
        }
        const SettingSignal& set = *s->second;
        f->clearBuffer();
        f->setCrc(m_crcOrder);
        f->setNode(node);
        f->setFun(set.fun, true);
        f->setId(set.address);
        f->setNr(len / 2);
        f->setBytes(len);
        f->addInfoData((unsigned char*)data, len);
        return send(f) ? 1 : 0;
    }

    if (c != m_ctrl.end()) {
        const CtrlSignal& cmd = *c->second;
        if (cmd.address == 0xFFFF)
            return 1;
        f->clearBuffer();
        f->setCrc(m_crcOrder);
        f->setNode(node);
        f->setFun(cmd.fun, true);
        f->setId(cmd.address);
        f->setValue(cmd.value);
        // A read command (a fault record) asks for as many registers as its word says.
        f->setNr(cmd.value);
        f->setBytes(0);
        return send(f) ? 1 : 0;
    }

    if (s == m_settings.end())
        return 0;
    const SettingSignal& set = *s->second;
    if (set.address == 0xFFFF)
        return 1;
    // The value goes out as typed: 2.3 with scale 10 is 23, not the 22 of its binary value.
    const double scaled = TypedValue::scaled(value, set.scale);
    int64_t whole = 0;
    bool singleWrite = set.fun == 5 || set.fun == 6;
    if (!TypedValue::scaledWord(value, set.scale, &whole) || whole < INT_MIN || whole > INT_MAX
        || (singleWrite && (whole < -32768 || whole > 0xFFFF))) {
        printf("ModbusConnection::control %d: value %g does not fit the register\n", id, scaled);
        return 0;
    }
    const int word = int(whole);
    // Integer registers take the truncated word itself, so the body agrees with it.
    const float item = set.type == 3 ? float(scaled) : float(word);
    f->clearBuffer();
    f->setCrc(m_crcOrder);
    f->setNode(node);
    f->setFun(set.fun, true);
    f->setId(set.address);
    f->setNr(set.count);
    f->setBytes(2 * set.count);
    f->setValue(word);
    int bad = 0;
    if (set.partCount == 0) {
        bad = f->addInfoData(item, set.type);
    } else {
        for (int i = 0; i < set.partCount && !bad; ++i) {
            int part = set.parts[i];
            float v = part == 0 ? item : (part == -1 ? 0.0f : m_values[part]);
            bad = f->addInfoData(v, set.type);
        }
    }
    if (bad) {
        printf("ModbusConnection::control %d: value %g cannot be encoded as type %d\n", id, scaled, set.type);
        return 0;
    }
    return send(f) ? 1 : 0;
}

// ---------------------------------------------------------------- views

bool ModbusConnection::isFresh(int dataIndex) const
{
    if (dataIndex < 0)
        return false;
    // The events' summary is derived too: evaluated afresh only on a poll that read every block.
    if (dataIndex == m_summaryIndex)
        return m_allFresh;
    bool found = false;
    for (auto& d : m_data) {
        const DataSignal* s = d.second;
        if (s->dataIndex != dataIndex)
            continue;
        // Every signal that publishes the index must have been decoded afresh.
        if (s->block < 0) {
            if (!m_allFresh)
                return false;
        } else if (s->block >= m_blockCount || !m_fresh[s->block]) {
            return false;
        }
        found = true;
    }
    return found;
}

bool ModbusConnection::isUnread(int dataIndex) const
{
    if (dataIndex < 0 || dataIndex == m_summaryIndex)
        return false;
    for (auto& d : m_data)
        if (d.second->dataIndex == dataIndex && d.second->shownUnread && !readsNothing(d.first, d.second))
            return true;
    return false;
}

int ModbusConnection::getData(std::map<int, float>& out)
{
    out = m_values;
    return (int)out.size();
}

int ModbusConnection::getEvent(std::map<int, int>& out)
{
    for (auto& e : m_events)
        out[e.first] = e.second->active;
    return (int)m_events.size();
}

int ModbusConnection::getEventLevel(int id)
{
    if (id < 0)
        return -1;
    auto it = m_events.find(id);
    return it == m_events.end() ? -1 : it->second->level;
}

int ModbusConnection::setEvent(std::map<int, int>& in)
{
    for (auto& kv : in) {
        auto it = m_events.find(kv.first);
        if (kv.second != 1 || it == m_events.end())
            continue;
        it->second->active = 1;
        it->second->pending = 0;
        it->second->firstSeen = 0;
        if (kv.first == 1) {
            auto s = m_data.find(m_statusSignal);
            if (m_statusSignal >= 0 && s != m_data.end())
                s->second->value = 1.0f;
        }
    }
    return 0;
}

int ModbusConnection::getWave(std::map<int, char*>& out)
{
    out = m_wave;
    return 0;
}

int ModbusConnection::getWaveSize(std::map<int, int>& out)
{
    out = m_waveSize;
    return 0;
}

int ModbusConnection::getRxbuff(unsigned char* out)
{
    if (!out || m_lastReplyLength <= 0)
        return 0;
    memcpy(out, m_lastReply, m_lastReplyLength);
    return m_lastReplyLength;
}

}
