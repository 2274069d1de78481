// Tuning a grid of parameters: simulated Face2Face tournaments on the field
// measured with the real game (landscapes/counter-2d.csv) and on synthetic
// fields, the draw of the program's grids against the peers, side by side on
// the same game luck, and the draw's own time per run and memory.
//
//   grid_bench [-t TORNEI] [-w WORKERS] [-p SEATS] [-g 0|1] [-f FIELD] [-m METODI] [-k TORNEI] [-s TORNEI] [-b RUNS] [-B RUNS] [-c CELLS]
//
// -p sets the most seats a cell borrows from its neighbours (the program's
// neighbourSeats by default), -f plays only the fields whose name begins so,
// -m only the first so many methods (1: the program's draw alone), -k adds
// the bound of the best cells known in advance (topKnown).
//
// The named cell is the program's: the highest balanced share less its
// spread among the cells of 30 seats (the verdict's leader on a grid),
// whatever draw chose the runs; one parameter at a time names each stage's
// value as a .mem's verdict does, by the share alone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "match/run_order.h"
#include "state/parameter_grid.h"
#include "state/tournament_state.h"
#include "stop_oracle.h"
#include "tuning/bayes_random.h"
#include "tuning/best_value_rule.h"
#include "tuning/evidence_board.h"
#include "tuning/evidence_draw.h"
#include "tuning/grid_draw.h"
#include "tuning/value_evidence.h"
#include "tuning/value_tallies.h"

namespace {

constexpr int budgets[] = {2000, 6000, 20000};
constexpr int budgetCount = 3;
double priorSeats = neighbourSeats;  // -p: the model's prior weight, to try others
std::string onlyField;               // -f: the fields whose name begins so, alone
bool guardVerdict = true;            // -g 0: the model's draw without the verdict's leader as challenger
int stopTournaments = 30;            // -s: tournaments per field of the -x -e=1 part (0: none)
int methodCount = 6;                 // -m: the first so many methods of the table alone (the program's draw first)
int boundTournaments = 0;            // -k: tournaments per row of the bound of the best cells known in advance (0: none)

struct Field {
    std::string name;
    ParameterGrid grid;
    std::vector<std::vector<double>> win, tie;  // per cell, per opponent
    std::vector<double> truth;                  // per cell, mean win rate over the opponents
    std::vector<int> shipped;                   // the starting coordinates of one-at-a-time
    double best = 0;
};

int opponentsOf(const Field& f) { return static_cast<int>(f.win.empty() ? 0 : f.win[0].size()); }

void finish(Field& f) {
    f.truth.clear();
    for (std::size_t c = 0; c < f.win.size(); ++c) {
        double sum = 0;
        for (double w : f.win[c]) sum += w;
        f.truth.push_back(sum / static_cast<double>(f.win[c].size()));
    }
    f.best = *std::max_element(f.truth.begin(), f.truth.end());
}

Field measured(const std::string& path) {
    Field f;
    f.name = "counter-2d (misurato, 6 x 7)";
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::map<std::string, int> rangeAt, backAt, opponentAt;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string x; std::getline(s, x, ',');) fields.push_back(x);
        if (fields.size() < 7) continue;
        rows.push_back(fields);
        rangeAt.emplace(fields[0], 0);
        backAt.emplace(fields[1], 0);
        opponentAt.emplace(fields[2], 0);
    }
    auto ordered = [](std::map<std::string, int>& at) {
        std::vector<std::string> keys;
        for (auto& [k, v] : at) keys.push_back(k);
        std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return std::stod(a) < std::stod(b); });
        for (std::size_t i = 0; i < keys.size(); ++i) at[keys[i]] = static_cast<int>(i);
        return keys;
    };
    f.grid.names = {"range", "backoff"};
    f.grid.values = {ordered(rangeAt), ordered(backAt)};
    int k = 0;
    for (auto& [name, at] : opponentAt) at = k++;
    const std::size_t cells = static_cast<std::size_t>(f.grid.cellCount());
    f.win.assign(cells, std::vector<double>(opponentAt.size()));
    f.tie = f.win;
    for (const auto& r : rows) {
        const std::size_t cell = static_cast<std::size_t>(rangeAt[r[0]] * static_cast<int>(backAt.size()) + backAt[r[1]]);
        const double games = std::stod(r[3]);
        f.win[cell][static_cast<std::size_t>(opponentAt[r[2]])] = std::stod(r[4]) / games;
        f.tie[cell][static_cast<std::size_t>(opponentAt[r[2]])] = std::stod(r[5]) / games;
    }
    f.shipped = {rangeAt["700"], backAt["15"]};
    finish(f);
    return f;
}

