#include "modbusconnection.h"

#include "acconfigfixture.h"
#include "modbusslaves.h"
#include "ptypair.h"
#include "registerslave.h"
#include "rtuline.h"
#include "runtimetree.h"
#include "serial.h"
#include "timeseam.h"

#include <algorithm>
#include <chrono>
#include <errno.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <poll.h>
#include <random>
#include <set>
#include <stdio.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

using cp::ModbusConnection;
typedef ModbusConnection::Expression Expression;

namespace {

const char* kPath = "../conf/acconfig.pdu";

const ModbusConnection::DataSignal& data(const ModbusConnection& c, int id)
{
    static ModbusConnection::DataSignal none;
    auto it = c.dataSignals().find(id);
    EXPECT_NE(it, c.dataSignals().end()) << "signal " << id;
    return it == c.dataSignals().end() ? none : *it->second;
}

std::string repeat(const std::string& s, int n, const std::string& sep)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? sep : "") + s;
    return out;
}

}

TEST(ModbusConnectionLoad, SampleTablesUseEverySectionAndLoad)
{
    RuntimeTree tree(true);
    ModbusConnection c(kPath, nullptr, 1, false);
    ASSERT_EQ(c.open(), 1);
    EXPECT_EQ(c.getState(), 1);
    EXPECT_EQ(c.getBlockCount(), 6);
    EXPECT_EQ(c.getCrcOrder(), 1);
    EXPECT_EQ(c.dataSignals().size(), 104u + 2 + 2 + 5 + 3 + 1);
    // Copies from the templates of each mode.
    EXPECT_EQ(data(c, 7).dataIndex, 205);
    EXPECT_EQ(data(c, 7).offset, 13);
    EXPECT_EQ(data(c, 41).dataIndex, 141);
    EXPECT_EQ(data(c, 41).offset, 57);
    EXPECT_EQ(data(c, 75).block, 5);
    EXPECT_EQ(data(c, 75).dataIndex, 35);
    EXPECT_EQ(data(c, 75).bit, 2);
    EXPECT_EQ(data(c, 301).dataIndex, 286);
    EXPECT_EQ(data(c, 301).block, -1);
    EXPECT_EQ(data(c, 101).dataIndex, -1);
    ASSERT_EQ(c.ctrlSignals().count(401), 1u);
    EXPECT_EQ(c.ctrlSignals().at(401)->fun, 3);
    EXPECT_EQ(c.ctrlSignals().at(401)->address, 0x2000);
    EXPECT_EQ(c.ctrlSignals().at(401)->value, 126);
    ASSERT_EQ(c.settingSignals().count(70), 1u);
    const ModbusConnection::SettingSignal& s = *c.settingSignals().at(70);
    EXPECT_EQ(s.fun, 16);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.type, 2);
    ASSERT_EQ(c.settingSignals().count(156), 1u);
    EXPECT_EQ(c.settingSignals().at(156)->address, 0x1400 + 156);
    EXPECT_EQ(c.settingSignals().at(60)->partCount, 0);
    EXPECT_EQ(c.eventSignals().size(), 7u + 3 + 4);
    EXPECT_EQ(c.getEventLevel(13), 2);
    EXPECT_EQ(c.getEventLevel(25), 3);
    EXPECT_EQ(c.getEventLevel(99), -1);
    std::map<int, float> values;
    c.getData(values);
    for (int idx : { 0, 4, 9, 16, 122, 136, 141, 144, 174, 186, 286, 290 })
        EXPECT_EQ(values.count(idx), 1u) << idx;

    EXPECT_EQ(c.open(), 0) << "loads once";
    c.close();
    EXPECT_EQ(c.open(), 0) << "a closed connection stays closed";
}

TEST(ModbusConnectionLoad, RowsAndTemplatesBuildTheModel)
{
    RuntimeTree tree;
    tree.writeFile("conf/acconfig.pdu", smallTables());
    ModbusConnection c(kPath, nullptr, 1, false);
    ASSERT_EQ(c.open(), 1);
    EXPECT_EQ(c.getBlockCount(), 3);
    EXPECT_EQ(c.getCrcOrder(), 1) << "the flag is kept as 0 or 1";

    const ModbusConnection::DataSignal& v = data(c, 5);
    EXPECT_EQ(v.dataIndex, 7);
    EXPECT_EQ(v.block, 0);
    EXPECT_EQ(v.offset, 9);
    EXPECT_EQ(v.type, 8);
    EXPECT_EQ(v.divisor, 10);
    EXPECT_EQ(v.bit, -1);
    const ModbusConnection::DataSignal& bit = data(c, 6);
    EXPECT_EQ(bit.bit, 6);
    EXPECT_EQ(bit.divisor, 1);
    EXPECT_EQ(data(c, 40).divisor, 1) << "divisor 0 is taken as 1";

    struct Copy {
        int id, dataIndex, block, offset;
    } copies[] = {
        { 42, 42, 2, 3 },    // mode 0: next block
        { 43, -1, 2, 5 },    // an unpublished template stays unpublished
        { 22, 52, 0, 13 },   // mode 1: next register
        { 23, -1, 0, 15 },
        { 24, 54, 0, 15 },
        { 25, -1, 0, 17 },
        { 32, 64, -1, -1 },  // mode 2
        { 33, -1, -1, -1 },
    };
    for (const Copy& cp : copies) {
        const ModbusConnection::DataSignal& s = data(c, cp.id);
        EXPECT_EQ(s.dataIndex, cp.dataIndex) << cp.id;
        EXPECT_EQ(s.block, cp.block) << cp.id;
        EXPECT_EQ(s.offset, cp.offset) << cp.id;
    }
    // Mode 2 moved the expression's signals by 12.
    ASSERT_NE(data(c, 32).expressions[0], nullptr);
    EXPECT_EQ(data(c, 32).expressions[0][0].id, 17);
    EXPECT_EQ(data(c, 32).expressions[0][1].id, 18);

    // Event copies: the tested signal moves by the step; the level is the template's.
    ASSERT_EQ(c.eventSignals().size(), 5u);
    EXPECT_EQ(c.eventSignals().at(11)->expressions[0][0].id, 7);
    EXPECT_EQ(c.eventSignals().at(12)->expressions[0][0].id, 8);
    EXPECT_EQ(c.getEventLevel(12), 2);
    EXPECT_EQ(c.eventSignals().at(20)->active, 1) << "level 1 starts active";
    EXPECT_EQ(c.eventSignals().at(10)->active, 0);
    EXPECT_EQ(c.eventSignals().at(20)->expressions[0][0].id, (int)ModbusConnection::NONE_ID);

    std::map<int, float> values;
    c.getData(values);
    std::vector<int> keys;
    for (auto& kv : values)
        keys.push_back(kv.first);
    EXPECT_EQ(keys, (std::vector<int>{ 0, 7, 8, 40, 42, 50, 52, 54, 60, 64, 70 }));
}

TEST(ModbusConnectionLoad, TemplateStepMovesOnlyRealSignalIds)
{
    RuntimeTree tree;
    std::string t = replaced(smallTables(), "6\t10\tflag alarm\t(D6=1)\t2\n", "6\t10\tflag alarm\t*\t2\n");
    tree.writeFile("conf/acconfig.pdu", t);
    ModbusConnection c(kPath, nullptr, 1, false);
    ASSERT_EQ(c.open(), 1);
    EXPECT_EQ(c.eventSignals().at(12)->expressions[0][0].id, (int)ModbusConnection::END_ID);
}

// Every copy of a template in modes 0 and 1 holds the expression the source's text compiles to
// (bare values test the source signal), alternatives and conditions whole.
TEST(ModbusConnectionLoad, EveryTemplateCopyCompilesTheSourceExpression)
{
    const char* text = "(D5=1)&(D6=0)|(D7=2)/3/-1";
    std::string t = replaced(smallTables(), "20\t21\t2\t1\n", "20\t21\t3\t1\n");
    t = replaced(t, "20\t50\tphase\t0/11/0/1\t-1\n", std::string("20\t50\tphase\t0/11/0/1\t") + text + "\n");
    RuntimeTree tree;
    tree.writeFile("conf/acconfig.pdu", t);
    ModbusConnection c(kPath, nullptr, 1, false);
    ASSERT_EQ(c.open(), 1);

    Expression* want[ModbusConnection::MAX_EXPRESSIONS];
    std::vector<char> buf(text, text + strlen(text) + 1);
    ASSERT_EQ(ModbusConnection::parseExpression(buf.data(), want, sizeof want, 20, 16), 0);
    const int lengths[] = { 3, 1, 1 };
    for (int id : { 20, 22, 24, 26 }) {
        const ModbusConnection::DataSignal& s = data(c, id);
        for (int a = 0; a < 3; ++a) {
            ASSERT_NE(s.expressions[a], nullptr) << id << " alternative " << a;
            for (int j = 0; j < lengths[a]; ++j) {
                EXPECT_EQ(s.expressions[a][j].id, want[a][j].id) << id << " " << a << "/" << j;
                EXPECT_EQ(s.expressions[a][j].op, want[a][j].op) << id << " " << a << "/" << j;
                EXPECT_EQ(s.expressions[a][j].value, want[a][j].value) << id << " " << a << "/" << j;
            }
        }
        EXPECT_EQ(s.expressions[3], nullptr) << id;
    }
    ModbusConnection::freeExpressions(want, ModbusConnection::MAX_EXPRESSIONS);
    EXPECT_EQ(data(c, 26).dataIndex, 56);
}

TEST(ModbusConnectionLoad, FilesBreakingABoundAreRefused)
{
    const std::string base = smallTables();
    const std::string name300(300, 'n');
    struct Case {
        const char* name;
        std::string from, to;
    } cases[] = {
        { "nine data templates", "[DATA_EXPAND_NUM]\n3\n", "[DATA_EXPAND_NUM]\n9\n" },
        { "negative template count", "[DATA_EXPAND_NUM]\n3\n", "[DATA_EXPAND_NUM]\n-1\n" },
        { "32 poll blocks",
            "3/3/4\t0/100/200\t50/20/2\t5", repeat("3", 32, "/") + "\t" + repeat("0", 32, "/") + "\t" + repeat("1", 32, "/") + "\t1" },
        { "poll list over 127 characters",
            "3/3/4\t0/100/200\t50/20/2\t5", "3/3/4\t" + std::string(130, '0') + "/100/200\t50/20/2\t5" },
        { "unequal poll lists", "3/3/4\t0/100/200\t50/20/2\t5", "3/3/4\t0/100\t50/20/2\t5" },
        { "a poll block that writes", "3/3/4\t0/100/200", "3/6/4\t0/100/200" },
        { "a block too big for one reply", "50/20/2", "50/200/2" },
        // Counts whose reply size would overflow an int.
        { "a register count past the int range", "50/20/2", "1105788927/20/2" },
        { "a coil count past the int range", "3/3/4\t0/100/200\t50/20/2", "1/3/4\t0/100/200\t2147483647/20/2" },
        { "signal in a block that does not exist", "5\t7\tvoltage\t0/9/8/10", "5\t7\tvoltage\t3/9/8/10" },
        { "template copy past the last block", "40\t41\t1\t0\n", "40\t41\t2\t0\n" },
        { "template of a missing signal", "20\t21\t2\t1\n", "20\t22\t2\t1\n" },
        { "data template mode 3", "30\t31\t1\t2\n", "30\t31\t1\t3\n" },
        { "backwards template", "30\t31\t1\t2\n", "31\t30\t1\t2\n" },
        // A damaged copy count must not make millions of signals.
        { "data template of millions of signals", "20\t21\t2\t1\n", "20\t21\t2000000\t1\n" },
        { "event template of millions of signals", "10\t10\t2\t0\t1\n", "10\t10\t3000000\t0\t1\n" },
        // Copies that would carry a number past the int range.
        { "copied data index past the int range", "40\t40\tcurrent", "40\t2147483647\tcurrent" },
        { "event step past the int range", "10\t10\t2\t0\t1\n", "10\t10\t2\t0\t2147483647\n" },
        { "name of 300 characters", "\tvoltage\t", "\t" + name300 + "\t" },
        { "expression of 300 characters", "(D12=1)&(D13=0)/(D12=2)/*", "(D12=1)" + std::string(293, ' ') },
        { "33 alternatives", "(D12=1)&(D13=0)/(D12=2)/*", repeat("(D12=1)", 33, "/") },
        { "65 conditions", "(D12=1)&(D13=0)/(D12=2)/*", repeat("D1=1", 65, "&") },
        { "33 setting parts", "0/-1/40\t0\t10", repeat("0", 33, "/") + "\t0\t10" },
        { "part list over 127 characters", "0/-1/40\t0\t10", repeat("40", 43, "/") + "\t0\t10" },
        { "nine event templates", "[EVENT_EXPAND_NUM]\n1\n", "[EVENT_EXPAND_NUM]\n9\n" },
        { "event template mode 1", "10\t10\t2\t0\t1\n", "10\t10\t2\t1\t1\n" },
        { "event template of a missing event", "10\t10\t2\t0\t1\n", "10\t11\t2\t0\t1\n" },
        { "event expression with 33 alternatives", "(D6=1)\t2", repeat("(D6=1)", 33, "/") + "\t2" },
        { "missing template header", "[DATA_EXPAND]\n", "\n" },
        { "fewer rows than counted", "[DATA_SIGNAL_NUM]\n11\n", "[DATA_SIGNAL_NUM]\n40\n" },
        { "unreadable command count", "[CTRL_SIGNAL_NUM]\n2\n", "[CTRL_SIGNAL_NUM]\n" },
    };
    for (const Case& k : cases) {
        std::string text = replaced(base, k.from, k.to);
        ASSERT_NE(text, base) << k.name;
        RuntimeTree tree;
        tree.writeFile("conf/acconfig.pdu", text);
        ModbusConnection c(kPath, nullptr, 1, false);
        EXPECT_EQ(c.open(), 0) << k.name;
        EXPECT_EQ(c.getState(), 0) << k.name;
    }
    RuntimeTree tree;
    ModbusConnection missing(kPath, nullptr, 1, false);
    EXPECT_EQ(missing.open(), 0);
}

