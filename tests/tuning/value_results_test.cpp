// The per-value table and chart: the CSV in the standings' order with its
// quoting and empty cells, the files written whole, and the SVG read back as
// XML: one bar per value, its height following the table, its interval
// inside the plot, nothing outside the document.
#include "tuning/value_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "state/tournament_state.h"
#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "support/state_fixture.h"
#include "match/report_refresh.h"
#include "persist/results_files.h"
#include "tuning/report.h"
#include "tuning/value_chart.h"

namespace {

// ---- A small XML reader: enough to tell a well-formed document and walk it ----

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<Element> children;
    std::string text;  // the character data directly inside, entities decoded

    double number(const std::string& attribute) const {
        auto it = attributes.find(attribute);
        EXPECT_NE(it, attributes.end()) << name << " has no " << attribute;
        return it == attributes.end() ? 0 : std::atof(it->second.c_str());
    }
    std::string attribute(const std::string& key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? "" : it->second;
    }
};

class XmlReader {
public:
    explicit XmlReader(const std::string& text) : s_(text) {}

    // The root element; a fault of form fails the test and gives an empty element.
    Element document() {
        skipProlog();
        Element root;
        if (!element(root)) return {};
        skipMisc();
        if (pos_ != s_.size()) fail("content after the root element");
        return ok_ ? root : Element{};
    }
    bool ok() const { return ok_; }

private:
    void fail(const std::string& why) {
        if (ok_) ADD_FAILURE() << "not well-formed XML at byte " << pos_ << ": " << why;
        ok_ = false;
    }
    bool at(const char* text) const { return s_.compare(pos_, std::char_traits<char>::length(text), text) == 0; }
    void skipBlanks() {
        while (pos_ < s_.size() && std::string(" \t\r\n").find(s_[pos_]) != std::string::npos) ++pos_;
    }
    void skipPast(const char* end) {
        std::size_t at = s_.find(end, pos_);
        if (at == std::string::npos) return fail(std::string("no ") + end);
        pos_ = at + std::char_traits<char>::length(end);
    }
    void skipMisc() {
        for (skipBlanks(); at("<!--"); skipBlanks()) skipPast("-->");
    }
    void skipProlog() {
        if (at("<?xml")) skipPast("?>");
        skipMisc();
    }
    std::string name() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || std::string(":-_.").find(s_[pos_]) != std::string::npos))
            ++pos_;
        if (pos_ == start) fail("a name expected");
        return s_.substr(start, pos_ - start);
    }
    // Character data up to `stop`, entity references checked and decoded.
    std::string characters(char stop) {
        std::string out;
        while (ok_ && pos_ < s_.size() && s_[pos_] != stop) {
            char c = s_[pos_];
            if (c == '<') {
                fail("a raw '<'");
                break;
            }
            if (c != '&') {
                out += c;
                ++pos_;
                continue;
            }
            std::size_t end = s_.find(';', pos_);
            if (end == std::string::npos) return fail("an unended entity"), out;
            std::string ref = s_.substr(pos_ + 1, end - pos_ - 1);
            static const std::map<std::string, std::string> named = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
            if (named.count(ref)) out += named.at(ref);
            else if (ref.size() > 2 && ref[0] == '#' && ref[1] == 'x' && ref.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
                out += codePoint(std::strtol(ref.c_str() + 2, nullptr, 16));
            else if (ref.size() > 1 && ref[0] == '#' && ref.find_first_not_of("0123456789", 1) == std::string::npos)
                out += codePoint(std::strtol(ref.c_str() + 1, nullptr, 10));
            else fail("an unknown entity &" + ref + ";");
            pos_ = end + 1;
        }
        return out;
    }
    // A character reference: the chart writes one only for a byte that is not
    // UTF-8, as that byte's Latin-1 character.
    std::string codePoint(long c) {
        if (c < 0x80 || c > 0xFF) fail("a character reference the chart does not write");
        return std::string(1, static_cast<char>(c));
    }
    bool element(Element& e) {
        if (!at("<")) return fail("an element expected"), false;
        ++pos_;
        e.name = name();
        while (ok_) {
            skipBlanks();
            if (at("/>")) {
                pos_ += 2;
                return true;
            }
            if (at(">")) {
                ++pos_;
                break;
            }
            std::string key = name();
            skipBlanks();
            if (!at("=")) return fail("'=' expected after " + key), false;
            ++pos_;
            skipBlanks();
            if (!at("\"") && !at("'")) return fail("a quoted value expected"), false;
            char quote = s_[pos_++];
            if (e.attributes.count(key)) fail("attribute " + key + " twice");
            e.attributes[key] = characters(quote);
            ++pos_;
        }
        while (ok_ && pos_ < s_.size()) {
            e.text += characters('<');
            if (at("</")) {
                pos_ += 2;
                if (name() != e.name) fail("end tag of another element than " + e.name);
                skipBlanks();
                if (!at(">")) fail("'>' expected");
                ++pos_;
                return ok_;
            }
            if (at("<!--")) {
                skipPast("-->");
                continue;
            }
            e.children.emplace_back();
            if (!element(e.children.back())) return false;
        }
        fail("unended element " + e.name);
        return false;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Every element below `e` (itself included) that `keep` accepts.
void collect(const Element& e, const std::function<bool(const Element&)>& keep, std::vector<const Element*>& out) {
    if (keep(e)) out.push_back(&e);
    for (const Element& child : e.children) collect(child, keep, out);
}

std::vector<const Element*> byClass(const Element& e, const std::string& cls) {
    std::vector<const Element*> out;
    collect(e, [&](const Element& x) { return x.attribute("class") == cls; }, out);
    return out;
}

// Whether `text` is UTF-8 in its shortest forms, every character one that an
// XML document may hold: a reader refuses the whole document otherwise.
bool isXmlCharacterData(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        uint32_t code = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        static const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (n > 1 && code < shortest[n]) return false;
        bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                       (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed) return false;
        i += n;
    }
    return true;
}

// ---- The CSV read back ----

// Fields of one CSV line, RFC 4180 quoting undone.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

std::map<std::string, std::vector<std::string>> csvByValue(const std::string& csv) {
    std::map<std::string, std::vector<std::string>> rows;
    std::size_t at = csv.find('\n') + 1;
    while (at < csv.size()) {
        std::size_t end = csv.find('\n', at);
        std::vector<std::string> fields = csvFields(csv.substr(at, end - at));
        rows[fields[0]] = fields;
        at = end + 1;
    }
    return rows;
}

class ValueResultsTest : public unit::StateTest {
protected:
    void SetUp() override {
        unit::StateTest::SetUp();
        state.tournamentName.set("torneo");
    }
    // Seats played in one entry: the balanced share is the raw one.
    static void played(const std::string& value, int32_t wins, int32_t ties, int32_t losses) {
        ValueTally& t = state.valueTallies.recordOf(value);
        t.total = {wins, ties, losses};
        stratumOf(t, "0-1") = t.total;
    }
    static void playedIn(const std::string& value, const std::string& entry, int32_t wins, int32_t ties, int32_t losses) {
        ValueTally& t = state.valueTallies.recordOf(value);
        stratumOf(t, entry) = {wins, ties, losses};
        t.total = {t.total.wins + wins, t.total.ties + ties, t.total.losses + losses};
    }
    static std::vector<ValueResult> results() {
        std::vector<ValueResult> r;
        EXPECT_TRUE(gatherValueResults(r));
        return r;
    }
};

TEST_F(ValueResultsTest, TableFollowsTheStandingsWithEmptyCellsAndQuotedValues) {
    // Standings: 45 (3 copies), then 40 and the quoted values (1 copy each, by the report's exchange order).
    setPool({"40", "45", "45", "a,b", "say\"x\"", "45"});
    played("45", 7, 1, 12);
    played("40", 0, 0, 10);
    played("a,b", 10, 0, 0);
    EXPECT_EQ(valueCsvText(results()),
              "valore,partite,vittorie,pareggi,sconfitte,vittorie_pct,min95_pct,max95_pct,copie,bilanciato_pct,bil_min95_pct,bil_max95_pct,"
              "incontri_visti\n"
              "45,20,7,1,12,35.0,18.1,56.7,3,36.4,16.7,56.0,1/1\n"
              "40,10,0,0,10,0.0,0.0,27.8,1,8.3,0.0,23.4,1/1\n"
              "\"a,b\",10,10,0,0,100.0,72.2,100.0,1,91.7,76.6,100.0,1/1\n"
              "\"say\"\"x\"\"\",0,0,0,0,,,,1,,,,0/1\n");
}

TEST_F(ValueResultsTest, BothFilesAreWrittenWholeWithCrLfInTheTable) {
    setPool({"40", "45", "45"});
    played("45", 1, 0, 0);
    ASSERT_TRUE(writeValueResults());
    std::string csv = e2e::readFile(path("torneo.csv"));
    EXPECT_EQ(csv.substr(0, 10), "valore,par");
    EXPECT_NE(csv.find("incontri_visti\r\n45,1,1,0,0,100.0,20.7,100.0,2,66.7,20.5,100.0,1/1\r\n40,0,0,0,0,,,,1,,,,0/1\r\n"), std::string::npos)
        << csv;
    EXPECT_EQ(e2e::listTree(dir()), (std::vector<std::string>{"torneo.csv", "torneo.svg"}));  // no temporary file left
}

// A value the rule named best after some run stays so in the verdict while
// it leads, though the evidence of the end alone would not say it (35, not
// yet told from 45 and 40); one that no longer leads is not named.
TEST_F(ValueResultsTest, TheVerdictKeepsTheValueTheRuleNamedWhileItLeads) {
    setPool({"35", "40", "45"});
    playedIn("45", "0-1", 80, 0, 20);
    playedIn("45", "0-2", 4, 0, 16);
    playedIn("40", "0-1", 36, 0, 24);
    playedIn("40", "0-2", 24, 0, 36);
    playedIn("35", "0-1", 30, 0, 10);
    playedIn("35", "0-2", 18, 0, 22);
    state.bestNamed.set("35");
    EXPECT_EQ(valueVerdict(results()), "35 e' migliore di tutti gli altri valori (95 %)");
    state.bestNamed.set("40");
    EXPECT_EQ(valueVerdict(results()), "35 in testa, ma non ancora distinto da 40 e 45 (95 %): servono altre partite");
}

// 45 was played mostly against an easy opponent: 80 of 100 there, 4 of 20
// against a hard one: raw 70.0 %, balanced (81/102 + 5/22) / 2 = 51.1 %, each
// entry's share drawn to the middle as its Beta(1 + wins, 1 + others)
// posterior has it. 40: 36 of 60 and 24 of 60, (37/62 + 25/62) / 2 = 50.0 %.
// 35: 30 of 40 and 18 of 40, (31/42 + 19/42) / 2 = 59.5 %: named by the
// verdict and marked in the chart, though 45 has more copies and the better
// raw share.
TEST_F(ValueResultsTest, BalancedColumnsWeighEveryEntryAlikeAndNameTheVerdictsValue) {
    setPool({"35", "40", "45", "45"});
    playedIn("45", "0-1", 80, 0, 20);
    playedIn("45", "0-2", 4, 0, 16);
    playedIn("40", "0-1", 36, 0, 24);
    playedIn("40", "0-2", 24, 0, 36);
    playedIn("35", "0-1", 30, 0, 10);
    playedIn("35", "0-2", 18, 0, 22);
    std::vector<ValueResult> r = results();
    // 35's interval: the posterior variances 31*11/(42^2*43) and 19*23/(42^2*43)
    // add to 0.011036; 0.5952 -+ 1.96 * sqrt(0.011036) / 2 is 49.6 to 69.4.
    EXPECT_EQ(valueCsvText(r),
              "valore,partite,vittorie,pareggi,sconfitte,vittorie_pct,min95_pct,max95_pct,copie,bilanciato_pct,bil_min95_pct,bil_max95_pct,"
              "incontri_visti\n"
              "45,120,84,0,36,70.0,61.3,77.5,2,51.1,41.7,60.5,2/2\n"
              "40,120,60,0,60,50.0,41.2,58.8,1,50.0,41.4,58.6,2/2\n"
              "35,80,48,0,32,60.0,49.0,70.0,1,59.5,49.6,69.4,2/2\n");
    ASSERT_EQ(namedValue(r), 2u);
    EXPECT_EQ(valueVerdict(r), "35 in testa, ma non ancora distinto da 45 e 40 (95 %): servono altre partite");
    ChartInput in{"torneo", valueVerdict(r), r, namedValue(r)};
    std::string text = valueChartSvg(in);
    XmlReader reader(text);
    Element svg = reader.document();
    std::vector<const Element*> marked;
    collect(svg, [](const Element& e) { return e.attribute("class") == "bar" && e.attribute("fill") == "#e07b24"; }, marked);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_NE(marked[0]->children.at(0).text.find("35: "), std::string::npos);
}

// Played as often in each entry, a value's balanced share is the mean of its
// entries' posterior means: 2 of 40 and 7 of 40 give (3/42 + 8/42) / 2 =
// 11/84 = 13.095 %, against the raw 9 of 80, 11.25 %; both columns round
// to the tenth alike.
TEST_F(ValueResultsTest, AShareOfEqualEntriesReadsTheSameInBothColumns) {
    setPool({"45"});
    playedIn("45", "0-1", 2, 0, 38);
    playedIn("45", "0-2", 7, 0, 33);
    std::vector<std::string> row = csvByValue(valueCsvText(results())).at("45");
    EXPECT_EQ(row[5], "11.3");
    EXPECT_EQ(row[9], "13.1");
}

// 1 leads on 30 lucky seats, 13 of 15 twice, 14/17 = 82.4 % by its share;
// 2 is borne out by 400, 165/202 = 81.7 %. A .mem's verdict names 1; a grid's,
// among hundreds of cells where some always lead by luck, names 2.
TEST_F(ValueResultsTest, AGridsVerdictNamesTheCellBorneOutOverALuckyOne) {
    setPool({"1", "2"});
    playedIn("1", "0-1", 13, 0, 2);
    playedIn("1", "0-2", 13, 0, 2);
    playedIn("2", "0-1", 164, 0, 36);
    playedIn("2", "0-2", 164, 0, 36);
    ASSERT_EQ(results()[namedValue(results())].value, "1");
    state.parameterGrid.names = {"x"};
    state.parameterGrid.values = {{"1", "2"}};
    ASSERT_EQ(results()[namedValue(results())].value, "2");
    EXPECT_EQ(valueVerdict(results()).rfind("2 in testa", 0), 0u) << valueVerdict(results());
}

// Too few seats everywhere: the verdict stays on the standings' top.
TEST_F(ValueResultsTest, WithoutThirtySeatsTheVerdictTakesTheStandingsTop) {
    setPool({"35", "40", "40"});
    played("35", 5, 0, 0);
    played("40", 1, 0, 4);
    EXPECT_EQ(namedValue(results()), 0u);
}

// A quiet refresh without "D=" writes no report, so the pool keeps its slot
// order and the pool's draw maps each random number to the slot it always
// did; the table and the chart are written all the same, in the standings' order.
TEST_F(ValueResultsTest, AQuietRefreshWithoutAReportLeavesThePoolOrderAlone) {
    standInWorkDir("torneo");
    state.quiet = 1;
    const std::vector<std::string> unsorted = {"45", "40", "45", "35", "45", "40"};
    setPool(unsorted);
    played("40", 1, 0, 1);
    unit::Outcome o = unit::runCaught([] { refreshReport(4); });
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(pool(), unsorted);
    std::vector<std::string> rows = e2e::dosRows(e2e::readFile(path("torneo.csv")));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].substr(0, 3), "45,");
    EXPECT_EQ(rows[2].substr(0, 3), "40,");
    EXPECT_EQ(rows[3].substr(0, 3), "35,");
}