// A synthetic field: `rate` of the coordinates, four opponents from -15 to
// +15 points around it, ties 5 %.
template <class Rate>
Field synthetic(const std::string& name, std::vector<int> sizes, Rate rate) {
    Field f;
    f.name = name;
    const char* names[] = {"a", "b", "c", "d"};
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        f.grid.names.push_back(names[p]);
        std::vector<std::string> values;
        for (int v = 0; v < sizes[p]; ++v) values.push_back(std::to_string(v));
        f.grid.values.push_back(values);
        f.shipped.push_back(sizes[p] / 2);
    }
    const double offsets[] = {-0.15, -0.05, 0.05, 0.15};
    for (int64_t c = 0; c < f.grid.cellCount(); ++c) {
        const double r = rate(f.grid.coordinatesOf(c));
        std::vector<double> w, t;
        for (double o : offsets) {
            w.push_back(std::clamp(r + o, 0.01, 0.94));
            t.push_back(0.05);
        }
        f.win.push_back(w);
        f.tie.push_back(t);
    }
    finish(f);
    return f;
}

std::vector<Field> fields(const std::string& landscapes) {
    std::vector<Field> all;
    all.push_back(measured(landscapes + "/counter-2d.csv"));
    all.push_back(synthetic("conca liscia 20 x 20", {20, 20}, [](const std::vector<int>& x) {
        const double dx = (x[0] - 13) / 19.0, dy = (x[1] - 6) / 19.0;
        return 0.70 - 0.45 * (dx * dx + dy * dy);
    }));
    all.push_back(synthetic("cresta 15 x 15", {15, 15}, [](const std::vector<int>& x) {
        const double off = x[0] - x[1];
        return 0.45 + 0.25 * std::exp(-off * off / 4.0) + 0.006 * (x[0] + x[1]);
    }));
    all.push_back(synthetic("tre parametri 6 x 6 x 6", {6, 6, 6}, [](const std::vector<int>& x) {
        const double a = x[0] - 4, b = x[1] - 1, c = x[2] - 3;
        return 0.68 - 0.012 * (a * a + b * b + c * c) - 0.01 * std::abs(a * b);
    }));
    all.push_back(synthetic("un parametro inerte 12 x 6", {12, 6}, [](const std::vector<int>& x) {
        const double a = x[0] - 8;
        return 0.66 - 0.01 * a * a;
    }));
    return all;
}

// ---- One tournament ----

struct Game {
    const Field& f;
    BayesRandom luck;
    ValueTallies tallies;
    std::vector<std::string> cellTexts;
    explicit Game(const Field& field, uint64_t seed) : f(field), luck(seed) {
        for (int64_t c = 0; c < f.grid.cellCount(); ++c) cellTexts.push_back(f.grid.cellText(c));
    }
    void play(int64_t cell, int opponent) {
        const double u = luck.unit();
        const double w = f.win[static_cast<std::size_t>(cell)][static_cast<std::size_t>(opponent)];
        const double t = f.tie[static_cast<std::size_t>(cell)][static_cast<std::size_t>(opponent)];
        const SeatOutcome outcome = u < w ? SeatOutcome::win : u < w + t ? SeatOutcome::tie : SeatOutcome::loss;
        tallySeat(tallies, cellTexts[static_cast<std::size_t>(cell)], "0-" + std::to_string(opponent + 1), outcome);
    }
    // The verdict's leader among `cells`.
    int64_t named(const std::vector<int64_t>& cells, LeaderChoice choice = LeaderChoice::cautiousShare) const {
        std::vector<std::string> texts;
        for (int64_t c : cells) texts.push_back(cellTexts[static_cast<std::size_t>(c)]);
        const int leader = evidenceLeader(evidenceOf(tallies, texts), verdictMinSeats, choice);
        return cells[static_cast<std::size_t>(std::max(leader, 0))];
    }
};

std::vector<int64_t> allCells(const Field& f) {
    std::vector<int64_t> cells;
    for (int64_t c = 0; c < f.grid.cellCount(); ++c) cells.push_back(c);
    return cells;
}

// The program's order of the opponents under -s=bayes: each run against the
// opponent whose share of the runs by the evidence (opponentShares, from the
// leader and its closest rival) is most behind, as the program's run order
// by the evidence (nextEvidenceEntry), Face2Face an entry per opponent.
class EvidenceOrder {
public:
    EvidenceOrder(int opponents, int budget, LeaderChoice choice = LeaderChoice::cautiousShare) : choice_(choice) {
        plan_.order = RunOrder::byEvidence;
        plan_.runsPerEntry = budget / std::max(opponents, 1);
        plan_.budget = budget;
        plan_.launched.assign(static_cast<std::size_t>(opponents), 0);
        for (int j = 0; j < opponents; ++j) plan_.opponents.push_back({j});
    }
    int next(const std::vector<ValueEvidence>& evidence, BayesRandom& random, double tolerance = 0) {
        const std::vector<double> shares =
            opponentShares(evidence, evidenceLeader(evidence, 0, choice_), verdictConfidence(), leastOpponentShare, tolerance);
        const int opponent = nextEvidenceEntry(plan_, shares, random);
        note(opponent);
        return opponent;
    }
    // The next opponent in rounds, each once a round in an order of its own,
    // as the program plays a grid's model without -x.
    int inRounds(BayesRandom& random) {
        const int opponent = nextRoundEntry(plan_, random);
        note(opponent);
        return opponent;
    }
    // A run another placement chose (the oracle's), counted in the order.
    void note(int opponent) { noteLaunched(plan_, opponent); }

private:
    RunPlan plan_;
    LeaderChoice choice_;
};