// What a damaged copy count can cost is bounded by the signals a table may hold, not by the id
// the copies reach: ids from 10000 on are the format's too.
TEST(ModbusConnectionLoad, TemplateCopiesAreBoundedBySignalsNotByIds)
{
    std::string late = replaced(smallTables(), "[DATA_EXPAND_NUM]\n3\n", "[DATA_EXPAND_NUM]\n4\n");
    late = replaced(late, "30\t31\t1\t2\n", "30\t31\t1\t2\n9998\t9999\t1\t1\n");
    late = replaced(late, "[DATA_SIGNAL_NUM]\n11\n", "[DATA_SIGNAL_NUM]\n13\n");
    late = replaced(late, "13\t-1\tother", "9998\t-1\tlate raw\t0/3/0/1\t-1\n9999\t90\tlate\t0/5/0/1\t-1\n13\t-1\tother");
    late = replaced(late, "[EVENT_EXPAND_NUM]\n1\n", "[EVENT_EXPAND_NUM]\n2\n");
    late = replaced(late, "10\t10\t2\t0\t1\n", "10\t10\t2\t0\t1\n9999\t9999\t1\t0\t1\n");
    late = replaced(late, "[EVENT_SIGNAL_NUM]\n3\n", "[EVENT_SIGNAL_NUM]\n4\n");
    late = replaced(late, "5\t20\tnone", "5\t9999\tlate alarm\t(D5=1)\t2\n5\t20\tnone");
    {
        RuntimeTree tree;
        tree.writeFile("conf/acconfig.pdu", late);
        ModbusConnection c(kPath, nullptr, 1, false);
        ASSERT_EQ(c.open(), 1);
        EXPECT_EQ(data(c, 10000).offset, 5);
        EXPECT_EQ(data(c, 10000).dataIndex, -1);
        EXPECT_EQ(data(c, 10001).offset, 7);
        EXPECT_EQ(data(c, 10001).dataIndex, 92);
        ASSERT_EQ(c.eventSignals().count(10000), 1u);
        EXPECT_EQ(c.getEventLevel(10000), 2);
        EXPECT_EQ(c.eventSignals().at(10000)->expressions[0][0].id, 6) << "moved by the step";
    }

    // The event template is copied last: the room it has is what the rest of the table left.
    size_t held = 0;
    {
        RuntimeTree tree;
        tree.writeFile("conf/acconfig.pdu", smallTables());
        ModbusConnection c(kPath, nullptr, 1, false);
        ASSERT_EQ(c.open(), 1);
        held = c.dataSignals().size() + c.eventSignals().size() - 2;
    }
    const int room = ModbusConnection::MAX_SIGNALS - (int)held;
    struct Case {
        const char* name;
        int copies;
        int opens;
    } cases[] = {
        { "copies up to the bound", room, 1 },
        { "one copy more", room + 1, 0 },
    };
    for (const Case& k : cases) {
        RuntimeTree tree;
        tree.writeFile("conf/acconfig.pdu",
            replaced(smallTables(), "10\t10\t2\t0\t1\n", "10\t10\t" + std::to_string(k.copies) + "\t0\t1\n"));
        ModbusConnection c(kPath, nullptr, 1, false);
        EXPECT_EQ(c.open(), k.opens) << k.name;
        if (!k.opens)
            EXPECT_EQ(c.eventSignals().size(), 3u) << k.name << ": refused before a copy was made";
        else
            EXPECT_EQ(c.getEventLevel(10 + room), 2) << k.name;
    }
}

// A number past the int range in any numeric field of a row, a template copy or an expression
// is refused, with the row named, rather than wrapped round to another number; the same fields
// at the ends of the int range load as written (leading zeros and negatives as the format has
// them). 4294967296 + n wraps to n: most of the refused rows load today as the row they wrap to.
TEST(ModbusConnectionLoad, NumbersPastTheIntRangeAreRefusedAndTheEndsOfTheRangeKept)
{
    typedef std::function<long long(const ModbusConnection&)> Field;
    const Field none;
    auto expr = [](int id, int alt, int item, bool value) -> Field {
        return [=](const ModbusConnection& c) -> long long {
            const Expression* a = data(c, id).expressions[alt];
            return !a ? -1LL : value ? a[item].value : a[item].id;
        };
    };
    auto event = [](int id, bool value) -> Field {
        return [=](const ModbusConnection& c) -> long long {
            auto e = c.eventSignals().find(id);
            if (e == c.eventSignals().end() || !e->second->expressions[0])
                return -1LL;
            return value ? e->second->expressions[0][0].value : e->second->expressions[0][0].id;
        };
    };
    const std::string state = "(D12=1)&(D13=0)/(D12=2)/*";
    const std::string idle = "(D5=0)&(D6=0)/*";
    struct Case {
        const char* name;
        std::string from, to;
        const char* refusal;   // what the failure says, the row included; null: the table loads
        Field field;
        long long want;
    } cases[] = {
        // Counts.
        { "data template count", "[DATA_EXPAND_NUM]\n3\n", "[DATA_EXPAND_NUM]\n4294967299\n",
            "[DATA_EXPAND_NUM] missing or unreadable", none, 0 },
        { "data signal count", "[DATA_SIGNAL_NUM]\n11\n", "[DATA_SIGNAL_NUM]\n4294967307\n",
            "[DATA_SIGNAL_NUM] missing or unreadable", none, 0 },
        { "command count", "[CTRL_SIGNAL_NUM]\n2\n", "[CTRL_SIGNAL_NUM]\n4294967298\n",
            "[CTRL_SIGNAL_NUM] missing or unreadable", none, 0 },
        { "setting count", "[SETTING_SIGNAL_NUM]\n4\n", "[SETTING_SIGNAL_NUM]\n4294967300\n",
            "[SETTING_SIGNAL_NUM] missing or unreadable", none, 0 },
        { "event template count", "[EVENT_EXPAND_NUM]\n1\n", "[EVENT_EXPAND_NUM]\n4294967297\n",
            "[EVENT_EXPAND_NUM] missing or unreadable", none, 0 },
        { "event count", "[EVENT_SIGNAL_NUM]\n3\n", "[EVENT_SIGNAL_NUM]\n4294967299\n",
            "[EVENT_SIGNAL_NUM] missing or unreadable", none, 0 },
        // Template columns.
        { "data template copies", "40\t41\t1\t0\n", "40\t41\t4294967297\t0\n", "data template row unreadable (0)", none, 0 },
        { "data template mode", "30\t31\t1\t2\n", "30\t31\t1\t4294967298\n", "data template row unreadable (2)", none, 0 },
        { "event template step", "10\t10\t2\t0\t1\n", "10\t10\t2\t0\t4294967297\n", "event template row unreadable (0)", none, 0 },
        // Poll lists and the CRC flag.
        { "poll function code", "3/3/4\t0/100", "4294967299/3/4\t0/100",
            "a poll list holds a number past the int range", none, 0 },
        { "poll start address", "0/100/200", "4294967296/100/200", "a poll list holds a number past the int range", none, 0 },
        { "poll register count", "50/20/2", "4294967346/20/2", "a poll list holds a number past the int range", none, 0 },
        { "CRC order flag", "50/20/2\t5", "50/20/2\t4294967296", "[DATA_SIGNAL_INFO] missing or unreadable", none, 0 },
        { "CRC order flag at INT_MIN", "50/20/2\t5", "50/20/2\t-2147483648", nullptr,
            [](const ModbusConnection& c) -> long long { return c.getCrcOrder(); }, 1 },
        // Data signal rows.
        { "signal id", "5\t7\tvoltage", "4294967301\t7\tvoltage", "data signal row unreadable (1)", none, 0 },
        { "signal id at INT_MAX", "5\t7\tvoltage", "2147483647\t7\tvoltage", nullptr,
            [](const ModbusConnection& c) -> long long { return data(c, INT_MAX).dataIndex; }, 7 },
        { "signal id at INT_MIN", "5\t7\tvoltage", "-2147483648\t7\tvoltage", nullptr,
            [](const ModbusConnection& c) -> long long { return data(c, INT_MIN).dataIndex; }, 7 },
        { "data index", "5\t7\tvoltage", "5\t4294967303\tvoltage", "data signal row unreadable (1)", none, 0 },
        { "data index past long", "5\t7\tvoltage", "5\t99999999999999999999\tvoltage", "data signal row unreadable (1)", none, 0 },
        { "data index at INT_MAX", "5\t7\tvoltage", "5\t2147483647\tvoltage", nullptr,
            [](const ModbusConnection& c) -> long long { return data(c, 5).dataIndex; }, INT_MAX },
        { "block", "0/9/8/10", "4294967296/9/8/10", "data signal row unreadable (1)", none, 0 },
        { "offset", "0/9/8/10", "0/4294967305/8/10", "data signal row unreadable (1)", none, 0 },
        { "offset at INT_MAX", "0/9/8/10", "0/2147483647/8/10", nullptr,
            [](const ModbusConnection& c) -> long long { return data(c, 5).offset; }, INT_MAX },
        { "data type", "0/9/8/10", "0/9/4294967304/10", "data signal row unreadable (1)", none, 0 },
        { "divisor", "0/9/8/10", "0/9/8/4294967306", "data signal row unreadable (1)", none, 0 },
        { "divisor below INT_MIN", "0/9/8/10", "0/9/8/-4294967286", "data signal row unreadable (1)", none, 0 },
        { "divisor at INT_MIN", "0/9/8/10", "0/9/8/-2147483648", nullptr,
            [](const ModbusConnection& c) -> long long { return data(c, 5).divisor; }, INT_MIN },
        { "bit", "0/3/1/6", "0/3/1/4294967302", "data signal row unreadable (2)", none, 0 },
        // Expressions: signal numbers in decimal, data values in hexadecimal, event values in decimal.
        { "signal number", state, "(D4294967308=1)&(D13=0)/(D12=2)/*",
            "data signal expression holds a number past the int range (12)", none, 0 },
        { "signal number of a later alternative", state, "(D12=1)&(D13=0)/(D4294967308=2)/*",
            "data signal expression holds a number past the int range (12)", none, 0 },
        { "signal number at INT_MAX", state, "(D2147483647=1)&(D13=0)/(D12=2)/*", nullptr, expr(12, 0, 0, false), INT_MAX },
        { "signal number with leading zeros", state, "(D000000000000000000000012=1)&(D13=0)/(D12=2)/*", nullptr,
            expr(12, 0, 0, false), 12 },
        { "hexadecimal value", state, "(D12=100000001)&(D13=0)/(D12=2)/*",
            "data signal expression holds a number past the int range (12)", none, 0 },
        { "hexadecimal value at INT_MAX", state, "(D12=7FFFFFFF)&(D13=0)/(D12=2)/*", nullptr, expr(12, 0, 0, true), INT_MAX },
        { "hexadecimal value at INT_MIN", state, "(D12=-80000000)&(D13=0)/(D12=2)/*", nullptr, expr(12, 0, 0, true), INT_MIN },
        { "bare hexadecimal value", idle, "80000000/*", "data signal expression holds a number past the int range (30)", none, 0 },
        { "bare hexadecimal value at INT_MAX", idle, "7fffffff/*", nullptr, expr(30, 0, 0, true), INT_MAX },
        { "bare event value", "link lost\t1\t3", "link lost\t4294967297\t3",
            "event expression holds a number past the int range (1)", none, 0 },
        { "bare event value at INT_MIN", "link lost\t1\t3", "link lost\t-2147483648\t3", nullptr, event(1, true), INT_MIN },
        { "event value", "(D6=1)\t2", "(D6=4294967297)\t2", "event expression holds a number past the int range (10)", none, 0 },
        { "event value at INT_MAX", "(D6=1)\t2", "(D6=2147483647)\t2", nullptr, event(10, true), INT_MAX },
        // A mode-2 copy moves every signal number by 12 per copy.
        { "mode-2 copy shifted past INT_MAX", idle, "(D2147483636=0)&(D6=0)/*",
            "data template copy moves a signal number past the int range (30)", none, 0 },
        { "mode-2 copy shifted to INT_MAX", idle, "(D2147483635=0)&(D6=0)/*", nullptr, expr(32, 0, 0, false), INT_MAX },
        { "mode-2 template past int already", idle, "(D0000000000000004816168520184233983=0)&(D6=0)/*",
            "data signal expression holds a number past the int range (30)", none, 0 },
        // Command rows (function code, address and value in hexadecimal).
        { "command info", "[CTRL_SIGNAL_INFO]\n1000\n", "[CTRL_SIGNAL_INFO]\n100001000\n",
            "[CTRL_SIGNAL_INFO] missing or unreadable", none, 0 },
        { "command id", "0\t1\tstart", "0\t4294967297\tstart", "command row unreadable (0)", none, 0 },
        { "command function code", "start\t6\t1000", "start\t100000006\t1000", "command row unreadable (0)", none, 0 },
        { "command address", "start\t6\t1000", "start\t6\t100001000", "command row unreadable (0)", none, 0 },
        { "command value", "2000\t7D", "2000\tFFFFFFFF", "command row unreadable (1)", none, 0 },
        { "command value at INT_MAX", "2000\t7D", "2000\t7FFFFFFF", nullptr,
            [](const ModbusConnection& c) -> long long { return c.ctrlSignals().at(401)->value; }, INT_MAX },
        // Setting rows.
        { "setting info", "[SETTING_SIGNAL_INFO]\n1100\n", "[SETTING_SIGNAL_INFO]\n100001100\n",
            "[SETTING_SIGNAL_INFO] missing or unreadable", none, 0 },
        { "setting id", "0\t60\tpower", "0\t4294967356\tpower", "setting row unreadable (0)", none, 0 },
        { "setting address", "power\t6\t1100", "power\t6\t100001100", "setting row unreadable (0)", none, 0 },
        { "setting register count", "1120\t3\t0/-1/40", "1120\t4294967299\t0/-1/40", "setting row unreadable (1)", none, 0 },
        { "setting part", "0/-1/40", "0/-1/4294967336", "setting part past the int range (80)", none, 0 },
        { "setting part at INT_MAX", "0/-1/40", "0/-1/2147483647", nullptr,
            [](const ModbusConnection& c) -> long long { return c.settingSignals().at(80)->parts[2]; }, INT_MAX },
        { "setting data type", "0/-1/40\t0\t10", "0/-1/40\t4294967296\t10", "setting row unreadable (1)", none, 0 },
        { "setting scale", "0/-1/40\t0\t10", "0/-1/40\t0\t4294967306", "setting row unreadable (1)", none, 0 },
        { "setting scale at INT_MIN", "0/-1/40\t0\t10", "0/-1/40\t0\t-2147483648", nullptr,
            [](const ModbusConnection& c) -> long long { return c.settingSignals().at(80)->scale; }, INT_MIN },
        // Event rows.
        { "tested signal", "6\t10\tflag alarm", "4294967302\t10\tflag alarm", "event row unreadable (1)", none, 0 },
        { "event id", "6\t10\tflag alarm", "6\t4294967306\tflag alarm", "event row unreadable (1)", none, 0 },
        { "event level", "(D6=1)\t2", "(D6=1)\t4294967298", "event row unreadable (1)", none, 0 },
        { "event level at INT_MAX", "(D6=1)\t2", "(D6=1)\t2147483647", nullptr,
            [](const ModbusConnection& c) -> long long { return c.eventSignals().at(10)->level; }, INT_MAX },
    };
    for (const Case& k : cases) {
        std::string text = replaced(smallTables(), k.from, k.to);
        ASSERT_NE(text, smallTables()) << k.name;
        RuntimeTree tree;
        tree.writeFile("conf/acconfig.pdu", text);
        ModbusConnection c(kPath, nullptr, 1, false);
        testing::internal::CaptureStdout();
        const int opened = c.open();
        const std::string out = testing::internal::GetCapturedStdout();
        if (k.refusal) {
            EXPECT_EQ(opened, 0) << k.name;
            EXPECT_NE(out.find(std::string(": ") + k.refusal), std::string::npos) << k.name << ": " << out;
        } else {
            ASSERT_EQ(opened, 1) << k.name << ": " << out;
            EXPECT_EQ(k.field(c), k.want) << k.name;
        }
    }
}

