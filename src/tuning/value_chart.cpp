// The per-value chart. Plain SVG 1.1 with no script, no style sheet and no
// outside file: every colour and size stands on the element, so any browser
// or viewer draws it the same. Texts from outside (values, the tournament's
// name) are escaped, and bytes that are not UTF-8 are shown as Latin-1.
#include "tuning/value_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tuning/svg_text.h"

namespace {

// Builds the whole SVG as one string in a single pass. The sizes are computed first from the
// number of results and the longest value, and each drawing helper then reads that same layout, so
// the header, axes and bars agree on where the plot lies. Helpers return fragments that are joined
// in painting order, since SVG draws later elements over earlier ones. Bars are placed through a
// list of indexes into the results, which leaves the results themselves in the standings' order.
// Nothing is kept between calls.
constexpr double minLeft = 74;       // room for the percent labels and the axis title
constexpr double right = 30;
constexpr double plotTop = 152;      // under the title, verdict, legend and the copies of a full bar
constexpr double minPlotWidth = 560;
constexpr double maxBarWidth = 44;
constexpr double labelCharWidth = 7.4;  // a 12-pixel sans-serif character, roughly
constexpr const char* barColour = "#5b8cc8";
constexpr const char* topColour = "#e07b24";
constexpr const char* inkColour = "#1f2933";
constexpr const char* greyColour = "#6b7785";

struct Layout {
    double left = minLeft;  // the plot's left edge
    std::size_t bars = 0;
    double slot = 0;        // horizontal room of one value
    double barWidth = 0;
    double plotWidth = 0;
    double width = 0;
    double height = 0;
    double plotBottom = plotTop + chartPlotHeight;
    bool narrow = false;    // copies written upright when the bars are close
    bool slanted = false;   // value labels slanted when they do not fit under their bar
    double labelRoom = 0;   // below the plot, for the value labels
};

// The order of steps matters: the slot comes from the plot's width, the slant from the slot, and
// the left edge and label room from the slant. An empty result list is laid out as one bar, which
// keeps the division by the number of bars valid.
Layout layOut(const ChartInput& in) {
    Layout l;
    l.bars = std::max<std::size_t>(in.results.size(), 1);
    // The starting width per value shrinks as values are added, but the plot never gets narrower
    // than minPlotWidth and the slot is then recomputed. Five values ask for 5 * 64 = 320, get
    // 560, and so stand in slots of 112 with bars capped at 44; twenty values ask for 20 * 32 =
    // 640 and keep slots of 32 with bars of 19.84.
    double slot = l.bars <= 8 ? 64 : l.bars <= 16 ? 44 : l.bars <= 24 ? 32 : 24;
    l.plotWidth = std::max(minPlotWidth, slot * l.bars);
    l.slot = l.plotWidth / l.bars;
    l.barWidth = std::min(maxBarWidth, l.slot * 0.62);
    l.narrow = l.slot < 40;
    std::size_t longest = 1;
    // Lengths are counted in bytes, so a value with multi-byte characters is given more room than
    // it needs.
    for (const ValueResult& r : in.results) longest = std::max(longest, r.value.size());
    double labelWidth = longest * labelCharWidth;
    l.slanted = labelWidth > l.slot - 6;
    // 0.71 is roughly the sine of 45 degrees, the share of a slanted label's length that goes down
    // and to the left. A 20-byte value is taken as 148 wide, so it gets 24 + 105.08 = 129.08 below
    // the plot.
    l.labelRoom = l.slanted ? 24 + labelWidth * 0.71 : 44;
    // A slanted first label reaches left of its bar.
    if (l.slanted) l.left = std::max(minLeft, labelWidth * 0.71 - l.slot / 2 + 12);
    l.width = l.left + l.plotWidth + right;
    // The last 34 hold the footnote, which is placed upwards from the bottom edge.
    l.height = l.plotBottom + l.labelRoom + 34;
    return l;
}

// SVG's y grows downwards, so a fraction of 1 lands on the plot's top at 152, 0.25 at 377 and 0 on
// its bottom at 452. Fractions are expected within 0..1; others fall outside the frame.
double yOf(double fraction) { return plotTop + chartPlotHeight * (1 - fraction); }

// Both `body` and `attributes` are inserted as they are: a caller passes outside text through
// xmlText first, and exactly once, or its entities would be escaped again.
std::string text(double x, double y, const std::string& body, const std::string& attributes) {
    return "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" " + attributes + ">" + body + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
    return "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) + "\" y2=\"" + svgNumber(y2) + "\" " + attributes + "/>\n";
}

// Summed in 64 bits and capped at INT32_MAX, so a very long tournament shows the cap instead of a
// wrapped negative count.
int32_t seatsPlayed(const ChartInput& in) {
    int64_t seats = 0;
    for (const ValueResult& r : in.results) seats += r.counts.seats();
    return static_cast<int32_t>(std::min<int64_t>(seats, INT32_MAX));
}

std::string header(const ChartInput& in, const Layout& l) {
    std::string svg;
    std::string title = xmlText(in.tournamentName) + ": " + std::to_string(seatsPlayed(in)) + " partite del robot in prova";
    std::string grey = "font-size=\"12\" fill=\"" + std::string(greyColour) + "\"";
    svg += "<title>" + title + ". " + xmlText(in.verdict) + "</title>\n";
    // The white background has to come before everything visible, or it would cover it; without it
    // the page would show the viewer's own background.
    svg += "<rect x=\"0\" y=\"0\" width=\"" + svgNumber(l.width) + "\" height=\"" + svgNumber(l.height) + "\" fill=\"#ffffff\"/>\n";
    svg += text(l.left, 30, title, "font-size=\"18\" font-weight=\"bold\" fill=\"" + std::string(inkColour) + "\"");
    svg += text(l.left, 54, xmlText(in.verdict), "class=\"verdict\" font-size=\"14\" fill=\"" + std::string(inkColour) + "\"");
    svg += text(l.left, 78, "Barre: vittorie in %, bilanciate sugli incontri. Linee: intervallo al 95 %.", grey);
    svg += text(l.left, 96, "Sopra la barra: copie nel pool. Sotto il valore: partite giocate.", grey);
    svg += "<rect x=\"" + svgNumber(l.left) + "\" y=\"105\" width=\"11\" height=\"11\" fill=\"" + topColour + "\"/>\n";
    svg += text(l.left + 16, 115, "il valore nominato dal verdetto", grey);
    return svg;
}

std::string axes(const Layout& l) {
    std::string svg;
    svg += "<rect class=\"plot\" x=\"" + svgNumber(l.left) + "\" y=\"" + svgNumber(plotTop) + "\" width=\"" + svgNumber(l.plotWidth) + "\" height=\"" +
           svgNumber(chartPlotHeight) + "\" fill=\"#f7f9fb\" stroke=\"#c8d0d8\"/>\n";
    for (int percent = 0; percent <= 100; percent += 25) {
        double y = yOf(percent / 100.0);
        // The lines at 0 and 100 % are left out because the frame's own edges already stand there;
        // their labels are still written.
        if (percent > 0 && percent < 100) svg += line(l.left, y, l.left + l.plotWidth, y, "stroke=\"#dde3e9\"");
        svg += text(l.left - 8, y + 4, std::to_string(percent) + " %", "font-size=\"12\" text-anchor=\"end\" fill=\"" + std::string(greyColour) + "\"");
    }
    double mid = plotTop + chartPlotHeight / 2;
    svg += text(18, mid, "vittorie", "font-size=\"12\" text-anchor=\"middle\" fill=\"" + std::string(greyColour) +
                                         "\" transform=\"rotate(-90 18 " + svgNumber(mid) + ")\"");
    return svg;
}

// The result becomes the content of a title element, hence the escaped value. The plain share and
// the balanced one are each added only when known, so a value that was never played shows just its
// counts and copies.
std::string barTooltip(const ValueResult& r) {
    std::string tip = xmlText(r.value) + ": " + std::to_string(r.counts.wins) + " vittorie, " + std::to_string(r.counts.ties) +
                      " pareggi, " + std::to_string(r.counts.losses) + " sconfitte su " + std::to_string(r.counts.seats()) + " partite";
    if (r.share.known)
        tip += "; " + percentText(r.share.share) + " % (95 %: " + percentText(r.share.low) + " - " + percentText(r.share.high) + " %)";
    if (r.balanced.known)
        tip += "; bilanciato " + percentText(r.balanced.share) + " % (95 %: " + percentText(r.balanced.low) + " - " +
               percentText(r.balanced.high) + " %)";
    return tip + "; " + std::to_string(r.copies) + " copie";
}

std::string interval(const ValueResult& r, double cx, const Layout& l) {
    if (!r.balanced.known) return "";
    // Half the width of the end strokes: 10 on a bar of 44, but 0.4 of the bar on thin ones, so
    // that neighbouring intervals do not touch.
    double cap = std::min(10.0, l.barWidth * 0.4);
    double yLow = yOf(r.balanced.low), yHigh = yOf(r.balanced.high);
    std::string ink = "stroke=\"" + std::string(inkColour) + "\" stroke-width=\"1.6\"";
    return line(cx, yLow, cx, yHigh, "class=\"interval\" " + ink) + line(cx - cap, yLow, cx + cap, yLow, ink) +
           line(cx - cap, yHigh, cx + cap, yHigh, ink);
}

std::string copiesLabel(const ValueResult& r, double cx, const Layout& l) {
    // The count stands above the interval's upper end, not above the bar, since the interval would
    // otherwise run through it. Without a balanced share it stands on the base line.
    double top = r.balanced.known ? yOf(r.balanced.high) : yOf(0);
    std::string attributes = "class=\"copies\" font-size=\"11\" fill=\"" + std::string(inkColour) + "\"";
    if (!l.narrow) return text(cx, top - 6, std::to_string(r.copies), attributes + " text-anchor=\"middle\"");
    // The rotation centre is the text's own anchor point; with any other centre the label would
    // swing away from its bar. Turned by -90 degrees, the text starts there and reads upwards.
    return text(cx + 4, top - 5, std::to_string(r.copies), attributes + " transform=\"rotate(-90 " + svgNumber(cx + 4) + " " + svgNumber(top - 5) + ")\"");
}

std::string valueLabel(const ValueResult& r, double cx, const Layout& l, bool top) {
    std::string attributes = "class=\"label\" font-size=\"12\" fill=\"" + std::string(r.share.known ? inkColour : greyColour) + "\"";
    if (top) attributes += " font-weight=\"bold\"";
    if (!l.slanted) return text(cx, l.plotBottom + 18, xmlText(r.value), attributes + " text-anchor=\"middle\"");
    double y = l.plotBottom + 14;
    // The text ends at the anchor under the bar and, turned by -45 degrees, extends down and to
    // the left, which is the room layOut reserved for it.
    return text(cx + 3, y, xmlText(r.value), attributes + " text-anchor=\"end\" transform=\"rotate(-45 " + svgNumber(cx + 3) + " " + svgNumber(y) + ")\"");
}

// The seats played, under the value, where there is room for them.
std::string seatsLabel(const ValueResult& r, double cx, const Layout& l) {
    if (l.slanted) return "";
    return text(cx, l.plotBottom + 34, std::to_string(r.counts.seats()),
                "class=\"seats\" font-size=\"10\" text-anchor=\"middle\" fill=\"" + std::string(greyColour) + "\"");
}

// `slot` is the position from the left, not the index in the results. With a left edge of 74 and
// slots of 70, the first bar is centred at 74 + 70 * 0.5 = 109. An unknown balanced share still
// gives a bar element, of height 0, so each value has its group and tooltip.
std::string bar(const ValueResult& r, std::size_t slot, const Layout& l, bool top) {
    double cx = l.left + l.slot * (slot + 0.5);
    double height = r.balanced.known ? chartPlotHeight * r.balanced.share : 0;
    std::string svg = "<g class=\"value\">\n";
    svg += "<rect class=\"bar\" x=\"" + svgNumber(cx - l.barWidth / 2) + "\" y=\"" + svgNumber(l.plotBottom - height) + "\" width=\"" + svgNumber(l.barWidth) +
           "\" height=\"" + svgNumber(height) + "\" fill=\"" + (top ? topColour : barColour) + "\"><title>" + barTooltip(r) + "</title></rect>\n";
    svg += interval(r, cx, l);
    svg += copiesLabel(r, cx, l);
    svg += valueLabel(r, cx, l, top);
    svg += seatsLabel(r, cx, l);
    return svg + "</g>\n";
}

// Bars stand in the order of the values, so that a player sees the shape of
// the parameter's landscape: by number when every value is one, else as the
// pool sorts them.
bool asNumber(const std::string& value, double& number) {
    char* end = nullptr;
    number = std::strtod(value.c_str(), &end);
    // The whole text must be consumed, so "12ms" is no number. The emptiness test is needed
    // because strtod stops at the start of an empty text, which is also its end. Infinities and
    // NaN are refused; a NaN would break the ordering the sort relies on.
    return !value.empty() && end == value.c_str() + value.size() && std::isfinite(number);
}

std::vector<std::size_t> barOrder(const std::vector<ValueResult>& results) {
    std::vector<std::size_t> order(results.size());
    std::vector<double> numbers(results.size());
    bool numeric = true;
    for (std::size_t i = 0; i < results.size(); ++i) {
        order[i] = i;
        // One value that is not a number switches all of them to text order, where "10" comes
        // before "2".
        numeric = asNumber(results[i].value, numbers[i]) && numeric;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Different spellings of one number, such as "1" and "1.0", fall through to the text
        // comparison, which keeps the order definite.
        if (numeric && numbers[a] != numbers[b]) return numbers[a] < numbers[b];
        return results[a].value < results[b].value;
    });
    return order;
}

}  // namespace

std::string valueChartSvg(const ChartInput& in) {
    Layout l = layOut(in);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + svgNumber(l.width) + "\" height=\"" + svgNumber(l.height) +
           "\" viewBox=\"0 0 " + svgNumber(l.width) + " " + svgNumber(l.height) + "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
    svg += header(in, l);
    svg += axes(l);
    std::vector<std::size_t> order = barOrder(in.results);
    // `named` is an index into the results, so it is compared with the entry of `order` and not
    // with the position on the chart.
    for (std::size_t slot = 0; slot < order.size(); ++slot) svg += bar(in.results[order[slot]], slot, l, order[slot] == in.named);
    svg += text(l.left, l.height - 12, "Valori mai giocati: barra vuota, etichetta grigia. Tabella completa nel file " + xmlText(in.tournamentName) + ".csv",
                "font-size=\"11\" fill=\"" + std::string(greyColour) + "\"");
    return svg + "</svg>\n";
}