enum class Draw { model, evidence, uniform, oneAtATime, spsa, clop, count };
const char* const drawNames[] = {"Tornix (modello sulla griglia)", "celle indipendenti (-s=bayes di oggi)", "ogni cella uguale",
                                 "un parametro alla volta (-s=bayes)", "SPSA (come fishtest)", "quadratica locale (come CLOP)"};
constexpr int drawCount = static_cast<int>(Draw::count);

// A tournament of `budget` runs of the program's draw (the grid model or
// independent cells, in the program's order of the opponents) or of every
// cell alike (in turn, the opponents in turn): the named cell's shortfall.
double anytime(const Field& f, uint64_t seed, Draw draw, int budget) {
    Game g(f, seed);
    BayesRandom random(seed ^ 0x9e3779b97f4a7c15ull);
    GridModel model(priorSeats, guardVerdict);
    const std::vector<int64_t> cells = allCells(f);
    std::vector<int64_t> round;
    const int k = opponentsOf(f);
    EvidenceOrder order(k, budget);
    EvidenceBoard board;
    for (int run = 0; run < budget; ++run) {
        const std::vector<ValueEvidence>& evidence = board.update(g.tallies, g.cellTexts);
        const int opponent = draw == Draw::uniform ? run % k : draw == Draw::model ? order.inRounds(random) : order.next(evidence, random);
        const int against[] = {opponent};
        int64_t cell = 0;
        if (draw == Draw::model) {
            model.update(f.grid, k, g.tallies);
            cell = model.draw(random, against);
        } else if (draw == Draw::evidence) {
            cell = leaderRivalDraw(evidence, random, 95.0, against);
        } else {
            if (round.empty()) {
                round = cells;
                for (std::size_t i = round.size(); i > 1; --i) std::swap(round[i - 1], round[random.next() % i]);
            }
            cell = round.back();
            round.pop_back();
        }
        g.play(cell, opponent);
    }
    return 100 * (f.best - f.truth[static_cast<std::size_t>(g.named(cells))]);
}

// One parameter at a time: the budget split alike over the parameters, each
// tuned with today's draw over its values, the others where the last stage
// left them (first at the shipped values).
double oneAtATime(const Field& f, uint64_t seed, int budget) {
    Game g(f, seed);
    BayesRandom random(seed ^ 0x9e3779b97f4a7c15ull);
    std::vector<int> at = f.shipped;
    const int k = opponentsOf(f);
    const std::size_t params = f.grid.values.size();
    int run = 0;
    for (std::size_t p = 0; p < params; ++p) {
        std::vector<int64_t> line;
        for (std::size_t v = 0; v < f.grid.values[p].size(); ++v) {
            std::vector<int> x = at;
            x[p] = static_cast<int>(v);
            int64_t cell = 0;
            for (std::size_t q = 0; q < params; ++q) cell = cell * static_cast<int64_t>(f.grid.values[q].size()) + x[q];
            line.push_back(cell);
        }
        std::vector<std::string> texts;
        for (int64_t c : line) texts.push_back(g.cellTexts[static_cast<std::size_t>(c)]);
        ValueTallies stage;
        std::swap(stage, g.tallies);
        const int end = budget * static_cast<int>(p + 1) / static_cast<int>(params);
        EvidenceOrder order(k, end - run, LeaderChoice::highestShare);
        EvidenceBoard board;
        for (; run < end; ++run) {
            const std::vector<ValueEvidence>& evidence = board.update(g.tallies, texts);
            const int opponent = order.next(evidence, random);
            const int against[] = {opponent};
            const int chosen = leaderRivalDraw(evidence, random, 95.0, against);
            g.play(line[static_cast<std::size_t>(chosen)], opponent);
        }
        const int64_t named = g.named(line, LeaderChoice::highestShare);
        at = f.grid.coordinatesOf(named);
        if (p + 1 == params) return 100 * (f.best - f.truth[static_cast<std::size_t>(named)]);
    }
    return 0;
}