TEST(ModbusConnectionExpression, CompileAndEvaluate)
{
    RuntimeTree tree;
    tree.writeFile("conf/acconfig.pdu", smallTables());
    ModbusConnection c(kPath, nullptr, 1, false);
    ASSERT_EQ(c.open(), 1);
    ModbusConnection::DataSignal* s12 = c.dataSignals().at(12);
    ModbusConnection::DataSignal* s13 = c.dataSignals().at(13);
    struct Case {
        const char* text;
        int base;
        float v12, v13;
        int result;
    } cases[] = {
        { "(D12=1)&(D13=0)/(D12=2)/*", 16, 1, 0, 0 },
        { "(D12=1)&(D13=0)/(D12=2)/*", 16, 2, 0, 1 },
        { "(D12=1)&(D13=0)/(D12=2)/*", 16, 1, 1, 2 },
        { "D12=1&D13=0/D12=2", 16, 5, 0, -1 },
        { "D12=1&D13=0/D12=2", 16, 2.9f, 0, 1 },
        { "*", 16, 0, 0, 0 },
        { "-1", 16, 0, 0, ModbusConnection::NONE_ID },
        { "(D12=A)", 16, 10, 0, 0 },
        { "(D12=10)", 10, 10, 0, 0 },
        { "(D12=10)", 16, 10, 0, -1 },
        { "1/*", 16, 1, 0, 0 },
        { "1/*", 16, 7, 0, 1 },
        { "(D12=1)|(D13=1)", 16, 0, 1, 0 },
        { "(D12=1)|(D13=1)", 16, 0, 0, -1 },
        { "(D99=1)/*", 16, 0, 0, 1 },
        { "(X=1)/*", 16, 0, 0, 1 },
        { "(D12=1)&-1", 16, 1, 0, ModbusConnection::NONE_ID },
        { "(D12=1)/", 16, 0, 0, 1 },
    };
    for (const Case& k : cases) {
        Expression* out[ModbusConnection::MAX_EXPRESSIONS];
        std::vector<char> text(k.text, k.text + strlen(k.text) + 1);
        ASSERT_EQ(ModbusConnection::parseExpression(text.data(), out, sizeof out, 12, k.base), 0) << k.text;
        s12->value = k.v12;
        s13->value = k.v13;
        EXPECT_EQ(c.evalExpression(out, sizeof out, false), k.result) << k.text << " D12=" << k.v12 << " D13=" << k.v13;
        ModbusConnection::freeExpressions(out, ModbusConnection::MAX_EXPRESSIONS);
    }

    Expression* out[4];
    char ok[] = "1";
    char empty[] = "";
    EXPECT_EQ(ModbusConnection::parseExpression(nullptr, out, sizeof out, 1, 10), -1);
    EXPECT_EQ(ModbusConnection::parseExpression(empty, out, sizeof out, 1, 10), -1);
    EXPECT_EQ(ModbusConnection::parseExpression(ok, nullptr, sizeof out, 1, 10), -1);
    EXPECT_EQ(ModbusConnection::parseExpression(ok, out, 4, 1, 10), -1) << "less than one pointer";
    EXPECT_EQ(ModbusConnection::parseExpression(ok, out, sizeof out, -1, 10), -1);
    EXPECT_EQ(ModbusConnection::parseExpression(ok, out, sizeof out, 1, 0), -1);
    // Four slots are four alternatives, whatever the size of a pointer.
    char four[] = "1/2/3/*";
    EXPECT_EQ(ModbusConnection::parseExpression(four, out, sizeof out, 1, 10), 0);
    ModbusConnection::freeExpressions(out, 4);
    char five[] = "1/2/3/4/*";
    EXPECT_EQ(ModbusConnection::parseExpression(five, out, sizeof out, 1, 10), -2);
    for (Expression* e : out)
        EXPECT_EQ(e, nullptr);
    EXPECT_EQ(c.evalExpression(nullptr, 8, false), -1);
}

TEST(ModbusConnectionExpression, SymbolsAndShifts)
{
    char text[] = "(D1=1)&(D2=2)|(D3=3)";
    char sep[] = "&|";
    EXPECT_EQ(ModbusConnection::getSymbol(text, sep, 0), '&');
    EXPECT_EQ(ModbusConnection::getSymbol(text, sep, 1), '|');
    EXPECT_EQ(ModbusConnection::getSymbol(text, sep, 2), -1);
    std::string out = "x";
    char e[] = "(D90=0)&(D91=0)/D7=12/*";
    ModbusConnection::expandExpression(e, out, 12);
    EXPECT_EQ(out, "x(D102=0)&(D103=0)/D19=12/*");
}

// A number past the int range in an expression would name another signal or value than the
// text: it is refused. The input kept the low 32 bits of INT_MAX, so that a shift of 12
// overflowed.
TEST(ModbusConnectionExpression, NumbersPastTheIntRangeAreRefused)
{
    struct Parse {
        const char* text;
        int base;
        int result;
        int id, value;   // the first condition, when it compiles
    } parses[] = {
        { "D2147483648=1", 16, -1, 0, 0 },
        { "D0000000000000004816168520184233983=1", 10, -1, 0, 0 },
        { "D99999999999999999999999=1", 10, -1, 0, 0 },
        { "(D12=1)/(D4294967308=2)/*", 16, -1, 0, 0 },
        { "D2147483647=1", 16, 0, INT_MAX, 1 },
        { "D0000000000000000000012=0000000000000000000001", 10, 0, 12, 1 },
        { "D12=80000000", 16, -1, 0, 0 },
        { "D12=-80000001", 16, -1, 0, 0 },
        { "D12=7FFFFFFF", 16, 0, 12, INT_MAX },
        { "D12=-80000000", 16, 0, 12, INT_MIN },
        { "D12=2147483648", 10, -1, 0, 0 },
        { "D12=-2147483648", 10, 0, 12, INT_MIN },
        { "(D12=1)&(D13=4294967296)", 10, -1, 0, 0 },
        { "100000000/*", 16, -1, 0, 0 },
        { "7fffffff/*", 16, 0, 1, INT_MAX },
        { "-2147483649", 10, -1, 0, 0 },
        { "-2147483648", 10, 0, 1, INT_MIN },
    };
    for (const Parse& k : parses) {
        Expression* out[ModbusConnection::MAX_EXPRESSIONS];
        std::vector<char> text(k.text, k.text + strlen(k.text) + 1);
        ASSERT_EQ(ModbusConnection::parseExpression(text.data(), out, sizeof out, 1, k.base), k.result) << k.text;
        if (k.result == 0) {
            EXPECT_EQ(out[0][0].id, k.id) << k.text;
            EXPECT_EQ(out[0][0].value, k.value) << k.text;
            ModbusConnection::freeExpressions(out, ModbusConnection::MAX_EXPRESSIONS);
        } else {
            for (Expression* e : out)
                EXPECT_EQ(e, nullptr) << k.text;
        }
    }

    struct Shift {
        const char* text;
        int shift;
        int result;
        const char* out;
    } shifts[] = {
        { "(D2147483635=0)&(D6=0)", 12, 0, "(D2147483647=0)&(D18=0)" },
        { "(D6=0)&(D2147483636=0)", 12, -1, "(D18=0)&(D2147483636=0)" },
        { "D0000000000000004816168520184233983=", 12, -1, "D0000000000000004816168520184233983=" },
        { "D0000000000000000000012=1", 12, 0, "D24=1" },
        { "D2147483647=1", 0, 0, "D2147483647=1" },
    };
    for (const Shift& k : shifts) {
        std::vector<char> text(k.text, k.text + strlen(k.text) + 1);
        std::string out;
        EXPECT_EQ(ModbusConnection::expandExpression(text.data(), out, k.shift), k.result) << k.text;
        EXPECT_EQ(out, k.out) << k.text;
    }
}

// ------------------------------------------------------------------ transactions on a pty

namespace {

// How long the link waits for the first byte of a reply. The slaves play on threads of their
// own, which a loaded host may wake late: a reply that comes ends the wait at once, so only
// the transactions left unanswered on purpose pay for the margin.
const int kReplyWaitMs = 1000;

// Bounded waits for what a slave thread saw: a passing wait ends at once.
bool waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; !done(); waited += 2) {
        if (waited >= ms)
            return false;
        usleep(2000);
    }
    return true;
}

// The link's runtime tree, the pty and the connection under test, on small tables.
struct Bus {
    RuntimeTree tree;
    PtyPair pty;
    cp::Serial serial;
    ModbusConnection conn;

    explicit Bus(int node = 1, int timeoutMs = kReplyWaitMs, bool trace = false, const std::string& tables = smallTables())
        : pty(tree), serial("/dev/ttySAC1", "19200,n,8,1", timeoutMs, 10),
          conn(kPath, &serial, node, trace)
    {
        tree.writeFile("conf/acconfig.pdu", tables);
        EXPECT_EQ(conn.open(), 1);
    }
    std::map<int, float> values()
    {
        std::map<int, float> v;
        conn.getData(v);
        return v;
    }
    float status() { return conn.dataSignals().at(0)->value; }
};

// A read reply for any read request of node 1, with register r holding base + r.
Bytes readReply(const Bytes& req, int base = 0, bool swapped = false)
{
    int count = req[4] << 8 | req[5];
    int start = req[2] << 8 | req[3];
    Bytes r{ req[0], req[1], (unsigned char)(2 * count) };
    for (int i = 0; i < count; ++i) {
        int v = base + start + i;
        r.push_back((unsigned char)(v >> 8));
        r.push_back((unsigned char)v);
    }
    return withCrc(r, swapped);
}