TEST_F(ValueResultsTest, MoreThanFortyValuesWriteNothing) {
    std::vector<std::string> values;
    for (int i = 0; i < 41; ++i) values.push_back(std::to_string(i));
    setPool(values);
    EXPECT_FALSE(writeValueResults());
    EXPECT_TRUE(e2e::listTree(dir()).empty());
}

TEST_F(ValueResultsTest, ATableThatCannotBeWrittenIsReported) {
    setPool({"40"});
    std::filesystem::create_directory(path("torneo.csv.tmp"));  // a directory where the temporary file goes
    EXPECT_FALSE(writeValueResults());
    unit::Outcome o = unit::runCaught([] { showValueVerdict(false); });
    EXPECT_EQ(o.out, " 40 e' l'unico valore del pool\n Risultati per valore non salvati nei file torneo.csv e torneo.svg\n");
}

// The chart of `results` read back, with the table beside it.
struct ReadChart {
    Element svg;
    std::map<std::string, std::vector<std::string>> table;
};

ReadChart readChart(const std::vector<ValueResult>& results, const std::string& name = "torneo") {
    ChartInput in{name, valueVerdict(results), results};
    std::string text = valueChartSvg(in);
    XmlReader reader(text);
    return {reader.document(), csvByValue(valueCsvText(results))};
}