// SPSA as fishtest runs it: every parameter perturbed by ±c at once, a pair
// of games (one each side) per step against the same opponent, θ moved by
// a_k / c_k times their difference along each perturbation, with
// a_k = a / (A + k + 1)^0.602 and c_k = c / (k + 1)^0.101 in grid steps,
// the games played at θ ± c_k Δ rounded to the grid; the named cell is
// where θ ends.
double spsa(const Field& f, uint64_t seed, int budget) {
    BayesRandom luck(seed);
    const std::size_t params = f.grid.values.size();
    std::vector<double> theta(f.shipped.begin(), f.shipped.end());
    const int k = opponentsOf(f);
    const double c = 1.5, A = budget / 20.0;
    const double a = 0.5 * c * std::pow(A + 1, 0.602);  // a first step of about half a grid step per game
    auto cellAt = [&](const std::vector<double>& x) {
        int64_t cell = 0;
        for (std::size_t q = 0; q < params; ++q) {
            const int n = static_cast<int>(f.grid.values[q].size());
            cell = cell * n + std::clamp(static_cast<int>(std::lround(x[q])), 0, n - 1);
        }
        return cell;
    };
    auto result = [&](int64_t cell, int opponent) {
        const double u = luck.unit();
        const double w = f.win[static_cast<std::size_t>(cell)][static_cast<std::size_t>(opponent)];
        const double t = f.tie[static_cast<std::size_t>(cell)][static_cast<std::size_t>(opponent)];
        return u < w ? 1.0 : u < w + t ? 0.5 : 0.0;
    };
    for (int step = 0; 2 * step + 1 < budget; ++step) {
        const double ck = c / std::pow(step + 1, 0.101), ak = a / std::pow(A + step + 1, 0.602);
        std::vector<double> delta(params), plus(params), minus(params);
        for (std::size_t q = 0; q < params; ++q) {
            delta[q] = (luck.next() & 1) ? 1 : -1;
            plus[q] = theta[q] + ck * delta[q];
            minus[q] = theta[q] - ck * delta[q];
        }
        const int opponent = step % k;
        const double diff = result(cellAt(plus), opponent) - result(cellAt(minus), opponent);
        for (std::size_t q = 0; q < params; ++q) {
            const double n = static_cast<double>(f.grid.values[q].size() - 1);
            theta[q] = std::clamp(theta[q] + ak / ck * diff * delta[q], 0.0, n);
        }
    }
    return 100 * (f.best - f.truth[static_cast<std::size_t>(cellAt(theta))]);
}

// A CLOP-like local quadratic (after Coulom, 2011, simplified): a quadratic
// in the coordinates (scaled to -1..1) fitted by weighted least squares to
// every cell's share of points (a tie half a win), refitted every 100 runs;
// each run plays a cell drawn with a weight that falls off as exp((f - max
// f) / tau), tau shrinking as 1 / sqrt(runs), so the runs close in on the
// region where the quadratic is highest (uniform while fewer than twenty runs
// a parameter's term have been played). The named cell is the fitted
// quadratic's highest.
struct Quadratic {
    std::vector<double> beta;
    static std::vector<double> terms(const std::vector<double>& x) {
        std::vector<double> t = {1};
        for (double v : x) t.push_back(v);
        for (std::size_t i = 0; i < x.size(); ++i)
            for (std::size_t j = i; j < x.size(); ++j) t.push_back(x[i] * x[j]);
        return t;
    }
    double at(const std::vector<double>& x) const {
        const std::vector<double> t = terms(x);
        double f = 0;
        for (std::size_t i = 0; i < t.size() && i < beta.size(); ++i) f += beta[i] * t[i];
        return f;
    }
};

// Solves a small dense system by Gaussian elimination with partial pivoting,
// a ridge of 1e-6 on the diagonal keeping it solvable.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t i = 0; i < n; ++i) a[i][i] += 1e-6;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (std::size_t r = col + 1; r < n; ++r) {
            const double factor = a[r][col] / a[col][col];
            for (std::size_t k = col; k < n; ++k) a[r][k] -= factor * a[col][k];
            b[r] -= factor * b[col];
        }
    }
    std::vector<double> x(n);
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t k = i + 1; k < n; ++k) sum -= a[i][k] * x[k];
        x[i] = sum / a[i][i];
    }
    return x;
}

double clopLike(const Field& f, uint64_t seed, int budget) {
    BayesRandom luck(seed);
    const int64_t cells = f.grid.cellCount();
    const int k = opponentsOf(f);
    std::vector<std::vector<double>> at;
    for (int64_t c = 0; c < cells; ++c) {
        std::vector<double> x;
        const std::vector<int> coordinates = f.grid.coordinatesOf(c);
        for (std::size_t p = 0; p < coordinates.size(); ++p) {
            const double n = static_cast<double>(f.grid.values[p].size() - 1);
            x.push_back(n > 0 ? 2 * coordinates[p] / n - 1 : 0);
        }
        at.push_back(x);
    }
    std::vector<double> points(static_cast<std::size_t>(cells), 0), seats(static_cast<std::size_t>(cells), 0);
    Quadratic q;
    const std::size_t termCount = Quadratic::terms(at[0]).size();
    std::vector<double> weight(static_cast<std::size_t>(cells), 1);
    auto refit = [&] {
        std::vector<std::vector<double>> a(termCount, std::vector<double>(termCount, 0));
        std::vector<double> b(termCount, 0);
        for (int64_t c = 0; c < cells; ++c) {
            const double n = seats[static_cast<std::size_t>(c)];
            if (n == 0) continue;
            const std::vector<double> t = Quadratic::terms(at[static_cast<std::size_t>(c)]);
            const double y = points[static_cast<std::size_t>(c)] / n;
            for (std::size_t i = 0; i < termCount; ++i) {
                b[i] += n * t[i] * y;
                for (std::size_t j = 0; j < termCount; ++j) a[i][j] += n * t[i] * t[j];
            }
        }
        q.beta = solve(a, b);
    };
    for (int run = 0; run < budget; ++run) {
        const bool fitted = run >= 20 * static_cast<int>(termCount);
        if (fitted && run % 100 == 0) {
            refit();
            double top = -1e300;
            std::vector<double> value(static_cast<std::size_t>(cells));
            for (int64_t c = 0; c < cells; ++c) top = std::max(top, value[static_cast<std::size_t>(c)] = q.at(at[static_cast<std::size_t>(c)]));
            const double tau = 0.5 / std::sqrt(static_cast<double>(run));
            for (int64_t c = 0; c < cells; ++c) weight[static_cast<std::size_t>(c)] = std::exp((value[static_cast<std::size_t>(c)] - top) / tau);
        }
        double total = 0;
        for (double w : weight) total += w;
        double pick = luck.unit() * total;
        int64_t cell = 0;
        while (cell + 1 < cells && (pick -= weight[static_cast<std::size_t>(cell)]) > 0) ++cell;
        const int opponent = run % k;
        const double u = luck.unit();
        const double w = f.win[static_cast<std::size_t>(cell)][static_cast<std::size_t>(opponent)];
        const double t = f.tie[static_cast<std::size_t>(cell)][static_cast<std::size_t>(opponent)];
        points[static_cast<std::size_t>(cell)] += u < w ? 1.0 : u < w + t ? 0.5 : 0.0;
        seats[static_cast<std::size_t>(cell)] += 1;
    }
    refit();
    int64_t named = 0;
    double top = -1e300;
    for (int64_t c = 0; c < cells; ++c) {
        const double v = q.at(at[static_cast<std::size_t>(c)]);
        if (v > top) {
            top = v;
            named = c;
        }
    }
    return 100 * (f.best - f.truth[static_cast<std::size_t>(named)]);
}