uint16_t reg(const std::vector<unsigned char>& b, int at)
{
    return (uint16_t)(b[at] << 8 | b[at + 1]);
}

}

TEST(ModbusConnectionBus, PollsBlocksAndDecodesAgainstLibmodbus)
{
    Bus bus;
    LibmodbusSlave slave(bus.pty.master, 1);
    slave.map->tab_registers[0] = 0x4000;    // bit 6 of the first byte
    slave.map->tab_registers[3] = 2305;
    slave.map->tab_registers[4] = 7;
    slave.map->tab_registers[5] = 8;
    slave.map->tab_registers[6] = 9;
    slave.map->tab_registers[100] = (uint16_t)-5;
    slave.map->tab_input_registers[200] = 12;

    EXPECT_EQ(bus.conn.process(false), 1);
    EXPECT_EQ(bus.conn.getState(), 2);
    EXPECT_TRUE(bus.conn.getLastResult());
    std::map<int, float> v = bus.values();
    EXPECT_FLOAT_EQ(v[7], 230.5f);
    EXPECT_EQ(v[8], 1.0f);
    EXPECT_EQ(v[40], -5.0f);
    EXPECT_EQ(v[42], 12.0f) << "template copy reads the next block";
    EXPECT_EQ(v[50], 7.0f);
    EXPECT_EQ(v[52], 8.0f);
    EXPECT_EQ(v[54], 9.0f);
    EXPECT_EQ(v[60], 1.0f) << "first alternative fails, the star matches";
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f) << "the alarm is not yet confirmed";

    unsigned char rx[4096];
    int n = bus.conn.getRxbuff(rx);
    EXPECT_EQ(n, 5 + 4) << "last reply: the input register block";
    EXPECT_EQ(rx[1], 4);
}

TEST(ModbusConnectionBus, SettingsAndCommandsLandInTheSlave)
{
    Bus bus;
    LibmodbusSlave slave(bus.pty.master, 1);
    slave.map->tab_registers[100] = (uint16_t)-5;
    ASSERT_EQ(bus.conn.process(false), 1);

    EXPECT_EQ(bus.conn.control(60, 12.5f, nullptr, 0, false), 1);
    EXPECT_EQ(slave.map->tab_registers[0x1100], 125);
    EXPECT_EQ(bus.conn.control(60, -3.0f, nullptr, 0, false), 1);
    EXPECT_EQ(slave.map->tab_registers[0x1100], (uint16_t)-30);
    EXPECT_EQ(bus.conn.control(1, 0.0f, nullptr, 0, false), 1) << "a command writes its own word";
    EXPECT_EQ(slave.map->tab_registers[0x1000], 1);
    // New value, a zero and the current value of index 40, each scaled as a 16-bit word.
    EXPECT_EQ(bus.conn.control(80, 3.0f, nullptr, 0, false), 1);
    EXPECT_EQ(slave.map->tab_registers[0x1120], 30);
    EXPECT_EQ(slave.map->tab_registers[0x1121], 0);
    EXPECT_EQ(slave.map->tab_registers[0x1122], (uint16_t)-5);
    EXPECT_EQ(bus.conn.control(81, -2.0f, nullptr, 0, false), 1);
    EXPECT_EQ(slave.map->tab_registers[0x1130], 0xFFFF);
    EXPECT_EQ(slave.map->tab_registers[0x1131], 0xFFFE);

    // A raw block of 240 bytes goes out as 120 registers.
    std::vector<char> raw(240);
    for (int i = 0; i < 240; ++i)
        raw[i] = (char)(i + 1);
    EXPECT_EQ(bus.conn.control(80, 0.0f, raw.data(), 240, false), 1);
    EXPECT_EQ(slave.map->tab_registers[0x1120], 0x0102);
    EXPECT_EQ(slave.map->tab_registers[0x1120 + 119], (239 << 8 | 240) & 0xFFFF);

    // A read command fetches its block; the reply is kept for the caller.
    for (int i = 0; i < 125; ++i)
        slave.map->tab_registers[0x2000 + i] = (uint16_t)(1000 + i);
    EXPECT_EQ(bus.conn.control(401, 0.0f, nullptr, 0, false), 1);
    unsigned char rx[4096];
    ASSERT_EQ(bus.conn.getRxbuff(rx), 5 + 250);
    EXPECT_EQ(reg(std::vector<unsigned char>(rx, rx + 255), 3), 1000);
    EXPECT_EQ(reg(std::vector<unsigned char>(rx, rx + 255), 3 + 248), 1124);

    EXPECT_EQ(bus.conn.control(99, 1.0f, nullptr, 0, false), 1) << "address FFFF: nothing sent";
    EXPECT_EQ(bus.conn.control(7777, 1.0f, nullptr, 0, false), 0);
    EXPECT_EQ(bus.conn.control(-1, 1.0f, nullptr, 0, false), 0);
    EXPECT_EQ(bus.conn.control(1, 1.0f, raw.data(), 4, false), 0) << "raw data for a command";
    EXPECT_EQ(bus.conn.control(80, 1.0f, raw.data(), 0, false), 0);
    EXPECT_EQ(bus.conn.control(80, 1.0f, raw.data(), 300, false), 0);
    // Values that do not fit are refused, not wrapped.
    EXPECT_EQ(bus.conn.control(60, NAN, nullptr, 0, false), 0);
    EXPECT_EQ(bus.conn.control(60, 1e6f, nullptr, 0, false), 0);
    EXPECT_EQ(bus.conn.control(80, 1e6f, nullptr, 0, false), 0);
    EXPECT_EQ(slave.map->tab_registers[0x1100], (uint16_t)-30);
}

TEST(ModbusConnectionBus, LinkStatusAtFirstFailureThenFiveSecondsAfterAGoodReply)
{
    TimeSeam::useFakeClock(true);
    Bus bus;
    LibmodbusSlave slave(bus.pty.master, 1);
    slave.mute = true;
    // Never answered since start: the first failed transaction reports the fault.
    EXPECT_EQ(bus.conn.process(false), 1);
    EXPECT_FALSE(bus.conn.getLastResult());
    EXPECT_EQ(bus.values()[0], 1.0f);

    slave.mute = false;
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 0.0f);
    slave.mute = true;
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 0.0f) << "an outage is reported only after 5 s";
    TimeSeam::advanceMs(4000);
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 0.0f);
    // A step of the wall clock is no elapsed time.
    TimeSeam::setWallTime(TimeSeam::wallTime() + 86400);
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 0.0f);
    TimeSeam::advanceMs(1000);
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 1.0f);
    slave.mute = false;
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 0.0f);
    TimeSeam::useFakeClock(false);
}

TEST(ModbusConnectionBus, LostNodeGetsOneAttemptUntilItAnswers)
{
    Bus bus(3);
    std::atomic<bool> good{ true };
    ScriptedSlave slave(bus.pty.master, [&](const Bytes& req, ScriptedSlave& s) {
        Bytes r = readReply(req);
        if (!good)
            r.back() ^= 0xFF;
        s.send(r);
    });
    // Every request is answered, so the slave has read them all by the time the call returns.
    auto requestsFor = [&](std::function<void()> f) {
        int before = slave.requests();
        f();
        return slave.requests() - before;
    };
    // The loss marks are the process's: an answer first clears one an earlier test left.
    bus.conn.process(false);
    good = false;
    EXPECT_EQ(requestsFor([&] { bus.conn.control(60, 1.0f, nullptr, 0, false); }), 3);
    EXPECT_EQ(requestsFor([&] { bus.conn.control(60, 1.0f, nullptr, 0, false); }), 1) << "marked lost";
    EXPECT_EQ(requestsFor([&] { bus.conn.control(60, 1.0f, nullptr, 0, false); }), 1);
    good = true;
    EXPECT_EQ(requestsFor([&] { bus.conn.process(false); }), 3) << "three blocks, first attempt each";
    good = false;
    EXPECT_EQ(requestsFor([&] { bus.conn.control(60, 1.0f, nullptr, 0, false); }), 3) << "the mark was cleared";
}

TEST(ModbusConnectionBus, AFailedBlockStopsTheCycle)
{
    Bus bus;
    std::atomic<int> base{ 0 };
    std::atomic<bool> failSecond{ false };
    ScriptedSlave slave(bus.pty.master, [&](const Bytes& req, ScriptedSlave& s) {
        if (failSecond && req[2] == 0 && req[3] == 100)
            return;
        s.send(readReply(req, base));
    });
    bus.conn.process(false);
    std::map<int, float> v = bus.values();
    EXPECT_EQ(v[7], 0.3f);
    EXPECT_EQ(v[42], 200.0f);
    base = 1000;
    failSecond = true;
    int before = slave.requests();
    bus.conn.process(false);
    // The last request goes unanswered: the slave may still be reading it.
    EXPECT_TRUE(waitUntil([&] { return slave.requests() - before >= 1 + 3; }));
    EXPECT_EQ(slave.requests() - before, 1 + 3) << "block 0 once, block 1 three times, block 2 never";
    std::vector<Bytes> seen = slave.seen();
    ASSERT_EQ(seen.size(), 3u + 4u);
    for (size_t i = 3; i < seen.size(); ++i)
        EXPECT_EQ(seen[i][1], 3) << "no input-register request after the failed block";
    v = bus.values();
    EXPECT_FLOAT_EQ(v[7], 100.3f) << "block 0 decoded afresh";
    EXPECT_EQ(v[40], 100.0f) << "block 1 keeps its last values";
    EXPECT_EQ(v[42], 200.0f) << "block 2 decoded from its last reply";
    EXPECT_FALSE(bus.conn.getLastResult());
}

TEST(ModbusConnectionBus, RepliesOnlyAScriptedSlaveSends)
{
    struct Case {
        const char* name;
        int order;   // CRC order of the tables
        std::function<void(const Bytes&, ScriptedSlave&)> answer;
        bool accepted;
    } cases[] = {
        { "swapped CRC under swapped order", 0, [](const Bytes& q, ScriptedSlave& s) { s.send(readReply(q, 0, true)); }, true },
        { "standard CRC under swapped order", 0, [](const Bytes& q, ScriptedSlave& s) { s.send(readReply(q)); }, false },
        { "wrong byte count, good CRC", 1,
            [](const Bytes& q, ScriptedSlave& s) { Bytes r = readReply(q); r.resize(r.size() - 4); r[2] -= 2; s.send(withCrc(r)); }, false },
        // Either side of the 20 ms that end a reply, each far from it: the second piece of the
        // short gap is in the line before the link waits for more (SplitReply), the long one
        // outlasts a late wake-up of the link's thread.
        { "reply in two pieces, the second at once", 1,
            [](const Bytes& q, ScriptedSlave& s) {
                Bytes r = readReply(q);
                SplitReply::arm(4, Bytes(r.begin() + 4, r.end()));
                s.send(Bytes(r.begin(), r.begin() + 4));
            },
            true },
        { "reply in two pieces 300 ms apart", 1,
            [](const Bytes& q, ScriptedSlave& s) {
                Bytes r = readReply(q);
                s.send(Bytes(r.begin(), r.begin() + 4));
                usleep(300000);
                s.send(Bytes(r.begin() + 4, r.end()));
            },
            false },
        { "late write echo alone", 1,
            [](const Bytes& q, ScriptedSlave& s) { s.send(withCrc({ q[0], 0x06, 0x11, 0x00, 0x00, 0x7D })); }, false },
        { "late write echo, then the reply", 1,
            [](const Bytes& q, ScriptedSlave& s) {
                Bytes r = withCrc({ q[0], 0x06, 0x11, 0x00, 0x00, 0x7D });
                Bytes a = readReply(q);
                r.insert(r.end(), a.begin(), a.end());
                s.send(r);
            },
            true },
        { "exception", 1, [](const Bytes& q, ScriptedSlave& s) { s.send(withCrc({ q[0], (unsigned char)(q[1] | 0x80), 2 })); }, false },
    };
    for (const Case& k : cases) {
        std::string tables = replaced(smallTables(), "50/20/2\t5", k.order ? "50/20/2\t1" : "50/20/2\t0");
        Bus bus(1, kReplyWaitMs, false, tables);
        SplitReply split(bus.pty.master, bus.pty.slave);
        ScriptedSlave slave(bus.pty.master, k.answer);
        bus.conn.process(false);
        EXPECT_EQ(bus.conn.getLastResult(), k.accepted) << k.name;
        if (k.accepted)
            EXPECT_EQ(bus.values()[42], 200.0f) << k.name;
        else
            EXPECT_EQ(bus.values()[7], 0.0f) << k.name;
    }
}

TEST(ModbusConnectionBus, WriteRepliesTakeTheStandardCrcOrder)
{
    std::string tables = replaced(smallTables(), "50/20/2\t5", "50/20/2\t0");
    Bus bus(1, kReplyWaitMs, false, tables);
    std::atomic<bool> standard{ true };
    ScriptedSlave slave(bus.pty.master, [&](const Bytes& q, ScriptedSlave& s) {
        // The request itself carries the swapped CRC of its tables.
        unsigned c = modbusCrc(q.data(), q.size() - 2);
        EXPECT_EQ(q[q.size() - 2], c >> 8);
        if (q[1] == 16)
            s.send(withCrc(Bytes(q.begin(), q.begin() + 6), !standard));
        else
            s.send(withCrc(Bytes(q.begin(), q.begin() + 6), true));
    });
    EXPECT_EQ(bus.conn.control(60, 1.0f, nullptr, 0, false), 1);
    EXPECT_EQ(bus.conn.control(81, 1.0f, nullptr, 0, false), 1);
    standard = false;
    EXPECT_EQ(bus.conn.control(81, 1.0f, nullptr, 0, false), 0);
}