// Every bar: one per value, bottom on the plot's floor, height following the
// table's balanced percent, its interval inside the plot and at the table's
// balanced bounds.
void expectBarsFollowTheTable(const ReadChart& chart, std::size_t values) {
    std::vector<const Element*> plots = byClass(chart.svg, "plot");
    ASSERT_EQ(plots.size(), 1u);
    const Element& plot = *plots[0];
    double top = plot.number("y"), bottom = top + plot.number("height"), left = plot.number("x"), right = left + plot.number("width");
    EXPECT_EQ(plot.number("height"), chartPlotHeight);
    std::vector<const Element*> groups = byClass(chart.svg, "value");
    ASSERT_EQ(groups.size(), values);
    std::set<std::string> seen;
    for (const Element* g : groups) {
        std::vector<const Element*> labels = byClass(*g, "label"), bars = byClass(*g, "bar"), intervals = byClass(*g, "interval");
        ASSERT_EQ(labels.size(), 1u);
        ASSERT_EQ(bars.size(), 1u);
        std::string value = labels[0]->text;
        ASSERT_EQ(chart.table.count(value), 1u) << value;
        EXPECT_TRUE(seen.insert(value).second) << value << " twice";
        const std::vector<std::string>& row = chart.table.at(value);
        const Element& bar = *bars[0];
        EXPECT_NEAR(bar.number("y") + bar.number("height"), bottom, 0.11) << value;
        EXPECT_GE(bar.number("x"), left);
        EXPECT_LE(bar.number("x") + bar.number("width"), right);
        double pct = row[9].empty() ? 0 : std::atof(row[9].c_str());
        EXPECT_NEAR(bar.number("height") / chartPlotHeight * 100, pct, 0.09) << value;
        EXPECT_EQ(byClass(*g, "copies").at(0)->text, row[8]) << value;
        if (row[9].empty()) {
            EXPECT_TRUE(intervals.empty()) << value;
            continue;
        }
        ASSERT_EQ(intervals.size(), 1u) << value;
        const Element& line = *intervals[0];
        for (const char* y : {"y1", "y2"}) {
            EXPECT_GE(line.number(y), top - 0.01) << value;
            EXPECT_LE(line.number(y), bottom + 0.01) << value;
        }
        EXPECT_GT(line.number("x1"), bar.number("x"));
        EXPECT_LT(line.number("x1"), bar.number("x") + bar.number("width"));
        EXPECT_NEAR((bottom - line.number("y1")) / chartPlotHeight * 100, std::atof(row[10].c_str()), 0.09) << value;
        EXPECT_NEAR((bottom - line.number("y2")) / chartPlotHeight * 100, std::atof(row[11].c_str()), 0.09) << value;
    }
}