struct Summary {
    double mean = 0, p90 = 0, within = 0;
};

Summary summarise(std::vector<double> shortfalls) {
    Summary s;
    if (shortfalls.empty()) return s;
    std::sort(shortfalls.begin(), shortfalls.end());
    for (double x : shortfalls) {
        s.mean += x;
        s.within += x <= 1.0 + 1e-9;
    }
    s.mean /= static_cast<double>(shortfalls.size());
    s.within = 100 * s.within / static_cast<double>(shortfalls.size());
    s.p90 = shortfalls[static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(shortfalls.size()))) - 1];
    return s;
}

// Per draw and budget, the shortfalls of `tournaments` tournaments.
// Every method's tournaments of one field, a pass per budget: the program
// chooses its rule's spread (which the order of the opponents reads) for
// the budget of the tournament, so each budget is a tournament of its own
// (one parameter at a time: its stages' spread that of the whole budget).
std::vector<std::vector<std::vector<double>>> playField(const Field& f, int tournaments, int workers) {
    std::vector<std::vector<std::vector<double>>> out(drawCount, std::vector<std::vector<double>>(budgetCount, std::vector<double>(static_cast<std::size_t>(tournaments))));
    for (int b = 0; b < budgetCount; ++b) {
        state.ruleBudget = budgets[b];
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w, b] {
                for (int t = w; t < tournaments; t += workers) {
                    const uint64_t seed = 1000003ull * static_cast<uint64_t>(t + 1);
                    for (int d = 0; d < std::min(drawCount, methodCount); ++d) {
                        const Draw draw = static_cast<Draw>(d);
                        out[static_cast<std::size_t>(d)][static_cast<std::size_t>(b)][static_cast<std::size_t>(t)] =
                            draw == Draw::oneAtATime ? oneAtATime(f, seed, budgets[b])
                            : draw == Draw::spsa     ? spsa(f, seed, budgets[b])
                            : draw == Draw::clop     ? clopLike(f, seed, budgets[b])
                                                     : anytime(f, seed, draw, budgets[b]);
                    }
                }
            });
        for (std::thread& t : threads) t.join();
    }
    state.ruleBudget = 0;
    return out;
}

// ---- A bound no draw reaches ----
//
// The true `known` best cells known in advance, every run spent on them in
// turn, each cell's opponents met in Neyman's proportions to their true
// spreads of outcome, the named cell the verdict's among them: what the
// cells' own runs can tell at a budget, whatever the draw.
double topKnown(const Field& f, uint64_t seed, int budget, int known) {
    Game g(f, seed);
    std::vector<int64_t> cells = allCells(f);
    const auto better = [&](int64_t a, int64_t b) { return f.truth[static_cast<std::size_t>(a)] > f.truth[static_cast<std::size_t>(b)]; };
    std::partial_sort(cells.begin(), cells.begin() + known, cells.end(), better);
    cells.resize(static_cast<std::size_t>(known));
    const int k = opponentsOf(f);
    std::vector<std::vector<double>> share(cells.size(), std::vector<double>(static_cast<std::size_t>(k)));
    std::vector<std::vector<int>> met(cells.size(), std::vector<int>(static_cast<std::size_t>(k)));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        double total = 0;
        for (int j = 0; j < k; ++j) {
            const double w = f.win[static_cast<std::size_t>(cells[i])][static_cast<std::size_t>(j)];
            const double t = f.tie[static_cast<std::size_t>(cells[i])][static_cast<std::size_t>(j)];
            const double mean = w + t / 2;
            total += share[i][static_cast<std::size_t>(j)] = std::sqrt(std::max(w + t / 4 - mean * mean, 0.0));
        }
        for (double& s : share[i]) s = total > 0 ? s / total : 1.0 / k;
    }
    for (int run = 0; run < budget; ++run) {
        const std::size_t i = static_cast<std::size_t>(run) % cells.size();
        const int seats = run / static_cast<int>(cells.size()) + 1;
        int opponent = 0;
        double behind = -1e300;
        for (int j = 0; j < k; ++j) {
            const double owed = share[i][static_cast<std::size_t>(j)] * seats - met[i][static_cast<std::size_t>(j)];
            if (owed > behind) behind = owed, opponent = j;
        }
        ++met[i][static_cast<std::size_t>(opponent)];
        g.play(cells[i], opponent);
    }
    return 100 * (f.best - f.truth[static_cast<std::size_t>(g.named(cells))]);
}