namespace {

// The link's write of a request returns only once the scripted slave has acted on it: its
// handler has returned and what it sent is in the line's input. The link's reply wait then
// starts from what the slave did, so a slave thread that a loaded host wakes late can neither
// miss a time-out it was meant to meet nor send into the wait of a later request. While one
// lives it is the line's write.
class SlaveActsFirst {
public:
    SlaveActsFirst(ScriptedSlave& slave, int lineFd)
    {
        slave_() = &slave;
        line_() = lineFd;
        cp::Serial::setWrite(write);
    }
    ~SlaveActsFirst()
    {
        cp::Serial::setWrite(nullptr);
        slave_() = nullptr;
    }

private:
    static ScriptedSlave*& slave_()
    {
        static ScriptedSlave* s = nullptr;
        return s;
    }
    static int& line_()
    {
        static int fd = -1;
        return fd;
    }
    static ssize_t write(int fd, const void* buf, size_t len)
    {
        ScriptedSlave* slave = slave_();
        const int handled = slave->handled();
        const int sends = slave->sends();
        const ssize_t n = ::write(fd, buf, len);
        if (n == ssize_t(len) && waitUntil([&] { return slave->handled() > handled; }) && slave->sends() > sends) {
            struct pollfd in = { line_(), POLLIN, 0 };
            poll(&in, 1, 10000);
        }
        return n;
    }
};

}

// An exception reply is the module's whole answer. The transaction still fails on it as on any
// answer that is no reply (three attempts, each closing the port), but leaves no late-reply wait
// behind: with a time-out of 10 s, a wait would cost the transaction two windows and the next
// request a third, where without it the whole costs some hundred milliseconds. Only an exception
// from the node and function asked, with a good CRC, to a request that followed none left
// unanswered, is taken so: after an unanswered request the exception may be that one's late
// answer. Any other answer that is no reply still has its late reply waited for, also when it
// comes to the same request after an exception. The slave acts on each request before the
// link's wait for its reply starts, so only the waits a row means to run out do, however late a
// loaded host wakes the slave.
TEST(ModbusConnectionBus, AnExceptionReplyEndsTheWaitWithNoLateReplyWindow)
{
    typedef std::function<Bytes(const Bytes&)> Answer;
    // An exception to the request, or from the node and function this far off it.
    auto exceptionOf = [](int otherNode, int otherFunction, int code) -> Answer {
        return [=](const Bytes& q) {
            return withCrc({ (unsigned char)(q[0] + otherNode), (unsigned char)((q[1] ^ otherFunction) | 0x80),
                (unsigned char)code });
        };
    };
    const Answer exception = exceptionOf(0, 0, 2);
    const Answer exceptionBadCrc = [&](const Bytes& q) {
        Bytes r = exception(q);
        r.back() ^= 1;
        return r;
    };
    const Answer badCrc = [](const Bytes& q) {
        Bytes r = readReply(q);
        r.back() ^= 1;
        return r;
    };
    const Answer cut = [](const Bytes& q) {
        Bytes r = readReply(q);
        r.resize(r.size() - 3);
        return r;
    };
    const Answer none = [](const Bytes&) { return Bytes(); };
    // What the line carried right before the refused request.
    enum class Before {
        AnsweredCycle,
        OtherNodeUnanswered,       // node 2 went unanswered: it owes node 1 nothing
        OtherFunctionUnanswered,   // node 1, function 2 at the same registers, unanswered
        UnansweredThenAnswered,    // node 1's same request: a try unanswered, the next answered
    };
    struct Case {
        const char* name;
        Answer answers[3];   // to the three attempts
        bool waits;          // whether the next request waits for a late reply first
        Before before = Before::AnsweredCycle;
        int tries = 3;   // a node that failed three tries just before is tried once
    } cases[] = {
        { "exception to the request", { exception, exception, exception }, false },
        { "exception with code 0", { exceptionOf(0, 0, 0), exceptionOf(0, 0, 0), exceptionOf(0, 0, 0) }, false },
        { "exception with a bad CRC", { exceptionBadCrc, exceptionBadCrc, exceptionBadCrc }, true },
        { "exception to another function", { exceptionOf(0, 7, 2), exceptionOf(0, 7, 2), exceptionOf(0, 7, 2) }, true },
        { "exception from another node", { exceptionOf(1, 0, 2), exceptionOf(1, 0, 2), exceptionOf(1, 0, 2) }, true },
        { "no answer", { none, none, none }, true },
        { "exception after an unanswered attempt", { none, none, exception }, true },
        { "exception after one that followed an unanswered attempt", { none, exception, exception }, true },
        { "bad CRC after an exception", { exception, exception, badCrc }, true },
        { "cut reply after an exception", { exception, exception, cut }, true },
        { "no answer after an exception", { exception, exception, none }, true },
        { "exception after another node's unanswered request", { exception, exception, exception }, false,
            Before::OtherNodeUnanswered },
        { "exception after another function's unanswered request at the same registers",
            { exception, exception, exception }, false, Before::OtherFunctionUnanswered, 1 },
        { "exception after an unanswered try that the next try answered", { exception, exception, exception }, false,
            Before::UnansweredThenAnswered },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Node 2's unanswered attempts each cost a time-out: the times are checked only where
        // no request goes unanswered.
        const bool timed = !k.waits && k.before == Before::AnsweredCycle;
        const int timeoutMs = timed ? 10000 : 300;
        Bus bus(1, timeoutMs);
        // The requests from this one on, three of them, get the case's answers; the one at
        // droppedAt none. Node 2 and function 2 are never answered.
        std::atomic<int> refusedFrom{ 1 << 20 }, droppedAt{ -1 };
        ScriptedSlave slave(bus.pty.master, [&](const Bytes& q, ScriptedSlave& s) {
            if (q[0] == 2 || q[1] == 2 || s.requests() - 1 == droppedAt)
                return;
            const int n = s.requests() - 1 - refusedFrom;
            s.send(n >= 0 && n < k.tries ? k.answers[n](q) : readReply(q));
        });
        SlaveActsFirst inTurn(slave, bus.pty.slave);
        // An answered cycle first: the node is reachable whatever loss mark an earlier case left
        // it, so a refused answer leads to the next attempt.
        ASSERT_EQ(bus.conn.process(false), 1);
        ASSERT_TRUE(bus.conn.getLastResult());
        if (k.before == Before::OtherNodeUnanswered || k.before == Before::OtherFunctionUnanswered) {
            const bool node2 = k.before == Before::OtherNodeUnanswered;
            bus.tree.writeFile("conf/inputs.pdu",
                "[DATA_EXPAND_NUM]\n0\n[DATA_EXPAND]\n[DATA_SIGNAL_INFO]\n2\t0\t50\t1\n"
                "[DATA_SIGNAL_NUM]\n1\n[DATA_SIGNAL]\n0\t0\tlink\t-1/-1/0/1\t-1\n"
                "[CTRL_SIGNAL_INFO]\n0\n[CTRL_SIGNAL_NUM]\n0\n[CTRL_SIGNAL]\n"
                "[SETTING_SIGNAL_INFO]\n0\n[SETTING_SIGNAL_NUM]\n0\n[SETTING_SIGNAL]\n"
                "[EVENT_EXPAND_NUM]\n0\n[EVENT_EXPAND]\n[EVENT_SIGNAL_NUM]\n0\n[EVENT_SIGNAL]\n");
            ModbusConnection other(node2 ? kPath : "../conf/inputs.pdu", &bus.serial, node2 ? 2 : 1, false);
            ASSERT_EQ(other.open(), 1);
            other.process(false);
            ASSERT_FALSE(other.getLastResult());
            ASSERT_TRUE(bus.serial.awaitingLateReply());
        } else if (k.before == Before::UnansweredThenAnswered) {
            droppedAt = slave.requests();
            ASSERT_EQ(bus.conn.process(false), 1);
            ASSERT_TRUE(bus.conn.getLastResult());
            ASSERT_EQ(slave.requests() - droppedAt, 4) << "block 0 twice, then blocks 1 and 2";
        }
        const int before = slave.requests();
        refusedFrom = before;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(bus.conn.process(false), 1);
        const auto t1 = std::chrono::steady_clock::now();
        EXPECT_FALSE(bus.conn.getLastResult());
        EXPECT_TRUE(waitUntil([&] { return slave.requests() - before == k.tries; })) << slave.requests() - before << " requests";
        EXPECT_EQ(bus.serial.awaitingLateReply(), k.waits);
        // The next request is answered and read as its own.
        const auto t2 = std::chrono::steady_clock::now();
        EXPECT_EQ(bus.conn.process(false), 1);
        const auto t3 = std::chrono::steady_clock::now();
        EXPECT_TRUE(bus.conn.getLastResult());
        EXPECT_EQ(bus.values()[42], 200.0f);
        if (timed) {
            auto ms = [](std::chrono::steady_clock::duration d) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
            };
            EXPECT_LT(ms(t1 - t0), timeoutMs) << "ms: the refused transaction waited for a late reply";
            EXPECT_LT(ms(t3 - t2), timeoutMs) << "ms: the next request waited for a late reply";
        }
    }
}

TEST(ModbusConnectionBus, InterruptEndsTheCycleWithoutCountingAFailure)
{
    // Every request is answered, so no wait runs out however late the slave's thread is woken:
    // the long limit costs nothing.
    Bus bus(1, 10000);
    std::atomic<bool> busy{ false };
    ScriptedSlave slave(bus.pty.master, [&](const Bytes& q, ScriptedSlave& s) {
        if (busy) {
            // A setting arrives while the link waits for this answer, which is not a reply.
            ModbusConnection::interruptEventFlag = 1;
            s.send(withCrc({ q[0], (unsigned char)(q[1] | 0x80), 6 }));
            return;
        }
        s.send(q[1] == 6 ? q : readReply(q));
    });
    // An answered cycle first: node 1 is reachable whatever loss mark earlier tests left it,
    // so the refused answer leads to a second attempt, which the interrupt forestalls.
    ASSERT_EQ(bus.conn.process(false), 1);
    ASSERT_TRUE(bus.conn.getLastResult());
    busy = true;
    const int before = slave.requests();
    EXPECT_EQ(bus.conn.process(false), 0);
    EXPECT_EQ(slave.requests() - before, 1);
    EXPECT_TRUE(bus.conn.getLastResult()) << "no link failure";
    EXPECT_EQ(bus.status(), 0.0f);
    // The write goes out at once and clears the flag.
    busy = false;
    bus.conn.setInterruptEvent();
    EXPECT_EQ(bus.conn.control(60, 1.0f, nullptr, 0, false), 1);
    EXPECT_EQ(ModbusConnection::interruptEventFlag.load(), 0);
    bus.conn.setInterruptEvent();
    EXPECT_EQ(bus.conn.process(false), 1) << "cleared at the start of a cycle";
    EXPECT_EQ(ModbusConnection::getInterruptEvent(), 0);
}

namespace {
// Two blocks of the same size, so that a reply to one would pass for the other's: block 0 at
// registers 0..3 into signal 10, block 1 at 100..103 into signal 20.
const char kTwoEqualBlocks[] =
    "[DATA_EXPAND_NUM]\n0\n[DATA_EXPAND]\n"
    "[DATA_SIGNAL_INFO]\n3/3\t0/100\t4/4\t1\n"
    "[DATA_SIGNAL_NUM]\n3\n[DATA_SIGNAL]\n"
    "0\t0\tlink\t-1/-1/0/1\t-1\n"
    "1\t10\tfirst\t0/3/0/1\t-1\n"
    "2\t20\tsecond\t1/3/0/1\t-1\n"
    "[CTRL_SIGNAL_INFO]\n0\n[CTRL_SIGNAL_NUM]\n0\n[CTRL_SIGNAL]\n"
    "[SETTING_SIGNAL_INFO]\n0\n[SETTING_SIGNAL_NUM]\n0\n[SETTING_SIGNAL]\n"
    "[EVENT_EXPAND_NUM]\n0\n[EVENT_EXPAND]\n[EVENT_SIGNAL_NUM]\n0\n[EVENT_SIGNAL]\n";
}