TEST_F(ValueResultsTest, ChartIsPlainSvgWithOneBarPerValueFollowingTheTable) {
    setPool({"40", "45", "45", "45", "a&<b>", "\xE9t\xE9", "50", "50"});
    played("45", 30, 2, 8);
    played("40", 3, 0, 27);
    played("50", 24, 0, 16);
    played("a&<b>", 0, 0, 1);
    ReadChart chart = readChart(results(), "gara \"uno\"");
    EXPECT_EQ(chart.svg.name, "svg");
    EXPECT_EQ(chart.svg.attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(chart.svg.attribute("version"), "1.1");
    // No script, no style sheet, nothing from outside the file.
    std::vector<const Element*> outside;
    collect(chart.svg, [](const Element& e) {
        return e.name == "script" || e.name == "style" || e.name == "image" || e.name == "foreignObject" || e.attributes.count("href") ||
               e.attributes.count("xlink:href") || e.attributes.count("onload");
    }, outside);
    EXPECT_TRUE(outside.empty());
    // The title names the tournament and the seats played; the verdict stands under it.
    std::vector<const Element*> titles;
    collect(chart.svg, [](const Element& e) { return e.name == "title"; }, titles);
    ASSERT_FALSE(titles.empty());
    // a&<b>, played once, and \xE9t\xE9, never, may still be anything; 40's 3 of 30
    // is far enough below 45's 30 of 40 even for a rule that may be looked at after every run.
    const std::string verdict = "45 in testa, ma non ancora distinto da 50, a&<b> e \xE9t\xE9 (95 %): servono altre partite";
    EXPECT_EQ(titles[0]->text, "gara \"uno\": 111 partite del robot in prova. " + verdict);
    EXPECT_EQ(byClass(chart.svg, "verdict").at(0)->text, verdict);
    expectBarsFollowTheTable(chart, 5);
}

TEST_F(ValueResultsTest, FortyValuesWithLongNamesStillFollowTheTable) {
    std::vector<std::string> values;
    for (int i = 0; i < 40; ++i) {
        values.push_back("valore_lungo_" + std::to_string(100 + i));
        if (i % 3 != 0) played(values.back(), i, i % 2, 40 - i);
    }
    setPool(values);
    ReadChart chart = readChart(results());
    expectBarsFollowTheTable(chart, 40);
    // The slanted labels start right of the picture's left edge.
    EXPECT_GT(byClass(chart.svg, "plot").at(0)->number("x"), 74);
}

TEST_F(ValueResultsTest, NumericValuesStandInNumericOrderInTheChart) {
    setPool({"9", "10", "10", "-1", "2.5"});
    ReadChart chart = readChart(results());
    std::vector<std::string> order;
    for (const Element* label : byClass(chart.svg, "label")) order.push_back(label->text);
    EXPECT_EQ(order, (std::vector<std::string>{"-1", "2.5", "9", "10"}));
}

// Values are bytes of the value file: a byte that does not begin a UTF-8
// character, an overlong form, a surrogate, a code point past U+10FFFF or
// U+FFFE must not reach the document as it is, and every label still reads
// back as the value's bytes.
TEST_F(ValueResultsTest, ValuesThatAreNotUtf8KeepTheChartReadable) {
    const std::vector<std::string> odd = {"\xFF\x80\x80", "\xF5\x80\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80", "\xEF\xBF\xBE", "\xC0\xAF", "caf\xC3\xA9", "\xF0\x9F\x98\x80"};
    setPool(odd);
    for (const std::string& value : odd) played(value, 1, 0, 1);
    ChartInput in{"gara\xFF", "", results()};
    in.verdict = valueVerdict(in.results);
    std::string text = valueChartSvg(in);
    EXPECT_TRUE(isXmlCharacterData(text));
    XmlReader reader(text);
    Element svg = reader.document();
    std::set<std::string> labels;
    for (const Element* label : byClass(svg, "label")) labels.insert(label->text);
    EXPECT_EQ(labels, std::set<std::string>(odd.begin(), odd.end()));
}

}  // namespace