void printTopKnown(const Field& f, int tournaments, int workers) {
    for (int known = 2; known <= 5; ++known) {
        std::printf("| %s | %d |", known == 2 ? f.name.c_str() : "", known);
        for (int b = 0; b < budgetCount; ++b) {
            state.ruleBudget = budgets[b];
            std::vector<double> out(static_cast<std::size_t>(tournaments));
            std::vector<std::thread> threads;
            for (int w = 0; w < workers; ++w)
                threads.emplace_back([&, w] {
                    for (int t = w; t < tournaments; t += workers)
                        out[static_cast<std::size_t>(t)] = topKnown(f, 1000003ull * static_cast<uint64_t>(t + 1), budgets[b], known);
                });
            for (std::thread& t : threads) t.join();
            const Summary s = summarise(out);
            std::printf(" %.3f / %.2f, %.1f %% |", s.mean, s.p90, s.within);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    state.ruleBudget = 0;
}

// ---- -x -e=1: the program's stop within a point ----
//
// The grid draw of -s=bayes with the stop of -x at 95 % and a tolerance of
// one point, the rule the program checks after every run (leaderIsBest on
// the cells' own runs), against the same rule with its runs placed by the
// oracle of stop_oracle.h on the same tournaments (same seeds). A wrong
// answer: a cell more than a point below the best named by the rule at any
// look, at the end or at the stop; under -x the first cell it names stops
// the tournament, so that is the stop's cell.

// The budget of the tournaments to the stop, the rule's mixture chosen for
// it (state.ruleBudget): set per field before its tournaments start.
int stopBudget = 20000;
int firstBudget = 200000;  // -b: the oracle's first round, with room to stop
int64_t stopCells = 50;    // -c: the part plays the fields of at most so many cells
int fixedBudget = 0;       // -B: the budget of the program's and the oracle's round, in place of twice the oracle's median

struct StopOutcome {
    bool stopped = false, wrong = false;
    int runs = 0;
};

// Whether the rule names a cell on `evidence`, and which.
bool ruleNames(const std::vector<ValueEvidence>& evidence, int& cell) {
    cell = evidenceLeader(evidence, verdictMinSeats, LeaderChoice::cautiousShare);
    return cell >= 0 && evidence[static_cast<std::size_t>(cell)].seats >= verdictMinSeats &&
           leaderIsBest(evidence, cell, verdictConfidence(), verdictTolerance());
}

// A tournament to the stop, Face2Face against each opponent in an entry of
// its own: the program's order by the evidence picks the entry
// (opponentShares, nextEvidenceEntry) and the grid model the cell (or, for
// comparison, the draw of a .mem over independent cells); or the oracle both.
enum class StopDraw { grid, cells, oracle };

StopOutcome playToTheStop(const Field& f, uint64_t seed, StopDraw draw) {
    Game g(f, seed);
    BayesRandom random(seed ^ 0x9e3779b97f4a7c15ull);
    GridModel model(priorSeats, guardVerdict);
    const int k = opponentsOf(f);
    const double tolerance = verdictTolerance();
    const int answer = static_cast<int>(std::max_element(f.truth.begin(), f.truth.end()) - f.truth.begin());
    EvidenceOrder order(k, stopBudget);
    StopOutcome out;
    EvidenceBoard board;
    std::vector<ValueEvidence> evidence = board.update(g.tallies, g.cellTexts);
    while (out.runs < stopBudget) {
        int64_t cell = 0;
        int opponent = 0;
        if (draw == StopDraw::oracle) {
            const OraclePick pick = oraclePick(f.win, evidence, answer, tolerance, LeaderChoice::cautiousShare);
            cell = pick.value;
            opponent = pick.opponent;
            order.note(opponent);
        } else {
            opponent = order.next(evidence, random, tolerance);
            const int against[] = {opponent};
            if (draw == StopDraw::cells) {
                cell = leaderRivalDraw(evidence, random, verdictConfidence(), against, tolerance, LeaderChoice::cautiousShare);
            } else {
                model.update(f.grid, k, g.tallies);
                cell = model.draw(random, against);
            }
        }
        g.play(cell, opponent);
        ++out.runs;
        evidence = board.update(g.tallies, g.cellTexts);
        int named = 0;
        const bool stop = ruleNames(evidence, named);
        // The rule is checked after every run, so the first cell it names,
        // at a look or not, is the stop's: the one answer to judge.
        if (stop) {
            out.stopped = true;
            out.wrong = beyondTolerance(f.win, named, tolerance);
            return out;
        }
    }
    return out;
}

struct StopSummary {
    int stopped = 0, wrong = 0;
    std::vector<int> runs;
    int at(double q) const {
        std::vector<int> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5))];
    }
};