// A module that answers 1.5 s after a request, long after the 300 ms the link waits: each
// answer lands on the line between two cycles and must not pass for the next request's reply.
// The test serves the simulated line itself, one request a cycle, so it knows where each late
// answer is.
TEST(ModbusConnectionBus, RepliesAfterTheirTimeOutAreNotTakenForLaterOnes)
{
    RuntimeTree tree;
    tree.writeFile("conf/acconfig.pdu", kTwoEqualBlocks);
    RtuLine line;
    ASSERT_TRUE(line.open(tree.path("dev/ttySAC1")));
    RegisterSlave module;
    for (int r = 0; r < 4; ++r) {
        module.setHolding(r, 1111);
        module.setHolding(100 + r, 2222);
    }
    line.attach(1, &module);
    cp::Serial serial("/dev/ttySAC1", "19200,n,8,1", 300, 10);
    ModbusConnection conn(kPath, &serial, 1, false);
    ASSERT_EQ(conn.open(), 1);
    auto cycle = [&](int served) {
        std::thread far([&] {
            for (int i = 0; i < served; ++i)
                line.serveOne(5000);
        });
        conn.process(false);
        far.join();
        std::map<int, float> v;
        conn.getData(v);
        return v;
    };

    std::map<int, float> v = cycle(2);
    ASSERT_TRUE(conn.getLastResult());
    ASSERT_EQ(v[10], 1111.0f);
    ASSERT_EQ(v[20], 2222.0f);

    TimeSeam::useFakeClock(true);
    RtuLine::Faults late;
    late.delayMs = 1500;
    line.setFaults(1, late);
    v = cycle(1);
    EXPECT_FALSE(conn.getLastResult());
    EXPECT_EQ(v[0], 0.0f) << "lost only 5 s after the first failure";
    // The two attempts that followed the first reach the simulated module together: it drops
    // them as one damaged request.
    line.serveOne(1000);

    TimeSeam::advanceMs(5000);
    for (int c = 0; c < 3; ++c) {
        v = cycle(1);
        EXPECT_FALSE(conn.getLastResult()) << "cycle " << c;
        EXPECT_EQ(v[0], 1.0f) << "cycle " << c << ": the module reads offline";
        EXPECT_EQ(v[10], 1111.0f) << "cycle " << c << ": block 0 keeps its own words";
        EXPECT_EQ(v[20], 2222.0f) << "cycle " << c;
    }
    TimeSeam::useFakeClock(false);
}

// A module that only answers after the 300 ms the link waits, on a line that serves itself as
// the simulated cabinet does: each late reply comes while the link may already be on its next
// request. None is taken for another request's, so block 1 never shows block 0's words, and the
// module is counted lost as one that never answers: three attempts, then one a transaction, and
// offline 5 s after the first failure.
struct LateReplyCase {
    int delayMs;
    int pauseMs;   // between two cycles
};

class ModbusConnectionLateReply : public testing::TestWithParam<LateReplyCase> {
protected:
    // One run of the scenario. False when the run shows nothing of late replies, as a loaded
    // host makes it: the line did not answer in time while it had no faults; the link took a
    // late reply as the answer to its own request, woken after its time-out with that reply
    // already in, so for all it could tell the module answered in time (any block's reply: one
    // taken for block 0 sends block 1 out to a node that answered, three attempts of its own);
    // or the line's thread, woken late, wrote a reply once the link's next request was in,
    // later than the link waits for one.
    bool runOnce(const LateReplyCase& c);
    // Whether the last cycle took a reply for any block: it stops at the first that fails.
    static bool tookAReply(const ModbusConnection& conn) { return conn.getLastResult() || conn.isFresh(10); }
};

bool ModbusConnectionLateReply::runOnce(const LateReplyCase& c)
{
    RuntimeTree tree;
    tree.writeFile("conf/acconfig.pdu", kTwoEqualBlocks);
    RtuLine line;
    EXPECT_TRUE(line.open(tree.path("dev/ttySAC1")));
    line.setPacing(19200);
    RegisterSlave module;
    for (int r = 0; r < 4; ++r) {
        module.setHolding(r, 1111);
        module.setHolding(100 + r, 2222);
    }
    line.attach(1, &module);
    line.start();
    cp::Serial serial("/dev/ttySAC1", "19200,n,8,1", 300, 10);
    ModbusConnection conn(kPath, &serial, 1, false);
    EXPECT_EQ(conn.open(), 1);
    auto cycle = [&] {
        conn.process(false);
        std::map<int, float> v;
        conn.getData(v);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        return v;
    };
    // Each block keeps its own words whatever the link took.
    auto inPlace = [](std::map<int, float>& v, const std::string& when) {
        EXPECT_EQ(v[10], 1111.0f) << when << ": block 0 took block 1's reply";
        EXPECT_EQ(v[20], 2222.0f) << when << ": block 1 took block 0's reply";
    };

    std::map<int, float> v = cycle();
    if (!conn.getLastResult())
        return false;
    EXPECT_EQ(v[0], 0.0f);
    inPlace(v, "answered");

    const long before = line.requests();
    const long metBefore = line.repliesMetByRequests();
    auto overtaken = [&] { return line.repliesMetByRequests() != metBefore; };
    RtuLine::Faults late;
    late.delayMs = c.delayMs;
    line.setFaults(1, late);
    // The first failure on the real clock: its three attempts close the port in between, and a
    // fake clock would skip the pause of each close, leaving the wait for a late reply 50 ms
    // shorter than the line's.
    v = cycle();
    if (overtaken())
        return false;
    inPlace(v, "first failure");
    if (tookAReply(conn))
        return false;
    EXPECT_EQ(v[0], 0.0f) << "offline only 5 s after the first failure";

    // The loss takes 5 s of the link's clock: stepped, not waited for, on a fake clock that
    // starts at the real one's time. The step lands once the last late reply is in: the link's
    // wait for it runs on the same clock.
    struct FakeClock {
        FakeClock() { TimeSeam::useFakeClock(true); }
        ~FakeClock() { TimeSeam::useFakeClock(false); }
    } clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
    TimeSeam::advanceMs(5000);
    const int lostCycles = 3;
    for (int k = 0; k < lostCycles; ++k) {
        v = cycle();
        if (overtaken())
            return false;
        inPlace(v, "cycle " + std::to_string(k));
        if (tookAReply(conn))
            return false;
        EXPECT_EQ(v[0], 1.0f) << "cycle " << k << ": the module reads offline";
    }
    // Every request reached the module on its own (none ran into a reply on the way).
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs + 100));
    if (overtaken())
        return false;
    EXPECT_EQ(line.requests() - before, 3 + lostCycles);
    line.stop();
    return true;
}

TEST_P(ModbusConnectionLateReply, NoneIsTakenForAnotherRequestsAndTheModuleIsCountedLost)
{
    // A load that wakes the link late comes and goes; a link that takes late replies does so on
    // every run.
    const int runs = 5;
    for (int r = 0; r < runs && !HasFailure(); ++r)
        if (runOnce(GetParam()))
            return;
    if (!HasFailure())
        ADD_FAILURE() << "on each of " << runs << " runs the line did not answer in time, a late reply "
                      << "was taken as an answer or a reply met a later request";
}

INSTANTIATE_TEST_SUITE_P(Delays, ModbusConnectionLateReply,
    testing::Values(LateReplyCase{ 350, 0 }, LateReplyCase{ 350, 100 }, LateReplyCase{ 500, 0 },
        LateReplyCase{ 500, 100 }),
    [](const testing::TestParamInfo<LateReplyCase>& i) {
        return "late_" + std::to_string(i.param.delayMs) + "_ms_pause_" + std::to_string(i.param.pauseMs) + "_ms";
    });

namespace {
// The module of the two equal blocks that answers one request late, as the line's faults say,
// and every later one 100 ms after it came: its own fault is lifted once the line has taken that
// request (the line read its faults for it before asking the module).
class LateOnce : public RegisterSlave {
public:
    explicit LateOnce(RtuLine& line) : line_(line)
    {
        for (int r = 0; r < 4; ++r) {
            setHolding(r, 1111);
            setHolding(100 + r, 2222);
        }
    }
    void arm(const RtuLine::Faults& late)
    {
        armed_ = true;
        line_.setFaults(1, late);
    }
    int handle(const std::vector<uint8_t>& request, std::vector<uint8_t>* reply) override
    {
        if (armed_.exchange(false)) {
            RtuLine::Faults after;
            after.delayMs = 100;
            line_.setFaults(1, after);
        }
        return RegisterSlave::handle(request, reply);
    }

private:
    RtuLine& line_;
    std::atomic<bool> armed_{ false };
};
}

// The late-reply wait ends only once the line has been quiet for a whole window: every byte that
// comes during it starts the window again. On the free-running simulated line and the real clock,
// with a time-out (and window) of 1 s, block 0's first request is answered 1.5 s late in two
// halves 750 ms apart: the first half comes half a window into the wait, the second a quarter of a
// window after the wait would have closed had the first not started it again. Both halves are
// dropped, and the next request, block 0's second attempt, reads its own reply: the module answers
// it 100 ms after it came, so a request sent before the second half would take that half alone
// for its reply, be refused, and be asked again.
TEST(ModbusConnectionBus, EachByteOfALateReplyStartsTheWaitAgain)
{
    RuntimeTree tree;
    tree.writeFile("conf/acconfig.pdu", kTwoEqualBlocks);
    RtuLine line;
    ASSERT_TRUE(line.open(tree.path("dev/ttySAC1")));
    line.setPacing(19200);
    LateOnce module(line);
    line.attach(1, &module);
    line.start();
    cp::Serial serial("/dev/ttySAC1", "19200,n,8,1", 1000, 10);
    ModbusConnection conn(kPath, &serial, 1, false);
    ASSERT_EQ(conn.open(), 1);
    ASSERT_EQ(conn.process(false), 1);
    ASSERT_TRUE(conn.getLastResult());

    RtuLine::Faults late;
    late.delayMs = 1500;
    late.splitMs = 750;
    module.arm(late);
    const long before = line.requests();
    const long writesBefore = line.replyWrites();
    EXPECT_EQ(conn.process(false), 1);
    EXPECT_TRUE(conn.getLastResult());
    EXPECT_EQ(line.requests() - before, 2 + 1) << "block 0 twice, block 1 once";
    // A reply sent whole would leave the wait no second part to start again.
    EXPECT_EQ(line.replyWrites() - writesBefore, 2 + 1 + 1) << "the late reply in two parts, then one a request";
    std::map<int, float> v;
    conn.getData(v);
    EXPECT_EQ(v[10], 1111.0f);
    EXPECT_EQ(v[20], 2222.0f);
    EXPECT_EQ(v[0], 0.0f);
    line.stop();
}

// After unanswered attempts an exception may be an earlier attempt's late answer, with the
// attempt's own reply still to come: block 1 goes unanswered twice, and its third attempt gets an
// exception and 150 ms later its own reply. That reply is waited for and dropped, so the next
// cycle's block 0 reads its own words, not block 1's, and block 1 then its own.
TEST(ModbusConnectionBus, AnExceptionAfterUnansweredAttemptsLeavesTheirReplyToTheWait)
{
    Bus bus(1, kReplyWaitMs, false, kTwoEqualBlocks);
    std::atomic<bool> armed{ false };
    int block1Asked = 0;   // the slave's thread only
    ScriptedSlave slave(bus.pty.master, [&](const Bytes& q, ScriptedSlave& s) {
        if (armed && reg(q, 2) == 100) {
            ++block1Asked;
            if (block1Asked <= 2)
                return;
            if (block1Asked == 3) {
                s.send(withCrc({ q[0], (unsigned char)(q[1] | 0x80), 6 }));
                usleep(150000);
            }
        }
        s.send(readReply(q, 1000));
    });
    ASSERT_EQ(bus.conn.process(false), 1);
    ASSERT_TRUE(bus.conn.getLastResult());
    ASSERT_EQ(bus.values()[10], 1000.0f);
    ASSERT_EQ(bus.values()[20], 1100.0f);

    armed = true;
    const int before = slave.requests();
    // Refused, unless a late wake-up hands the link the exception and the reply together.
    bus.conn.process(false);
    EXPECT_EQ(bus.conn.process(false), 1);
    EXPECT_TRUE(bus.conn.getLastResult());
    EXPECT_EQ(bus.values()[10], 1000.0f) << "block 0 took block 1's reply";
    EXPECT_EQ(bus.values()[20], 1100.0f);
    EXPECT_EQ(slave.requests() - before, 1 + 3 + 2);
}