// Per draw, the tournaments of one field played to the stop at `budget` runs.
std::vector<std::vector<StopOutcome>> playAll(const Field& f, int tournaments, int workers, int budget, std::vector<StopDraw> draws) {
    stopBudget = budget;
    state.ruleBudget = budget;
    std::vector<std::vector<StopOutcome>> out(draws.size(), std::vector<StopOutcome>(static_cast<std::size_t>(tournaments)));
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (int t = w; t < tournaments; t += workers) {
                const uint64_t seed = 1000003ull * static_cast<uint64_t>(t + 1);
                for (std::size_t d = 0; d < draws.size(); ++d) out[d][static_cast<std::size_t>(t)] = playToTheStop(f, seed, draws[d]);
            }
        });
    for (std::thread& t : threads) t.join();
    return out;
}

StopSummary summaryOf(const std::vector<StopOutcome>& outcomes) {
    StopSummary s;
    for (const StopOutcome& o : outcomes) {
        s.stopped += o.stopped;
        s.wrong += o.wrong;
        s.runs.push_back(o.runs);
    }
    return s;
}

// As tuning_bench's tolerance part: a first round of the oracle with room
// to stop, then the program and the oracle on twice the oracle's median (at
// least 20,000 runs), so that the rule's mixture suits a stop.
void playStops(const Field& f, int tournaments, int workers) {
    const StopSummary first = summaryOf(playAll(f, tournaments, workers, firstBudget, {StopDraw::oracle})[0]);
    const int budget = fixedBudget > 0 ? fixedBudget : std::max(20000, (2 * first.at(0.5) + 999) / 1000 * 1000);
    const auto all = playAll(f, tournaments, workers, budget, {StopDraw::grid, StopDraw::cells, StopDraw::oracle});
    const StopSummary oracle = summaryOf(all[2]);
    const double n = tournaments;
    const char* names[] = {"Tornix (modello sulla griglia)", "celle indipendenti (-s=bayes di un .mem)"};
    for (int d = 0; d < 2; ++d) {
        const StopSummary a = summaryOf(all[static_cast<std::size_t>(d)]);
        std::printf("| %s | %s | %d | %.0f %% | %d / %d | %.1f %% | %.0f %% | %d | %.1f %% | %.2f |\n", d == 0 ? f.name.c_str() : "", names[d], budget,
                    100 * a.stopped / n, a.at(0.5), a.at(0.9), 100 * a.wrong / n, 100 * oracle.stopped / n, oracle.at(0.5), 100 * oracle.wrong / n,
                    static_cast<double>(a.at(0.5)) / oracle.at(0.5));
    }
    std::fflush(stdout);
}

// The field the timings play: a gentle slope over `side` x `side` cells.
Field timedField(int side) {
    return synthetic("", {side, side}, [&](const std::vector<int>& x) { return 0.6 - 0.001 * (x[0] + x[1]) / std::max(1, side / 10); });
}

// A timed field after the 20,000 runs of the model's draw that come
// before a timing.
struct TimedGrid {
    explicit TimedGrid(int side) : f(timedField(side)), g(f, 7), random(11), k(opponentsOf(f)) {
        for (int run = 0; run < 20000; ++run) {
            const int against[] = {run % k};
            model.update(f.grid, k, g.tallies);
            g.play(model.draw(random, against), run % k);
        }
    }
    const Field f;
    Game g;
    BayesRandom random;
    GridModel model;
    const int k;
};

// The model's own time per run after 20,000 runs, and its memory, on a
// square grid of `side` x `side` cells (or 36 as 6 x 6).
void timeTheDraw(int side) {
    TimedGrid t(side);
    const Field& f = t.f;
    Game& g = t.g;
    BayesRandom& random = t.random;
    const int k = t.k;
    GridModel& model = t.model;
    const int timed = 2000;
    double spent = 0;
    for (int run = 0; run < timed; ++run) {
        const int against[] = {run % k};
        const auto start = std::chrono::steady_clock::now();
        model.update(f.grid, k, g.tallies);
        const int64_t cell = model.draw(random, against);
        spent += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        g.play(cell, run % k);
    }
    std::printf("| %lld | %.1f | %.2f |\n", static_cast<long long>(f.grid.cellCount()), spent / timed, model.bytesHeld() / 1048576.0);
}