// Every kind of row counts once the signals with a block that it rests on, directly or through
// worked-out rows (itself and rows naming it back add nothing), were read since the start or the
// return, whether an alternative matched or not; while the node is lost it is unread where it
// rests on a read. Row 12 (published as 70) is the row under test, event 10 rests on it. A signal
// with no block that nothing works out (no expression, or unpublished) holds a value nothing read
// changes: what rests on it is never held back.
TEST(ModbusConnectionBus, EveryKindOfRowCountsOnceWhatItRestsOnWasRead)
{
    const std::string row12 = "12\t70\tstate\t-1/-1/0/1\t(D12=1)&(D13=0)/(D12=2)/*\n";
    const std::string row31 = "31\t-1\thidden\t-1/-1/0/1\t-1\n";
    const char* onRow31 = "12\t70\tstate\t-1/-1/0/1\t(D31=0)/*\n";
    const char* pairedRow31 = "31\t71\tpair\t-1/-1/0/1\t(D12=1)/*\n";
    struct Case {
        const char* name;
        const char* row;     // row 12 in its place
        const char* event;   // event 10's condition
        float value;         // row 12's published value, NAN where it moves
        bool restsOnRead;
        const char* other = nullptr;   // row 31 in its place
    } cases[] = {
        { "worked out from a row with no block and no expression", onRow31, "(D31=0)", 0.0f, false, row31.c_str() },
        { "worked out from an unpublished row that nothing works out", onRow31, "(D31=0)", 0.0f, false,
            "31\t-1\thidden\t-1/-1/0/1\t(D5=1)/*\n" },
        // The table's own row, which steps through 2, 1 and 0.
        { "worked out from itself and a read", row12.c_str(), "(D12=0)|(D12=1)|(D12=2)", NAN, true },
        { "worked out from itself alone", "12\t70\tstate\t-1/-1/0/1\t(D12=0)/*\n", "(D12=0)", 0.0f, false },
        // Signal 5 is not 1: the "-1" leaves the row its own value.
        { "worked out, a later -1", "12\t70\tstate\t-1/-1/0/1\t(D5=1)/-1\n", "(D12=0)", 0.0f, true },
        // The pair settles at 1 and 0.
        { "worked out from a row that names it", "12\t70\tstate\t-1/-1/0/1\t(D31=1)/*\n", "(D12=1)", 1.0f, false,
            pairedRow31 },
        { "worked out from a row that names it, and a read", "12\t70\tstate\t-1/-1/0/1\t(D31=1)&(D5=0)/*\n",
            "(D12=1)", 1.0f, true, pairedRow31 },
        { "worked out, no alternative matches", "12\t70\tstate\t-1/-1/0/1\t(D5=1)\n", "(D12=0)", 0.0f, true },
        { "worked out from reads", "12\t70\tstate\t-1/-1/0/1\t(D5=0)&(D6=0)/*\n", "(D12=0)", 0.0f, true },
        { "worked out, no expression", "12\t70\tstate\t-1/-1/0/1\t-1\n", "(D12=0)", 0.0f, false },
        { "block 0, no expression", "12\t70\tstate\t0/9/8/1\t-1\n", "(D12=3)", 3.0f, true },
        { "block 2, no expression", "12\t70\tstate\t2/5/0/1\t-1\n", "(D12=201)", 201.0f, true },
        { "a block, no alternative matches", "12\t70\tstate\t0/9/8/1\t7\n", "(D12=0)", 0.0f, true },
        { "a block, its alternative matches", "12\t70\tstate\t0/9/8/1\t3/*\n", "(D12=0)", 0.0f, true },
    };
    TimeSeam::useFakeClock(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tables = replaced(smallTables(), row12, c.row);
        if (c.other)
            tables = replaced(tables, row31, c.other);
        tables = replaced(tables, "6\t10\tflag alarm\t(D6=1)\t2\n", std::string("12\t10\tstate alarm\t") + c.event + "\t2\n");
        Bus bus(1, kReplyWaitMs, false, tables);
        // Register r holds r (signal 5 reads 0.3, row 12 on block 0 reads 3, on block 2 201); a
        // lost node refuses every request at once, so the loss costs no waits.
        std::atomic<bool> lost{ false };
        ScriptedSlave slave(bus.pty.master, [&](const Bytes& req, ScriptedSlave& sl) {
            sl.send(lost ? withCrc({ req[0], (unsigned char)(req[1] | 0x80), 4 }) : readReply(req));
        });
        std::map<int, int> ev;
        for (const char* phase : { "from the start", "after a return" }) {
            SCOPED_TRACE(phase);
            // A row worked out from a signal of a higher id sees it read one poll later.
            bus.conn.process(false);
            bus.conn.process(false);
            TimeSeam::advanceMs(5000);
            bus.conn.process(false);
            EXPECT_FALSE(bus.conn.isUnread(70));
            if (!isnan(c.value)) {
                EXPECT_EQ(bus.values()[70], c.value);
            }
            bus.conn.getEvent(ev);
            EXPECT_EQ(ev[10], 1);
            EXPECT_EQ(bus.values()[1], 1.0f) << "summary: the alarm";
            lost = true;
            bus.conn.process(false);
            TimeSeam::advanceMs(5000);
            bus.conn.process(false);
            ASSERT_EQ(bus.status(), 1.0f);
            EXPECT_EQ(bus.conn.isUnread(70), c.restsOnRead) << "while lost";
            lost = false;
        }
    }
    TimeSeam::useFakeClock(false);
}

namespace {

// The module answers inside the link's own write and the link's next read returns the answer:
// a table polled a few hundred times costs no time on the line. The line has no time-out, so
// the link reads once what is there. While one lives it is the line's write and read.
class AnswersInWrite {
public:
    typedef std::function<Bytes(const Bytes&)> Answer;
    explicit AnswersInWrite(Answer a)
    {
        answer_() = a;
        cp::Serial::setWrite(write);
        cp::Serial::setRead(read);
    }
    ~AnswersInWrite()
    {
        cp::Serial::setWrite(nullptr);
        cp::Serial::setRead(nullptr);
        answer_() = nullptr;
        pending_().clear();
    }

private:
    static Answer& answer_()
    {
        static Answer a;
        return a;
    }
    static Bytes& pending_()
    {
        static Bytes b;
        return b;
    }
    static ssize_t write(int, const void* buf, size_t len)
    {
        const unsigned char* p = static_cast<const unsigned char*>(buf);
        pending_() = answer_()(Bytes(p, p + len));
        return ssize_t(len);
    }
    static ssize_t read(int, void* buf, size_t len)
    {
        Bytes& b = pending_();
        if (b.empty()) {
            errno = EAGAIN;
            return -1;
        }
        const size_t n = std::min(len, b.size());
        memcpy(buf, b.data(), n);
        b.erase(b.begin(), b.begin() + n);
        return ssize_t(n);
    }
};

// A table of two read blocks of 8 registers, rows reading one register each or worked out, as
// the link must evaluate it: written apart from the link's code. Signal 0 is the node's status.
struct RefTable {
    static const int kNone = -10000;
    struct Cond {
        int id;      // -1: did not scan
        char op;     // '&' or '|' to the next, 0 after the last
        int value;
        bool none;   // "-1": no expression
    };
    struct Alt {
        bool always = false;
        std::vector<Cond> conds;
    };
    struct Row {
        int index, block, reg;
        std::vector<Alt> alts;
        float value = 0.0f;
    };
    struct Event {
        int level;
        std::vector<Alt> alts;
    };
    std::map<int, Row> rows;
    std::map<int, Event> events;
    std::map<int, float> published;
    std::vector<int> frames[2];   // the registers of each block's last accepted reply
    bool valid[2] = { false, false };

    static std::vector<Alt> parse(const std::string& text, int defaultSignal)
    {
        std::vector<Alt> alts;
        size_t from = 0;
        for (;;) {
            const size_t slash = text.find('/', from);
            const std::string piece = text.substr(from, slash == std::string::npos ? slash : slash - from);
            Alt a;
            if (piece.empty() || piece == "*") {
                a.always = true;
                alts.push_back(a);
                return alts;
            }
            std::vector<std::string> conds(1);
            std::string ops;
            for (char c : piece) {
                if (c == '&' || c == '|') {
                    ops += c;
                    conds.emplace_back();
                } else {
                    conds.back() += c;
                }
            }
            for (size_t j = 0; j < conds.size(); ++j) {
                const std::string& c = conds[j];
                const char op = j < ops.size() ? ops[j] : 0;
                int id = 0, value = 0;
                char close = 0;
                if (c.find('=') != std::string::npos) {
                    const bool scans = sscanf(c.c_str(), "(D%d=%d%c", &id, &value, &close) == 3 && close == ')';
                    a.conds.push_back({ scans ? id : -1, op, value, false });
                    if (!scans)
                        break;
                } else if (c == "-1") {
                    a.conds.push_back({ 0, 0, 0, true });
                    alts.push_back(a);
                    return alts;
                } else {
                    a.conds.push_back({ defaultSignal, op, atoi(c.c_str()), false });
                }
            }
            alts.push_back(a);
            if (slash == std::string::npos)
                return alts;
            from = slash + 1;
        }
    }

    // The first alternative that matches, -1 for none, kNone for no expression.
    int eval(const std::vector<Alt>& alts, bool fromMap)
    {
        for (size_t i = 0; i < alts.size(); ++i) {
            if (alts[i].always)
                return int(i);
            for (const Cond& c : alts[i].conds) {
                if (c.none)
                    return kNone;
                auto r = rows.find(c.id);
                if (c.id < 0 || r == rows.end())
                    break;
                const float v = fromMap && r->second.index >= 0 ? published[r->second.index] : r->second.value;
                const bool match = c.value == int(v);
                if (c.op == 0) {
                    if (match)
                        return int(i);
                    break;
                }
                if (c.op == '|' && match)
                    return int(i);
                if (c.op == '&' && !match)
                    break;
            }
        }
        return -1;
    }

    // One poll: every block read (regs), or, while lost, block 0 refused and block 1 kept.
    void poll(const std::vector<int>* regs, float status)
    {
        if (regs) {
            frames[0] = regs[0];
            frames[1] = regs[1];
            valid[0] = valid[1] = true;
        } else {
            valid[0] = false;
        }
        rows.at(0).value = status;
        for (auto& r : rows) {
            Row& s = r.second;
            if (s.block >= 0 && valid[s.block])
                s.value = float(frames[s.block][s.reg]);
            if (s.index < 0)
                continue;
            const int k = eval(s.alts, false);
            if (k == kNone)
                published[s.index] = s.value;
            else if (k >= 0)
                published[s.index] = float(k);
            if (s.block < 0)
                s.value = published[s.index];
        }
    }

    // Every signal the alternatives name, matched or not, as far as evaluation can reach.
    template <class F>
    void names(const std::vector<Alt>& alts, F f, bool* keepsOwn)
    {
        for (const Alt& a : alts) {
            if (a.always)
                return;
            for (const Cond& c : a.conds) {
                if (c.none) {
                    *keepsOwn = true;
                    return;
                }
                if (c.id < 0 || !rows.count(c.id))
                    break;
                f(c.id);
                if (c.op == 0)
                    break;
            }
        }
    }

    // Whether a row's value, what it publishes, or an event rests on a signal with a block.
    bool valueRests(int id, std::set<int>& seen)
    {
        const Row& r = rows.at(id);
        return id != 0 && (r.block >= 0 || (r.index >= 0 && shownRests(id, seen)));
    }
    bool shownRests(int id, std::set<int>& seen)
    {
        if (id == 0 || !seen.insert(id).second)
            return false;
        const Row& r = rows.at(id);
        bool keepsOwn = false, rests = false;
        names(r.alts, [&](int y) {
            if (y != 0)
                rests = rests || (y == id ? r.block >= 0 : valueRests(y, seen));
        }, &keepsOwn);
        return rests || (keepsOwn && r.block >= 0);
    }
    bool eventRests(const Event& e)
    {
        std::set<int> seen;
        bool keepsOwn = false, rests = false;
        names(e.alts, [&](int y) {
            if (y != 0)
                rests = rests || (rows.at(y).index >= 0 ? shownRests(y, seen) : valueRests(y, seen));
        }, &keepsOwn);
        return rests;
    }

    // The most polls by which what a row publishes may lag a read it rests on, along a path that
    // visits no row twice (a row naming one of a higher id takes that one's value from the poll
    // before); -1 when it rests on no read. Sets *cycle where a path comes back to a row.
    int lag(int id, std::set<int>& path, bool* cycle)
    {
        const Row& r = rows.at(id);
        if (!path.insert(id).second) {
            *cycle = true;
            return -1;
        }
        int most = -1;
        bool keepsOwn = false;
        names(r.alts, [&](int y) {
            const Row& n = rows.at(y);
            const int step = y > id ? 1 : 0;
            if (y == 0 || (y == id && r.block < 0))
                return;
            const int beyond = n.block >= 0 ? 0 : n.index >= 0 ? lag(y, path, cycle) : -1;
            if (beyond >= 0)
                most = std::max(most, step + beyond);
        }, &keepsOwn);
        if (keepsOwn && r.block >= 0)
            most = std::max(most, 0);
        path.erase(id);
        return most;
    }

    // Whether what a row publishes, once all it rests on was read after the return, owes nothing
    // to the values from before the loss: it goes through no cycle and no row that keeps a value.
    bool forgetsTheLoss(int id, std::set<int>& path)
    {
        const Row& r = rows.at(id);
        const bool ends = !r.alts.empty() && r.alts.back().always;
        const bool ownRead = r.block >= 0 && r.alts.size() == 1 && r.alts[0].conds.size() == 1 && r.alts[0].conds[0].none;
        if ((!ends && !ownRead) || !path.insert(id).second)
            return false;
        bool ok = true, keepsOwn = false;
        names(r.alts, [&](int y) {
            const Row& n = rows.at(y);
            if (y == id)
                ok = ok && r.block >= 0;
            else if (y != 0 && n.block < 0 && n.index >= 0)
                ok = ok && forgetsTheLoss(y, path);
        }, &keepsOwn);
        path.erase(id);
        return ok;
    }
};

// A random expression over the given rows: alternatives of conditions joined by "&" and "|",
// naming rows, the status, a signal with no row or the row's own signal, with "*", "-1" and
// conditions that do not scan anywhere.
std::string randomExpression(std::mt19937& rng, const std::vector<int>& ids)
{
    auto pick = [&](size_t n) { return int(rng() % n); };
    std::string text;
    const int alts = 1 + pick(3);
    for (int a = 0; a < alts; ++a) {
        if (a)
            text += "/";
        const int kind = pick(10);
        if (kind == 0)
            return text + "*";
        if (kind == 1)
            return text + "-1";
        const int conds = 1 + pick(3);
        for (int c = 0; c < conds; ++c) {
            if (c)
                text += pick(2) ? "&" : "|";
            const int k = pick(20);
            if (k == 0)
                return text + "-1";
            if (k == 1) {
                text += "(D=1)";
            } else if (k <= 3) {
                text += std::to_string(pick(3));
            } else {
                const int id = k == 4 ? 0 : k == 5 ? 40 : ids[pick(ids.size())];
                text += "(D" + std::to_string(id) + "=" + std::to_string(pick(3)) + ")";
            }
        }
    }
    return pick(2) ? text + "/*" : text;
}

}