// Around the draw, what else a run of a grid costs the program under -x
// -e=1, after the same 20,000 runs: every cell's evidence brought up to the
// tallies (the program's board), the order's shares of the opponents, the
// draw of the cells as independent values and the stop's rule. (Without -x
// a grid plays its opponents in rounds and its model alone reads the
// tallies.)
void timeTheRunAround(int side) {
    TimedGrid t(side);
    const Field& f = t.f;
    Game& g = t.g;
    BayesRandom& random = t.random;
    const int k = t.k;
    state.stopTenths = 950;
    state.toleranceTenths = 10;
    state.ruleBudget = 100000;
    EvidenceBoard board;
    board.update(g.tallies, g.cellTexts);
    const int timed = 100;
    double spent = 0;
    for (int run = 0; run < timed; ++run) {
        const int against[] = {run % k};
        const auto start = std::chrono::steady_clock::now();
        const std::vector<ValueEvidence>& evidence = board.update(g.tallies, g.cellTexts);
        opponentShares(evidence, evidenceLeader(evidence, 0, LeaderChoice::cautiousShare), verdictConfidence(), leastOpponentShare,
                       verdictTolerance());
        const int64_t cell =
            leaderRivalDraw(evidence, random, verdictConfidence(), against, verdictTolerance(), LeaderChoice::cautiousShare);
        int named = 0;
        ruleNames(evidence, named);
        spent += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        g.play(cell, run % k);
    }
    state.stopTenths = 0;
    state.toleranceTenths = 0;
    state.ruleBudget = 0;
    std::printf("| %lld | %.0f |\n", static_cast<long long>(f.grid.cellCount()), spent / timed);
}

}  // namespace

int main(int argc, char** argv) {
    int tournaments = 100, workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "-t") tournaments = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "-w") workers = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "-p") priorSeats = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "-f") onlyField = argv[i + 1];
        if (std::string(argv[i]) == "-g") guardVerdict = std::atoi(argv[i + 1]) != 0;
        if (std::string(argv[i]) == "-s") stopTournaments = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "-b") firstBudget = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "-c") stopCells = std::atoll(argv[i + 1]);
        if (std::string(argv[i]) == "-B") fixedBudget = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "-m") methodCount = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "-k") boundTournaments = std::atoi(argv[i + 1]);
    }
    state.robotCount = 5;  // the robot under test and four opponents
    state.faceToFace = 1;
    std::printf("Griglie: %d tornei per casella; scarto della cella nominata dalla migliore, in punti (media / 90 %%), e tornei entro 1 punto\n\n",
                tournaments);
    std::printf("| campo | metodo | 2000 partite | 6000 partite | 20000 partite |\n|---|---|---|---|---|\n");
    for (const Field& f : fields(TORNIX_LANDSCAPES)) {
        if (tournaments <= 0 || f.name.rfind(onlyField, 0) != 0) continue;
        const auto results = playField(f, tournaments, workers);
        for (int d = 0; d < std::min(drawCount, methodCount); ++d) {
            std::printf("| %s | %s |", d == 0 ? f.name.c_str() : "", drawNames[d]);
            for (int b = 0; b < budgetCount; ++b) {
                Summary s = summarise(results[static_cast<std::size_t>(d)][static_cast<std::size_t>(b)]);
                std::printf(" %.2f / %.2f, %.0f %% |", s.mean, s.p90, s.within);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (boundTournaments > 0) {
        std::printf("\nLimite: le K celle migliori note in anticipo, le partite a turno su di loro (avversari in proporzione "
                    "allo scarto vero), la cella nominata dal verdetto; %d tornei per casella\n\n| campo | K | 2000 partite | 6000 partite | 20000 partite |\n|---|---|---|---|---|\n",
                    boundTournaments);
        for (const Field& f : fields(TORNIX_LANDSCAPES))
            if (f.name.rfind(onlyField, 0) == 0) printTopKnown(f, boundTournaments, workers);
    }
    if (stopTournaments > 0) {
        state.stopTenths = 950;
        state.toleranceTenths = 10;
        std::printf("\n-x -e=1 (95 %%, entro 1 punto), %d tornei per campo: budget, arresti, partite all'arresto "
                    "(mediana / 90 %%), risposte sbagliate; l'oracolo sugli stessi tornei, e il rapporto delle mediane\n\n",
                    stopTournaments);
        std::printf("| campo | sorteggio | budget | arresti | partite | sbagliate | arresti oracolo | partite oracolo | sbagliate oracolo | rapporto |\n|---|---|---|---|---|---|---|---|---|---|\n");
        for (const Field& f : fields(TORNIX_LANDSCAPES))
            if (f.name.rfind(onlyField, 0) == 0 && f.grid.cellCount() <= stopCells) playStops(f, stopTournaments, workers);
        state.stopTenths = 0;
        state.toleranceTenths = 0;
        state.ruleBudget = 0;
    }
    std::printf("\nTempo del sorteggio per partita dopo 20000 partite (microsecondi) e memoria (MiB)\n\n| celle | us | MiB |\n|---|---|---|\n");
    for (int side : {6, 20, 100}) timeTheDraw(side);
    std::printf("\nIl resto di una partita con -x -e=1, in microsecondi: le prove di ogni cella, le quote degli avversari, "
                "il sorteggio delle celle e la regola\n\n| celle | us |\n|---|---|\n");
    for (int side : {6, 20, 100}) timeTheRunAround(side);
    return 0;
}