// Tables made at random (a fixed seed): a handful of rows read from two blocks or worked out,
// published or not, naming each other in chains and cycles, themselves, the status and a signal
// with no row, with "*", "-1" and conditions that do not scan anywhere, and events on them.
// Checked against a reference evaluation written here: every published value; while the node is
// lost, a row or event counts as unread exactly when it rests on a signal with a block; after the
// return (other values than before the loss), a row counts as unread exactly until the reads have
// reached it along its longest path (a row naming one of a higher id takes that one's value a poll
// later; round a cycle the link may count more polls, never fewer), and one that counts as read
// owes nothing to the values from before the loss (a second reference evaluates another past)
// unless a cycle or a kept value carries them; then every event follows its condition on the
// values read, and the summary the events.
TEST(ModbusConnectionBus, AnyTableCountsAsUnreadExactlyWhatRestsOnAReadBeforeTheLoss)
{
    struct FakeClock {
        FakeClock() { TimeSeam::useFakeClock(true); }
        ~FakeClock() { TimeSeam::useFakeClock(false); }
    } clock;
    RuntimeTree tree;
    PtyPair pty(tree);
    cp::Serial serial("/dev/ttySAC1", "19200,n,8,1", 0, 0);
    std::vector<int> regs[2];
    bool lost = false;
    AnswersInWrite module([&](const Bytes& q) {
        if (lost)
            return withCrc({ q[0], (unsigned char)(q[1] | 0x80), 4 });
        Bytes r{ q[0], q[1], 16 };
        for (int v : regs[q[3] == 0 ? 0 : 1]) {
            r.push_back(0);
            r.push_back((unsigned char)v);
        }
        return withCrc(r);
    });
    std::mt19937 rng(62);
    auto pick = [&](size_t n) { return int(rng() % n); };
    auto randomRegs = [&](std::vector<int>* out) {
        for (int b = 0; b < 2; ++b) {
            out[b].assign(8, 0);
            for (int& v : out[b])
                v = pick(3);
        }
    };
    int checkedForgotten = 0;
    for (int table = 0; table < 300 && !HasFailure(); ++table) {
        std::vector<int> ids(12);
        for (int i = 0; i < 12; ++i)
            ids[i] = i + 1;
        std::shuffle(ids.begin(), ids.end(), rng);
        ids.resize(3 + pick(4));
        RefTable ref;
        ref.rows[0] = { 0, -1, 0, RefTable::parse("-1", 0) };
        std::string rows = "0\t0\tlink\t-1/-1/0/1\t-1\n";
        for (int id : ids) {
            RefTable::Row r{ pick(5) ? 100 + id : -1, pick(5) < 3 ? -1 : pick(2), pick(8), {} };
            const int e = pick(10);
            const std::string expr = e == 0 ? "-1" : e == 1 ? "*" : randomExpression(rng, ids);
            r.alts = RefTable::parse(expr, id);
            ref.rows[id] = r;
            const std::string where = r.block < 0 ? "-1/-1" : std::to_string(r.block) + "/" + std::to_string(3 + 2 * r.reg);
            rows += std::to_string(id) + "\t" + std::to_string(r.index) + "\trow\t" + where + "/0/1\t" + expr + "\n";
        }
        ref.events[1] = { 3, RefTable::parse("1", 0) };
        std::string events = "0\t1\tlink lost\t1\t3\n";
        const int eventCount = 1 + pick(3);
        for (int e = 10; e < 10 + eventCount; ++e) {
            const int on = pick(5) ? ids[pick(ids.size())] : 0;
            const int level = 1 + pick(3);
            const std::string expr = pick(6) ? randomExpression(rng, ids) : "-1";
            ref.events[e] = { level, RefTable::parse(expr, on) };
            events += std::to_string(on) + "\t" + std::to_string(e) + "\tevent\t" + expr + "\t" + std::to_string(level) + "\n";
        }
        const std::string text = "[DATA_EXPAND_NUM]\n0\n[DATA_EXPAND]\n[DATA_SIGNAL_INFO]\n3/3\t0/100\t8/8\t1\n"
                                 "[DATA_SIGNAL_NUM]\n" + std::to_string(ids.size() + 1) + "\n[DATA_SIGNAL]\n" + rows +
                                 "[CTRL_SIGNAL_INFO]\n1000\n[CTRL_SIGNAL_NUM]\n0\n[CTRL_SIGNAL]\n"
                                 "[SETTING_SIGNAL_INFO]\n1100\n[SETTING_SIGNAL_NUM]\n0\n[SETTING_SIGNAL]\n"
                                 "[EVENT_EXPAND_NUM]\n0\n[EVENT_EXPAND]\n[EVENT_SIGNAL_NUM]\n" +
                                 std::to_string(eventCount + 1) + "\n[EVENT_SIGNAL]\n" + events;
        SCOPED_TRACE("table " + std::to_string(table) + ":\n" + text);
        tree.writeFile("conf/acconfig.pdu", text);
        ModbusConnection conn(kPath, &serial, 1, false);
        ASSERT_EQ(conn.open(), 1);

        RefTable other = ref;
        std::vector<int> otherRegs[2];
        randomRegs(regs);
        randomRegs(otherRegs);
        auto poll = [&](const char* phase, bool read, float status, const std::vector<int>* otherPast) {
            SCOPED_TRACE(phase);
            conn.process(false);
            ref.poll(read ? regs : nullptr, status);
            other.poll(read ? otherPast : nullptr, status);
            std::map<int, float> v;
            conn.getData(v);
            for (auto& r : ref.rows) {
                if (r.second.index >= 0) {
                    EXPECT_EQ(v[r.second.index], ref.published[r.second.index]) << "row " << r.first;
                }
            }
        };
        for (int i = 0; i < 3; ++i) {
            poll("before the loss", true, 0.0f, otherRegs);
            TimeSeam::advanceMs(3000);
        }
        lost = true;
        poll("failing", false, 0.0f, nullptr);
        TimeSeam::advanceMs(5000);
        poll("lost", false, 1.0f, nullptr);
        ASSERT_EQ(conn.dataSignals().at(0)->value, 1.0f);
        for (auto& r : ref.rows) {
            std::set<int> seen;
            if (r.second.index >= 0) {
                EXPECT_EQ(conn.isUnread(r.second.index), ref.shownRests(r.first, seen)) << "while lost: row " << r.first;
            }
        }
        for (auto& e : ref.events)
            EXPECT_EQ(conn.eventSignals().at(e.first)->unread, ref.eventRests(e.second)) << "while lost: event " << e.first;

        lost = false;
        randomRegs(regs);
        for (size_t i = 0; i < 2 * ids.size() + 2; ++i) {
            poll("back", true, 0.0f, regs);
            for (auto& r : ref.rows) {
                const int index = r.second.index;
                if (index < 0)
                    continue;
                SCOPED_TRACE("after " + std::to_string(i + 1) + " polls: row " + std::to_string(r.first));
                std::set<int> path, lagPath;
                bool cycle = false;
                const int lag = ref.lag(r.first, lagPath, &cycle);
                const bool unread = conn.isUnread(index);
                // Round a cycle the link may count more polls than a path takes, never fewer.
                if (!cycle || !unread) {
                    EXPECT_EQ(unread, int(i) < lag);
                }
                if (!unread && ref.forgetsTheLoss(r.first, path)) {
                    ++checkedForgotten;
                    EXPECT_EQ(ref.published[index], other.published[index]) << "counts as read";
                }
            }
            TimeSeam::advanceMs(3000);
        }
        for (auto& r : ref.rows) {
            if (r.second.index >= 0) {
                EXPECT_FALSE(conn.isUnread(r.second.index)) << "row " << r.first;
            }
        }

        // From here every event is evaluated on read values, alarms and faults held 5 s.
        struct Settled {
            int active, pending;
            double firstSeen;
        };
        std::map<int, Settled> want;
        for (auto& e : conn.eventSignals())
            want[e.first] = { e.second->active, e.second->pending, e.second->firstSeen };
        for (int i = 0; i < 4; ++i) {
            poll("events", true, 0.0f, regs);
            const double now = double(TimeSeam::monotonicMs());
            int faults = 0, alarms = 0;
            std::map<int, int> active;
            conn.getEvent(active);
            for (auto& e : ref.events) {
                Settled& s = want[e.first];
                const int cond = ref.eval(e.second.alts, true) == 0;
                if (e.first == 1 || e.second.level < 2) {
                    s.active = cond;
                } else if (cond == s.active) {
                    s.pending = 0;
                } else if (!cond) {
                    s.active = 0;
                } else {
                    if (s.pending++ == 0)
                        s.firstSeen = now;
                    if (s.pending >= 2 && now - s.firstSeen >= 5000.0) {
                        s.active = 1;
                        s.pending = 0;
                    }
                }
                faults += s.active && e.second.level >= 3;
                alarms += s.active && e.second.level == 2;
                EXPECT_EQ(active[e.first], s.active) << "event " << e.first << ", poll " << i;
                EXPECT_FALSE(conn.eventSignals().at(e.first)->unread) << "event " << e.first;
            }
            std::map<int, float> v;
            conn.getData(v);
            EXPECT_EQ(v[1], faults ? 2.0f : alarms ? 1.0f : 0.0f) << "summary, poll " << i;
            TimeSeam::advanceMs(3000);
        }
    }
    // The reference finds values that must owe nothing to the past in most tables.
    EXPECT_GT(checkedForgotten, 300);
}

TEST(ModbusConnectionBus, EventsNeedTwoCyclesAndFiveSeconds)
{
    TimeSeam::useFakeClock(true);
    Bus bus;
    LibmodbusSlave slave(bus.pty.master, 1);
    auto flag = [&](bool on) {
        std::lock_guard<std::mutex> g(slave.lock);
        slave.map->tab_registers[0] = on ? 0x4000 : 0;
    };
    std::map<int, int> ev;
    auto active = [&](int id) {
        bus.conn.getEvent(ev);
        return ev[id];
    };
    flag(true);
    bus.conn.process(false);
    TimeSeam::advanceMs(4000);
    bus.conn.process(false);
    EXPECT_EQ(active(10), 0) << "4 s are not enough";
    TimeSeam::setWallTime(TimeSeam::wallTime() + 3600);
    bus.conn.process(false);
    EXPECT_EQ(active(10), 0) << "a clock step is not elapsed time";
    flag(false);
    bus.conn.process(false);
    flag(true);
    bus.conn.process(false);
    TimeSeam::advanceMs(5000);
    bus.conn.process(false);
    EXPECT_EQ(active(10), 1);
    EXPECT_EQ(bus.values()[1], 1.0f) << "summary: alarm";
    EXPECT_EQ(active(1), 0);
    flag(false);
    bus.conn.process(false);
    EXPECT_EQ(active(10), 0) << "clears in the first cycle without its condition";
    EXPECT_EQ(bus.values()[1], 0.0f);

    // The link event follows the status signal every cycle; it is a fault.
    slave.mute = true;
    bus.conn.process(false);
    TimeSeam::advanceMs(5000);
    bus.conn.process(false);
    EXPECT_EQ(bus.values()[0], 1.0f);
    EXPECT_EQ(active(1), 1);
    EXPECT_EQ(bus.values()[1], 2.0f) << "summary: fault";

    std::map<int, int> set{ { 12, 1 }, { 999, 1 }, { 11, 0 } };
    bus.conn.setEvent(set);
    EXPECT_EQ(active(12), 1);
    EXPECT_EQ(active(11), 0);
    TimeSeam::useFakeClock(false);
}

TEST(ModbusConnectionBus, BroadcastAndTraceLines)
{
    Bus bus(1, kReplyWaitMs, true);
    ScriptedSlave slave(bus.pty.master, [](const Bytes& q, ScriptedSlave& s) {
        if (q[0] == 1 && q[1] == 6 && q[2] == 0x11)
            s.send(q);
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(bus.conn.control(60, 1.0f, nullptr, 0, true), 1);
    // Nobody answers a broadcast: once the slave has read it, the next request is one of its own.
    EXPECT_TRUE(waitUntil([&] { return slave.requests() >= 1; }));
    EXPECT_EQ(bus.conn.control(60, 2.5f, nullptr, 0, false), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Success:Tx: FF 06 11 00 00 0A "), std::string::npos) << out;
    EXPECT_NE(out.find("Success:Tx: 01 06 11 00 00 19 "), std::string::npos) << out;
    EXPECT_NE(out.find("Success:Rx: 01 06 11 00 00 19 "), std::string::npos) << out;
    ASSERT_GE(slave.seen().size(), 1u);
    EXPECT_EQ(slave.seen()[0][0], 0xFF);

    testing::internal::CaptureStdout();
    EXPECT_EQ(bus.conn.control(1, 0.0f, nullptr, 0, false), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error----Tx len=8: 01 06 10 00 00 01 "), std::string::npos) << out;
    EXPECT_NE(out.find("Error----Rx len=0 : "), std::string::npos) << out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(bus.conn.control(1, 0.0f, nullptr, 0, false), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error----Maybe lost mode 1"), std::string::npos) << out;
}
