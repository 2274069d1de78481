// How often a tournament names the truly best value: the program's own pool,
// schedule, draws and estimates, in process, with a simulated game whose
// chance of a win depends on the value and on the entry's opponents. Every
// draw plays the same tournaments (same schedules, same game luck), and every
// setting is spread over worker processes.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "bench_draws.h"
#include "lower_bound.h"
#include "stop_oracle.h"

#include "match/match_list.h"
#include "match/run_order.h"
#include "match/run_stop.h"
#include "platform/clock_random.h"
#include "shell/startup.h"
#include "state/tournament_state.h"
#include "tuning/bayes_random.h"
#include "tuning/best_value_rule.h"
#include "tuning/draw_policy.h"
#include "tuning/value_pool.h"
#include "tuning/value_results.h"
#include "tuning/value_evidence.h"
#include "tuning/value_tallies.h"

namespace {

constexpr int horizons[] = {500, 2000, 10000};
constexpr int horizonCount = 3;
constexpr double tieShare = 0.10;  // chance of a tie, taken from the losses

struct Landscape {
    const char* name;
    std::vector<double> rates;  // chance of a win of each value against an even opponent
};

struct Opponents {
    const char* name;
    std::vector<double> offsets;  // added to the chance of a win against each opponent
    bool faceToFace;
};

struct Setting {
    const Landscape* landscape;
    const Opponents* opponents;
};

enum class Draw { pool, uniform, thompsonBalanced, topTwo, topTwoBalanced, t3cBalanced, count };
const char* const drawNames[] = {"pool (Tornix -s=pool)", "uniforme (riferimento)", "Thompson bil.",
                                 "top-two grezzo", "capo e rivale (-s=bayes)", "T3C bil."};
constexpr int drawCount = static_cast<int>(Draw::count);

enum Naming { byCopies, byRawRate, byBalancedRate, namingCount };
const char* const namingNames[] = {"copie nel pool", "vittorie grezze", "vittorie bilanciate"};

std::vector<double> evenOffsets(int opponents, double spread) {
    std::vector<double> offsets;
    for (int i = 0; i < opponents; ++i)
        offsets.push_back(opponents == 1 ? 0 : -spread + 2 * spread * i / (opponents - 1));
    return offsets;
}

// 12 values around a peak at the seventh: each step away costs more.
std::vector<double> narrowPeak() {
    std::vector<double> rates;
    for (int i = 0; i < 12; ++i) {
        double d = i - 6;
        rates.push_back(0.30 + 0.25 * std::exp(-(d / 1.8) * (d / 1.8)));
    }
    return rates;
}

const Landscape clearBest{"migliore netto: 5 valori, il migliore 10 punti sopra", {0.35, 0.45, 0.55, 0.40, 0.30}};
const Landscape peak{"picco stretto: 12 valori, i vicini 6.6 punti sotto", narrowPeak()};
const Landscape flatTop{"cima piatta: 5 valori, tre entro 2 punti", {0.40, 0.49, 0.50, 0.48, 0.35}};

const Opponents evenF2F{"10 avversari pari, Face2Face", evenOffsets(10, 0), true};
const Opponents spreadF2F{"10 avversari da -25 a +25 punti, Face2Face", evenOffsets(10, 0.25), true};
const Opponents spread4vs4{"7 avversari da -25 a +25 punti, 4vs4 (35 incontri)", evenOffsets(7, 0.25), false};

const Setting settings[] = {
    {&clearBest, &evenF2F}, {&clearBest, &spreadF2F}, {&clearBest, &spread4vs4},
    {&peak, &evenF2F},      {&peak, &spreadF2F},      {&flatTop, &spreadF2F},
};
constexpr int settingCount = sizeof settings / sizeof settings[0];

int bestValue(const Landscape& landscape) {
    return static_cast<int>(std::max_element(landscape.rates.begin(), landscape.rates.end()) - landscape.rates.begin());
}

// Values are written 10, 15, 20, ...: two digits, so text order is value order.
std::string valueText(int v) { return std::to_string(10 + 5 * v); }
int valueIndex(const char* text) { return (std::atoi(text) - 10) / 5; }

// The values of a landscape as the pool holds them.
std::vector<std::string> valueTexts(int values) {
    std::vector<std::string> texts;
    for (int v = 0; v < values; ++v) texts.push_back(valueText(v));
    return texts;
}

void loadPool(const Landscape& landscape) {
    state.poolCount = 0;
    for (size_t v = 0; v < landscape.rates.size(); ++v) {
        std::string text = valueText(static_cast<int>(v));
        std::memcpy(poolSlot(state.poolCount++), text.c_str(), text.size() + 1);
    }
}

// The program's schedule: robot 0 against the opponents, entries shuffled by
// the program's generator.
int32_t scheduleTournament(const Opponents& opponents, uint32_t seed) {
    state.robotCount = static_cast<int16_t>(opponents.offsets.size() + 1);
    state.leaderCount = 1;
    state.faceToFace = opponents.faceToFace;
    state.keepOrder = 0;
    seedRandom(seed);
    return buildMatchList();
}

double entryOffset(const Opponents& opponents, int32_t entry) {
    int seats = seatsPerEntry(opponents.faceToFace);
    double sum = 0;
    for (int s = 0; s < seats; ++s)
        if (int robot = seatOf(entry, s); robot != 0) sum += opponents.offsets[robot - 1];
    return sum / (seats - 1);
}

int32_t drawnSlot = 0;  // the pool slot of the run's value, as the match loop keeps it

void pickSlotOf(int v) {
    std::string text = valueText(v);
    for (int32_t k = 0; k < state.poolCount; ++k)
        if (std::strcmp(poolSlot(k), text.c_str()) == 0) {
            drawnSlot = k;
            return;
        }
}

std::vector<ValueOdds> rawOdds(const std::vector<std::string>& values) {
    std::vector<ValueOdds> odds(values.size());
    for (size_t v = 0; v < values.size(); ++v)
        if (const ValueTally* t = state.valueTallies.find(values[v])) odds[v] = {double(t->total.wins), double(t->total.seats() - t->total.wins)};
    return odds;
}

// The value of the next run. The pool's and the -s=bayes draws are the
// program's own (drawRunValue); the others are the same algorithms on other
// counts, for comparison.
int chooseValue(Draw draw, const std::vector<std::string>& values, BayesRandom& random, int32_t entry) {
    switch (draw) {
    case Draw::pool:
        state.drawPolicy = poolDraw;
        return valueIndex(drawRunValue(state.valueTallies, entry, drawnSlot));
    case Draw::topTwoBalanced:
        state.drawPolicy = bayesDraw;
        return valueIndex(drawRunValue(state.valueTallies, entry, drawnSlot));
    case Draw::uniform:
        return static_cast<int>(random.next() % values.size());
    case Draw::thompsonBalanced:
        return thompsonDraw(balancedOdds(state.valueTallies, values), random);
    case Draw::topTwo:
        return topTwoDraw(rawOdds(values), random);
    default:
        return topTwoTransportDraw(balancedOdds(state.valueTallies, values), random);
    }
}

// As the result reader applies a seat.
void applyOutcome(int v, int32_t entry, SeatOutcome outcome) {
    tallySeat(state.valueTallies, valueText(v), entryRobots(entry), outcome);
    PoolSlots pool = recordPool();
    if (outcome == SeatOutcome::win) rewardValue(pool, drawnSlot, state.winReward);
    else if (outcome == SeatOutcome::tie) rewardValue(pool, drawnSlot, state.drawReward);
    else penaliseValue(pool, drawnSlot, state.lossPenalty);
}

// The highest raw share among the values played at least verdictMinSeats
// times, as the verdict picks by the balanced share (the standings' top when
// none was).
size_t namedByRawShare(const std::vector<ValueResult>& results) {
    size_t named = 0;
    bool found = false;
    for (size_t i = 0; i < results.size(); ++i) {
        const ValueResult& r = results[i];
        if (r.counts.seats() < verdictMinSeats) continue;
        if (!found || r.share.share > results[named].share.share) named = i;
        found = true;
    }
    return named;
}

struct Named {
    int value[namingCount];
};

Named playTournament(const Setting& setting, Draw draw, int runs, uint64_t seed) {
    const Landscape& landscape = *setting.landscape;
    std::vector<std::string> values = valueTexts(static_cast<int>(landscape.rates.size()));
    loadPool(landscape);
    state.valueTallies = {};
    int32_t entries = scheduleTournament(*setting.opponents, static_cast<uint32_t>(seed));
    int perEntry = std::max(1, (runs + entries - 1) / entries);
    state.ruleBudget = static_cast<int64_t>(entries) * perEntry;
    BayesRandom game(seed ^ 0x5eed5eed5eedull);
    BayesRandom drawRandom(seed * 0x9e3779b97f4a7c15ull + 1);
    seedRunDraw();
    runDrawRandom().seed64(seed * 0x9e3779b97f4a7c15ull + 1);
    for (int32_t e = 0; e < entries; ++e) {
        state.matchIndex = e;
        double offset = entryOffset(*setting.opponents, e);
        for (int r = 0; r < perEntry; ++r) {
            int v = chooseValue(draw, values, drawRandom, e);
            if (draw != Draw::pool && draw != Draw::topTwoBalanced) pickSlotOf(v);
            shuffleSeats(e);
            double p = std::clamp(landscape.rates[v] + offset, 0.01, 0.99);
            double u = game.unit();
            SeatOutcome outcome = u < p ? SeatOutcome::win : u < p + std::min(tieShare, 1 - p) ? SeatOutcome::tie : SeatOutcome::loss;
            applyOutcome(v, e, outcome);
        }
    }
    // The standings, the raw shares and the verdict's value, as the program reads them.
    std::vector<ValueResult> results;
    gatherValueResults(results);
    Named named;
    named.value[byCopies] = valueIndex(results[0].value.c_str());
    named.value[byRawRate] = valueIndex(results[namedByRawShare(results)].value.c_str());
    named.value[byBalancedRate] = valueIndex(results[namedValue(results)].value.c_str());
    return named;
}

// Tournaments, per horizon and naming, that named the best value.
struct Score {
    int32_t hits[horizonCount][namingCount] = {};
};

Score scoreSetting(const Setting& setting, Draw draw, int tournaments) {
    Score score;
    int best = bestValue(*setting.landscape);
    for (int h = 0; h < horizonCount; ++h)
        for (int t = 0; t < tournaments; ++t) {
            uint64_t seed = 1000003ull * (t + 1) + 7919ull * h + 104729ull * (&setting - settings);
            Named named = playTournament(setting, draw, horizons[h], seed);
            for (int n = 0; n < namingCount; ++n) score.hits[h][n] += named.value[n] == best;
        }
    return score;
}

struct Job {
    int setting;
    Draw draw;
    pid_t pid = -1;
    int pipe = -1;
    Score score;
};

void startJob(Job& job, int tournaments) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    job.pid = ::fork();
    if (job.pid < 0) std::exit(1);
    if (job.pid == 0) {
        ::close(fds[0]);
        Score score = scoreSetting(settings[job.setting], job.draw, tournaments);
        ssize_t written = ::write(fds[1], &score, sizeof score);
        ::_exit(written == static_cast<ssize_t>(sizeof score) ? 0 : 1);
    }
    ::close(fds[1]);
    job.pipe = fds[0];
}

// A record of a few hundred bytes fits the pipe whole, so a worker never
// waits for its reader and can be reaped first.
bool finishJob(Job& job, int status) {
    ssize_t got = ::read(job.pipe, &job.score, sizeof job.score);
    ::close(job.pipe);
    return got == static_cast<ssize_t>(sizeof job.score) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runJobs(std::vector<Job>& jobs, int tournaments, int workers) {
    bool ok = true;
    size_t next = 0;
    int running = 0;
    while (next < jobs.size() || running > 0) {
        while (next < jobs.size() && running < workers) {
            startJob(jobs[next++], tournaments);
            ++running;
        }
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) return false;
        for (Job& job : jobs)
            if (job.pid == pid) ok = finishJob(job, status) && ok;
        --running;
    }
    return ok;
}

void printSetting(int s, const std::vector<Job>& jobs, int tournaments) {
    const Setting& setting = settings[s];
    std::printf("\n%s; %s; %d tornei per casella\n", setting.landscape->name, setting.opponents->name, tournaments);
    std::printf("%-31s", "migliore nominato, % dei tornei");
    for (const char* naming : namingNames) std::printf(" | %-20s", naming);
    std::printf("\n%-31s", "estrazione \\ partite");
    for (int n = 0; n < namingCount; ++n) std::printf(" | %6d %6d %6d", horizons[0], horizons[1], horizons[2]);
    std::printf("\n");
    for (const Job& job : jobs) {
        if (job.setting != s) continue;
        std::printf("%-31s", drawNames[static_cast<int>(job.draw)]);
        for (int n = 0; n < namingCount; ++n) {
            std::printf(" |");
            for (int h = 0; h < horizonCount; ++h) std::printf(" %6.1f", 100.0 * job.score.hits[h][n] / tournaments);
        }
        std::printf("\n");
    }
}

// ---- The interleaved schedule and the stop of -x ----
//
// Tournaments played as the program plays them: the classic order or the
// interleaved one (RunPlan), the pool's or the bayes draw, and with -x the
// runs placed by the evidence and the stop rule checked after every run. The
// verdict is looked at ten times along the way and at the end, as the
// refreshes and the final screen show it: a "migliore" for a value that is
// not the best, at any of those looks, is a wrong claim.

// The chance of a win of value v against opponent j (0-based), and of a tie
// (the measured field's own; elsewhere tieShare taken from the losses).
struct Field {
    std::string name;
    int values;
    int opponents;
    bool faceToFace;
    std::vector<std::vector<double>> rate;  // [value][opponent]
    int best;                               // the best value, -1 when two share the top
    std::vector<std::vector<double>> tie;   // [value][opponent]; empty: tieShare
};

Field fieldOf(const char* name, const std::vector<double>& rates, const std::vector<double>& offsets, bool faceToFace) {
    Field f{name, static_cast<int>(rates.size()), static_cast<int>(offsets.size()), faceToFace, {}, 0, {}};
    for (double r : rates) {
        std::vector<double> row;
        for (double o : offsets) row.push_back(std::clamp(r + o, 0.01, 0.99));
        f.rate.push_back(row);
    }
    f.best = static_cast<int>(std::max_element(rates.begin(), rates.end()) - rates.begin());
    if (std::count(rates.begin(), rates.end(), rates[static_cast<size_t>(f.best)]) > 1) f.best = -1;
    return f;
}

// Like the real problem: 8 values, 4 opponents; three are won 95-98 % of the
// time by every value, and the best value's edge of about 3 points over the
// schedule comes almost all from the fourth, the hard one.
Field realLike(const char* name = "come il gioco vero: 8 valori, 4 avversari, il migliore 3 punti sopra quasi tutto contro uno",
               double bestAgainstHard = 0.67) {
    Field f{name, 8, 4, true, {}, 4, {}};
    const double easy[] = {0.95, 0.96, 0.97, 0.98, 0.98, 0.98, 0.97, 0.96};
    double hard[] = {0.30, 0.40, 0.48, 0.55, 0.67, 0.55, 0.45, 0.35};
    hard[4] = bestAgainstHard;
    for (int v = 0; v < 8; ++v) f.rate.push_back({easy[v], easy[v], easy[v], hard[v]});
    return f;
}

// The same shape calibrated to what the team measured on the real problem
// with the real game: without a tolerance, -s=bayes -x on 6,000 runs stopped
// in 16 to 20 of 20 tournaments at medians of 3,164 to 3,941 runs, its lower
// bound about 1,300. The best value's rate against the hard opponent raised
// from 0.67 to 0.69 gives a lower bound of 1,395 and, with -x on 6,000 runs,
// 86 to 93 % stops at medians of 3,424 to 3,794 (on the tournaments of two
// runs of the benchmark): the real problem's figures.
Field calibratedRealLike() {
    return realLike("tarato sulle misure col gioco vero: come il precedente, il migliore a 0.69 contro l'avversario difficile", 0.69);
}

// The best of the field by the mean over the opponents; -1 on a tie.
int bestOfField(const Field& f) {
    int best = -1;
    double top = -1;
    bool tied = false;
    for (int v = 0; v < f.values; ++v) {
        double sum = 0;
        for (double r : f.rate[static_cast<size_t>(v)]) sum += r;
        if (sum > top + 1e-12) {
            top = sum;
            best = v;
            tied = false;
        } else if (sum > top - 1e-12) {
            tied = true;
        }
    }
    return tied ? -1 : best;
}

std::string landscapeFolder() {
    const char* folder = std::getenv("TORNIX_LANDSCAPES");
    return folder != nullptr && *folder != '\0' ? folder : TORNIX_LANDSCAPES;
}

// A field measured with the real game (bench/landscapes): one row per value
// and opponent, valore,avversario,partite,vittorie,pareggi,sconfitte (with
// two constants, both before the opponent: each cell one value).
Field measuredField(const std::string& file, const char* name) {
    std::ifstream in(landscapeFolder() + "/" + file);
    if (!in) {
        std::fprintf(stderr, "tuning_bench: manca %s/%s\n", landscapeFolder().c_str(), file.c_str());
        std::exit(1);
    }
    std::vector<std::string> values, opponents;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::stringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, ',');) cells.push_back(cell);
        if (cells.size() < 6) continue;
        // The value: the columns before the last five (two constants: "700/20").
        std::string value = cells[0];
        for (size_t c = 1; c + 5 < cells.size(); ++c) value += "/" + cells[c];
        cells.erase(cells.begin(), cells.end() - 5);
        cells.insert(cells.begin(), value);
        if (std::find(values.begin(), values.end(), cells[0]) == values.end()) values.push_back(cells[0]);
        if (std::find(opponents.begin(), opponents.end(), cells[1]) == opponents.end()) opponents.push_back(cells[1]);
        rows.push_back(cells);
    }
    Field f{name, static_cast<int>(values.size()), static_cast<int>(opponents.size()), true, {}, 0, {}};
    f.rate.assign(values.size(), std::vector<double>(opponents.size(), 0));
    f.tie = f.rate;
    for (const std::vector<std::string>& r : rows) {
        size_t v = std::find(values.begin(), values.end(), r[0]) - values.begin();
        size_t j = std::find(opponents.begin(), opponents.end(), r[1]) - opponents.begin();
        double games = std::atof(r[2].c_str());
        f.rate[v][j] = std::atof(r[3].c_str()) / games;
        f.tie[v][j] = std::atof(r[4].c_str()) / games;
    }
    f.best = bestOfField(f);
    return f;
}

// The measured field with its second value made as good as its best: a tie
// at the top on the real landscape.
Field tiedMeasured(Field f) {
    int best = f.best;
    double second = -1;
    int runnerUp = -1;
    for (int v = 0; v < f.values; ++v) {
        if (v == best) continue;
        double sum = 0;
        for (double r : f.rate[static_cast<size_t>(v)]) sum += r;
        if (sum > second) second = sum, runnerUp = v;
    }
    f.rate[static_cast<size_t>(runnerUp)] = f.rate[static_cast<size_t>(best)];
    f.tie[static_cast<size_t>(runnerUp)] = f.tie[static_cast<size_t>(best)];
    f.name += ", con 800 pari a 700";
    f.best = -1;
    return f;
}

struct Method {
    const char* name;
    int16_t draw;
    bool stop;
    bool paired;              // the leader's and the rival's runs of an entry played as a pair (a model)
    int16_t tolerance = 0;    // -e in tenths of a point
};
const Method methods[] = {{"-s=pool", poolDraw, false, false},
                          {"-s=bayes", bayesDraw, false, false},
                          {"-s=pool -x", poolDraw, true, false},
                          {"-s=bayes -x", bayesDraw, true, false},
                          {"bayes -x coppie", bayesDraw, true, true}};
enum { poolMethod, bayesMethod, poolStopMethod, bayesStopMethod, pairedStopMethod };

// The runs each field is played with: budgets of the tournaments without a
// stop, and the budget of the stop's.
struct FieldPlan {
    Field field;
    std::vector<int> budgets;  // -s=pool and -s=bayes
    int stopBudget;            // -x
    bool paired;               // also the model of the pairs
};

std::vector<FieldPlan> stopFields() {
    std::vector<FieldPlan> fields;
    const std::vector<int> usual{2000, 6000, 10000}, real{2000, 6000};
    fields.push_back({fieldOf("migliore netto, 10 avversari da -25 a +25, Face2Face", clearBest.rates, evenOffsets(10, 0.25), true), usual, 10000, false});
    fields.push_back({fieldOf("picco stretto, 10 avversari da -25 a +25, Face2Face", peak.rates, evenOffsets(10, 0.25), true), usual, 10000, false});
    fields.push_back({fieldOf("cima piatta, 10 avversari da -25 a +25, Face2Face", flatTop.rates, evenOffsets(10, 0.25), true), usual, 10000, false});
    fields.push_back({fieldOf("pari in cima (due valori uguali), 10 avversari da -25 a +25", {0.35, 0.50, 0.50, 0.40, 0.30},
                              evenOffsets(10, 0.25), true), usual, 10000, false});
    fields.push_back({fieldOf("tutti uguali, 10 avversari da -25 a +25", {0.45, 0.45, 0.45, 0.45, 0.45}, evenOffsets(10, 0.25), true), usual, 10000, false});
    fields.push_back({fieldOf("migliore netto, 7 avversari da -25 a +25, 4vs4 (35 incontri)", clearBest.rates, evenOffsets(7, 0.25), false), usual, 10000, false});
    fields.push_back({fieldOf("migliore netto, 12 avversari da -25 a +25, 4vs4 (220 incontri)", clearBest.rates, evenOffsets(12, 0.25), false), usual, 10000, false});
    fields.push_back({realLike(), real, 6000, true});
    Field measured = measuredField("counter-range.csv", "misurato col gioco vero: counter.r, 9 valori (100-900), 4 avversari");
    fields.push_back({measured, real, 10000, true});
    fields.push_back({tiedMeasured(measured), {6000}, 10000, false});
    fields.push_back({measuredField("counter-2d.csv", "misurato col gioco vero: counter.r in due costanti (range, backoff), 42 valori, 4 avversari"),
                      {6000}, 10000, false});
    // Last, so that the fields before it keep their numbers (-f) and their tournaments (seeds).
    fields.push_back({calibratedRealLike(), real, 6000, false});
    return fields;
}

// A value's share over the schedule, every opponent alike.
double trueShare(const Field& f, int v) {
    double sum = 0;
    for (double r : f.rate[static_cast<size_t>(v)]) sum += r;
    return sum / static_cast<double>(f.opponents);
}

// Whether naming `v` is wrong: without a tolerance any value but the one
// best (every value, where two share the top); with one, a value more than
// it below the best.
bool wrongName(const Field& f, int v, int16_t toleranceTenths) {
    if (toleranceTenths <= 0) return v != f.best;
    double top = 0;
    for (int b = 0; b < f.values; ++b) top = std::max(top, trueShare(f, b));
    return trueShare(f, v) + toleranceTenths / 1000.0 < top - 1e-12;
}

struct StopOutcome {
    bool namedBest = false;   // the verdict's value at the end is the best
    bool saidBest = false;    // the end's verdict says "migliore" (for the best)
    bool wrongClaim = false;  // some look said "migliore" for another value
    bool stopped = false;     // -x stopped before the budget
    bool stoppedOnBest = false;  // on the best, or with a tolerance on a value within it
    int runs = 0;             // runs played
};

// The opponents of an entry (0-based).
std::vector<int> entryOpponents(const Field& f, int32_t entry) {
    std::vector<int> opponents;
    for (int s = 0; s < seatsPerEntry(f.faceToFace); ++s)
        if (int robot = seatOf(entry, s); robot != 0) opponents.push_back(robot - 1);
    return opponents;
}

// The chances of a win and of a tie of value v in entry `entry`.
void fieldChances(const Field& f, int v, int32_t entry, double& win, double& tie) {
    std::vector<int> opponents = entryOpponents(f, entry);
    win = tie = 0;
    for (int j : opponents) {
        double p = f.rate[static_cast<size_t>(v)][static_cast<size_t>(j)];
        win += p;
        tie += f.tie.empty() ? std::min(tieShare, 1 - p) : f.tie[static_cast<size_t>(v)][static_cast<size_t>(j)];
    }
    win /= static_cast<double>(opponents.size());
    tie /= static_cast<double>(opponents.size());
}

SeatOutcome outcomeOf(double u, double win, double tie) {
    return u < win ? SeatOutcome::win : u < win + tie ? SeatOutcome::tie : SeatOutcome::loss;
}

// ---- The model of paired runs ----
//
// The leader's and its rival's runs of one entry on the same clock second and
// seats: the two games start alike, so their outcomes are correlated (0.19
// measured with the real game on a hard opponent). A shared start is drawn
// with the chance that gives that correlation to the two wins; otherwise the
// games are independent. The rule then takes the covariance of the pairs off
// the variance of the difference, stratum by stratum, as if the correlation
// were known (an estimate from the pairs would cost a little more).
constexpr double pairCorrelation = 0.19;

struct Pairs {
    int values = 0, opponents = 0;
    std::vector<int32_t> count;  // [a][b][j], a < b: pairs of a and b against opponent j
    int32_t& at(int a, int b, int j) {
        if (a > b) std::swap(a, b);
        return count[(static_cast<size_t>(a) * values + b) * opponents + j];
    }
};

// The chance of a shared start that gives two wins of chances p and q the
// correlation pairCorrelation (a shared start makes them as alike as can be).
double sharedStart(double p, double q) {
    double spread = std::sqrt(p * (1 - p) * q * (1 - q));
    if (spread <= 0) return 0;
    double most = (std::min(p, q) - p * q) / spread;
    return most > 0 ? std::min(1.0, pairCorrelation / most) : 0;
}

double pairedLowerBound(const ValueEvidence& a, const ValueEvidence& b, int ia, int ib, Pairs& pairs, double alpha) {
    std::size_t k = std::min(a.strata.size(), b.strata.size());
    if (k == 0 || a.seats == 0 || b.seats == 0) return -1;
    double low = 0, variance = 0;
    for (std::size_t j = 0; j < k; ++j) {
        const OpponentTally &sa = a.strata[j], &sb = b.strata[j];
        bool aMet = sa.seats > 0, bMet = sb.seats > 0;
        double va = aMet ? stratumVariance(sa) : 0, vb = bMet ? stratumVariance(sb) : 0;
        variance += va + vb;
        low += (aMet ? stratumMean(sa) : 0.0) - (bMet ? stratumMean(sb) : 1.0);
        if (aMet && bMet) {
            double shared = pairs.at(ia, ib, static_cast<int>(j));
            variance -= 2 * pairCorrelation * std::sqrt(va * vb) * shared / std::sqrt(double(sa.seats) * sb.seats);
        }
    }
    variance = std::max(variance, 1e-12);
    double seats = 0.5 * static_cast<double>(k * k) / variance;
    return (low - ruleThreshold(seats, alpha) * std::sqrt(variance)) / static_cast<double>(k);
}

bool pairedLeaderIsBest(const std::vector<ValueEvidence>& values, int leader, Pairs& pairs) {
    if (leader < 0 || values.size() < 2 || values[static_cast<size_t>(leader)].seats < verdictMinSeats) return false;
    double alpha = comparisonAlpha(verdictConfidence(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (static_cast<int>(i) != leader &&
            pairedLowerBound(values[static_cast<size_t>(leader)], values[i], leader, static_cast<int>(i), pairs, alpha) <= 0)
            return false;
    return true;
}

// The verdict's value and whether it says "migliore", from the evidence.
int verdictNow(const std::vector<std::string>& values, bool& best, Pairs* pairs) {
    std::vector<ValueEvidence> evidence = evidenceOf(state.valueTallies, values);
    int leader = evidenceLeader(evidence, verdictMinSeats);
    if (pairs != nullptr) best = pairedLeaderIsBest(evidence, leader, *pairs);
    else
        best = leader >= 0 && evidence[static_cast<size_t>(leader)].seats >= verdictMinSeats &&
               leaderIsBest(evidence, leader, verdictConfidence(), verdictTolerance());
    // As the program's verdict: a value the rule named after some run stays the best while it leads.
    if (leader >= 0 && evidence[static_cast<size_t>(leader)].value == state.bestNamed.view()) best = true;
    return leader;
}

void lookAtVerdict(const Field& f, const std::vector<std::string>& values, StopOutcome& out, Pairs* pairs) {
    bool best = false;
    int leader = verdictNow(values, best, pairs);
    if (best && wrongName(f, leader, state.toleranceTenths)) out.wrongClaim = true;
}

// The value that a run of `v` against `opponents` is paired with: the
// leader's rival, or the leader; -1 when v is neither, or where the two
// outcomes' spreads differ more than twice (the draw gives the surer value
// fewer runs there than a pair would).
int partnerOf(const std::vector<std::string>& values, int v, const std::vector<int>& opponents) {
    std::vector<ValueEvidence> evidence = evidenceOf(state.valueTallies, values);
    int leader = evidenceLeader(evidence, 0);
    int rival = closestRival(evidence, leader, comparisonAlpha(verdictConfidence(), evidence.size()));
    int partner = v == leader ? rival : v == rival ? leader : -1;
    if (partner < 0) return -1;
    double mine = 0, theirs = 0;
    for (int j : opponents) {
        mine += std::sqrt(stratumSpread(evidence[static_cast<size_t>(v)].strata[static_cast<size_t>(j)]));
        theirs += std::sqrt(stratumSpread(evidence[static_cast<size_t>(partner)].strata[static_cast<size_t>(j)]));
    }
    return mine <= 2 * theirs && theirs <= 2 * mine ? partner : -1;
}

// The oracle (stop_oracle.h): the same rule, its runs placed knowing the
// true rates. Face2Face: the cell's opponent is its entry.
struct OracleTrack {
    int answer = -1;
    std::vector<int32_t> entryOf;  // the entry of each opponent
};

void startOracle(OracleTrack& oracle, const Field& f, int32_t entries, int answer) {
    oracle.answer = answer;
    oracle.entryOf.assign(static_cast<size_t>(f.opponents), 0);
    for (int32_t e = 0; e < entries; ++e)
        for (int j : entryOpponents(f, e)) oracle.entryOf[static_cast<size_t>(j)] = e;
}

// The next run of the oracle: its value, and its entry in `entry`.
int oracleRun(OracleTrack& oracle, const Field& f, const std::vector<std::string>& values, double tolerance, int32_t& entry) {
    OraclePick pick = oraclePick(f.rate, evidenceOf(state.valueTallies, values), oracle.answer, tolerance);
    entry = oracle.entryOf[static_cast<size_t>(pick.opponent)];
    return pick.value;
}

StopOutcome playStopTournament(const Field& f, const Method& m, int budget, uint64_t seed, int oracleAnswer = -1) {
    Landscape shape{f.name.c_str(), std::vector<double>(static_cast<size_t>(f.values), 0)};
    std::vector<std::string> values = valueTexts(f.values);
    loadPool(shape);
    state.valueTallies = {};
    state.drawPolicy = m.draw;
    state.stopTenths = m.stop ? 950 : 0;
    state.toleranceTenths = m.tolerance;
    state.bestNamed.set("");
    Opponents opponents{f.name.c_str(), std::vector<double>(static_cast<size_t>(f.opponents), 0), f.faceToFace};
    int32_t entries = scheduleTournament(opponents, static_cast<uint32_t>(seed));
    int perEntry = std::max(1, budget / entries);
    state.entryRunsDone.assign(static_cast<size_t>(entries), 0);
    RunPlan plan;
    RunOrder order = runOrderInForce({});
    startRunPlan(plan, order, entries, perEntry, {});
    BayesRandom game(seed ^ 0x5eed5eed5eedull);
    seedRunDraw();
    runDrawRandom().seed64(seed * 0x9e3779b97f4a7c15ull + 1);
    StopOutcome out;
    int64_t total = static_cast<int64_t>(entries) * perEntry;
    state.ruleBudget = total;
    Pairs pairs{f.values, f.opponents, std::vector<int32_t>(static_cast<size_t>(f.values * f.values * f.opponents), 0)};
    Pairs* paired = m.paired ? &pairs : nullptr;
    int64_t look = std::max<int64_t>(1, total / 10), nextLook = look;
    std::string known;
    OracleTrack oracle;
    if (oracleAnswer >= 0) startOracle(oracle, f, entries, oracleAnswer);
    while (out.runs < total) {
        int32_t e = 0;
        int v = 0;
        if (oracleAnswer >= 0) {
            v = oracleRun(oracle, f, values, m.tolerance / 1000.0, e);
            state.matchIndex = e;
            pickSlotOf(v);
        } else {
            e = order == RunOrder::byEntry ? static_cast<int32_t>(out.runs / perEntry)
                : order == RunOrder::byEvidence ? nextEvidenceEntry(plan, runSharesNow(), runDrawRandom())
                                                : nextRoundEntry(plan, runDrawRandom());
            noteLaunched(plan, e);
            state.matchIndex = e;
            v = valueIndex(drawRunValue(state.valueTallies, e, drawnSlot));
        }
        int partner = paired != nullptr && out.runs + 1 < total ? partnerOf(values, v, entryOpponents(f, e)) : -1;
        shuffleSeats(e);
        double win = 0, tie = 0;
        fieldChances(f, v, e, win, tie);
        double u = game.unit();
        if (partner >= 0) {
            noteLaunched(plan, e);
            double partnerWin = 0, partnerTie = 0;
            fieldChances(f, partner, e, partnerWin, partnerTie);
            double shared = game.unit() < sharedStart(win, partnerWin) ? u : game.unit();
            applyOutcome(v, e, outcomeOf(u, win, tie));
            pickSlotOf(partner);
            applyOutcome(partner, e, outcomeOf(shared, partnerWin, partnerTie));
            for (int j : entryOpponents(f, e)) ++pairs.at(v, partner, j);
            out.runs += 2;
        } else {
            applyOutcome(v, e, outcomeOf(u, win, tie));
            ++out.runs;
        }
        if (out.runs >= nextLook) {
            lookAtVerdict(f, values, out, paired);
            nextLook += look;
        }
        bool stop = false;
        if (m.stop && paired == nullptr) stop = bestValueIsKnown(known);
        // Without -x the program checks the rule after every run of the evidence's order all the same.
        if (!m.stop && order != RunOrder::byEntry && state.bestNamed.empty() && bestValueIsKnown(known)) state.bestNamed.set(known);
        if (m.stop && paired != nullptr) {
            bool best = false;
            int leader = verdictNow(values, best, paired);
            stop = best;
            if (best) known = values[static_cast<size_t>(leader)];
        }
        if (stop) {
            out.stopped = true;
            out.stoppedOnBest = !wrongName(f, valueIndex(known.c_str()), m.tolerance);
            if (!out.stoppedOnBest) out.wrongClaim = true;
            break;
        }
    }
    lookAtVerdict(f, values, out, paired);
    bool best = false;
    int leader = verdictNow(values, best, paired);
    out.namedBest = leader == f.best;
    out.saidBest = best && !wrongName(f, leader, m.tolerance);
    return out;
}

struct StopScore {
    int32_t named = 0, said = 0, wrong = 0, stopped = 0, stoppedOnBest = 0;
    int32_t runs[2000];  // per tournament, runs played (the first ones, for the percentiles)
    int32_t count = 0;
};

StopScore scoreStop(const Field& f, const Method& m, int budget, int tournaments, int index, int oracleAnswer = -1) {
    StopScore score{};
    for (int t = 0; t < tournaments; ++t) {
        // The paired model and the oracle meet the tournaments of -s=bayes -x (same seeds).
        uint64_t seed = 1000003ull * (t + 1) + 7919ull * budget + 104729ull * index;
        StopOutcome o = playStopTournament(f, m, budget, seed, oracleAnswer);
        score.named += o.namedBest;
        score.said += o.saidBest;
        score.wrong += o.wrongClaim;
        score.stopped += o.stopped;
        score.stoppedOnBest += o.stoppedOnBest;
        if (score.count < 2000) score.runs[score.count++] = o.runs;
    }
    return score;
}

int percentile(StopScore& s, double q) {
    if (s.count == 0) return 0;
    std::sort(s.runs, s.runs + s.count);
    int at = std::min(s.count - 1, static_cast<int>(q * (s.count - 1) + 0.5));
    return s.runs[at];
}

struct StopJob {
    int field, method, budget;
    int16_t tolerance = 0;  // -e in tenths of a point
    int oracle = -1;        // the tolerance cell whose oracle allocation plays the runs; -1: the method's own draw
    pid_t pid = -1;
    int pipe = -1;
    StopScore score{};
};

// One field at one tolerance: its lower bound and the oracle's allocation.
struct ToleranceCell {
    int field;
    int16_t tenths;
    EpsilonBound bound;
    double lower = 0;         // the lower bound's runs at 95 %
    int answer = -1;          // the value the oracle plays for: the truly best (one of them, with a tolerance); -1: none
    int budget = 0;           // of the rule's and the oracle's tournaments
};
std::vector<ToleranceCell> toleranceCells;  // set before the workers start, which inherit it

// The record is some kilobytes, well within a pipe's buffer: a worker never
// waits for its reader and can be reaped first, as in runJobs.
void startStopJob(StopJob& job, const std::vector<FieldPlan>& fields, int tournaments) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    job.pid = ::fork();
    if (job.pid < 0) std::exit(1);
    if (job.pid == 0) {
        ::close(fds[0]);
        int seedMethod = job.method == pairedStopMethod ? bayesStopMethod : job.method;
        Method method = methods[job.method];
        method.tolerance = job.tolerance;
        int answer = job.oracle >= 0 ? toleranceCells[static_cast<size_t>(job.oracle)].answer : -1;
        StopScore score = scoreStop(fields[static_cast<size_t>(job.field)].field, method, job.budget, tournaments,
                                    job.field * 16 + seedMethod, answer);
        ssize_t written = ::write(fds[1], &score, sizeof score);
        ::_exit(written == static_cast<ssize_t>(sizeof score) ? 0 : 1);
    }
    ::close(fds[1]);
    job.pipe = fds[0];
}

bool runStopJobs(std::vector<StopJob>& jobs, const std::vector<FieldPlan>& fields, int tournaments, int workers) {
    bool ok = true;
    size_t next = 0;
    int running = 0;
    while (next < jobs.size() || running > 0) {
        while (next < jobs.size() && running < workers) {
            startStopJob(jobs[next++], fields, tournaments);
            ++running;
        }
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) return false;
        for (StopJob& job : jobs) {
            if (job.pid != pid) continue;
            ssize_t got = ::read(job.pipe, &job.score, sizeof job.score);
            ::close(job.pipe);
            ok = ok && got == static_cast<ssize_t>(sizeof job.score) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        --running;
    }
    return ok;
}

// The field's lower bound on the runs of a stop at 95 %, Face2Face only.
void printLowerBound(const Field& f) {
    if (!f.faceToFace) return;
    double bound = lowerBoundRuns(f.rate, 0.05);
    if (std::isinf(bound)) std::printf("limite inferiore (Garivier e Kaufmann, 95 %%): nessuno, il migliore non si puo' distinguere\n");
    else std::printf("limite inferiore (Garivier e Kaufmann, 95 %%): %.0f partite\n", bound);
}

void printStopTables(std::vector<StopJob>& jobs, const std::vector<FieldPlan>& fields, int tournaments) {
    std::stable_sort(jobs.begin(), jobs.end(), [](const StopJob& a, const StopJob& b) {
        return a.method != b.method ? a.method < b.method : a.budget < b.budget;
    });
    std::printf("\nCalendario per l'evidenza e arresto -x (95 %%): %d tornei per casella\n", tournaments);
    std::printf("(nominato: il verdetto finale nomina il migliore; migliore: lo dice \"migliore\"; errati: un \"migliore\"\n"
                " per un altro valore a uno dei 10 aggiornamenti, alla fine o all'arresto; arresti: quelli sul migliore;\n"
                " partite: mediana e 90-esimo percentile delle partite giocate; coppie: il modello delle partite in coppia)\n");
    for (size_t f = 0; f < fields.size(); ++f) {
        if (std::none_of(jobs.begin(), jobs.end(), [&](const StopJob& j) { return j.field == static_cast<int>(f); })) continue;
        std::printf("\n%s\n", fields[f].field.name.c_str());
        printLowerBound(fields[f].field);
        std::printf("%-15s %7s | %9s %9s %8s | %8s %9s | %7s %7s\n", "estrazione", "partite", "nominato", "migliore", "errati",
                    "arresti", "sul migl.", "mediana", "90-esimo");
        for (StopJob& job : jobs) {
            if (job.field != static_cast<int>(f)) continue;
            double n = tournaments;
            std::printf("%-15s %7d | %8.1f%% %8.1f%% %7.1f%% | %7.1f%% %8.1f%% | %7d %7d\n", methods[job.method].name, job.budget,
                        100 * job.score.named / n, 100 * job.score.said / n, 100 * job.score.wrong / n, 100 * job.score.stopped / n,
                        100 * job.score.stoppedOnBest / n, percentile(job.score, 0.5), percentile(job.score, 0.9));
        }
    }
}

int runStopBench(int tournaments, int workers, int onlyField) {
    std::vector<FieldPlan> fields = stopFields();
    std::vector<StopJob> jobs;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (onlyField >= 0 && static_cast<int>(f) != onlyField) continue;
        for (int budget : fields[f].budgets)
            for (int m : {poolMethod, bayesMethod}) jobs.push_back({static_cast<int>(f), m, budget});
        for (int m : {poolStopMethod, bayesStopMethod}) jobs.push_back({static_cast<int>(f), m, fields[f].stopBudget});
        if (fields[f].paired) jobs.push_back({static_cast<int>(f), pairedStopMethod, fields[f].stopBudget});
    }
    // The longest schedules first, so that the workers end together.
    std::stable_sort(jobs.begin(), jobs.end(), [](const StopJob& a, const StopJob& b) { return a.budget > b.budget; });
    std::fflush(stdout);
    if (!runStopJobs(jobs, fields, tournaments, workers)) {
        std::fprintf(stderr, "tuning_bench: un processo di calcolo e' fallito\n");
        return 1;
    }
    printStopTables(jobs, fields, tournaments);
    return 0;
}

// ---- The tolerance of -e ----
//
// Every field with -e = 0, 1 and 2 under -s=bayes -x: the lower bound of
// ε-best identification (Garivier and Kaufmann, 2021) and, on the same
// tournaments, the same rule with its runs placed by the oracle (OracleTrack,
// which knows the true rates): the gap between the oracle and the lower bound
// is the rule's, the gap between the program and the oracle its draw's. The budgets: a first round of the
// oracle with room to stop (eight times the lower bound, at most
// mostProbeRuns), then the rule and the oracle on twice the oracle's median
// (at least the field's budget of -x, at most twice mostProbeRuns).

constexpr int16_t toleranceTenths[] = {0, 10, 20};
constexpr int mostProbeRuns = 100000;  // the oracle's first round, at most

// The value of the highest share (the first of those that share it).
int bestByShare(const Field& f) {
    int best = 0;
    for (int v = 1; v < f.values; ++v)
        if (trueShare(f, v) > trueShare(f, best) + 1e-12) best = v;
    return best;
}

int roundedUp(double runs, int step) { return static_cast<int>(std::ceil(runs / step)) * step; }

void setToleranceCells(const std::vector<FieldPlan>& fields, int onlyField) {
    toleranceCells.clear();
    for (size_t f = 0; f < fields.size(); ++f) {
        if (onlyField >= 0 && static_cast<int>(f) != onlyField) continue;
        for (int16_t tenths : toleranceTenths) {
            ToleranceCell cell{static_cast<int>(f), tenths, {}, 0, -1, fields[f].stopBudget};
            const Field& field = fields[f].field;
            cell.bound.time = std::numeric_limits<double>::infinity();
            if (field.faceToFace) cell.bound = epsilonCharacteristicTime(field.rate, tenths / 1000.0, field.values > 12 ? 4000 : 20000);
            cell.lower = tenths == 0 && field.best < 0 ? std::numeric_limits<double>::infinity() : cell.bound.time * klOfErrors(0.05);
            if (field.faceToFace && (tenths > 0 || field.best >= 0)) cell.answer = bestByShare(field);
            toleranceCells.push_back(cell);
        }
    }
}

bool hasOracle(const ToleranceCell& cell) { return cell.answer >= 0; }

int runToleranceBench(int tournaments, int workers, int onlyField) {
    std::vector<FieldPlan> fields = stopFields();
    setToleranceCells(fields, onlyField);
    // A first round of the oracle, for the budgets.
    std::vector<StopJob> probes;
    for (size_t c = 0; c < toleranceCells.size(); ++c) {
        const ToleranceCell& cell = toleranceCells[c];
        if (!hasOracle(cell)) continue;
        double room = std::isinf(cell.lower) ? cell.budget : 8 * cell.lower;
        int budget = std::max(cell.budget, std::min(mostProbeRuns, roundedUp(room, 1000)));
        probes.push_back({cell.field, bayesStopMethod, budget, cell.tenths, static_cast<int>(c)});
    }
    std::stable_sort(probes.begin(), probes.end(), [](const StopJob& a, const StopJob& b) { return a.budget > b.budget; });
    std::fflush(stdout);
    if (!runStopJobs(probes, fields, tournaments, workers)) return 1;
    for (StopJob& probe : probes) {
        ToleranceCell& cell = toleranceCells[static_cast<size_t>(probe.oracle)];
        cell.budget = std::max(cell.budget, std::min(2 * mostProbeRuns, roundedUp(2.0 * percentile(probe.score, 0.5), 1000)));
    }
    std::vector<StopJob> jobs;
    for (size_t c = 0; c < toleranceCells.size(); ++c) {
        const ToleranceCell& cell = toleranceCells[c];
        jobs.push_back({cell.field, bayesStopMethod, cell.budget, cell.tenths, -1});
        if (hasOracle(cell)) jobs.push_back({cell.field, bayesStopMethod, cell.budget, cell.tenths, static_cast<int>(c)});
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const StopJob& a, const StopJob& b) { return a.budget > b.budget; });
    if (!runStopJobs(jobs, fields, tournaments, workers)) return 1;

    std::printf("\nTolleranza -e (-s=bayes -x, 95 %%): %d tornei per casella\n", tournaments);
    std::printf("(limite: il limite inferiore per un valore entro P punti dal migliore, T*_e kl(0.05, 0.95); oracolo: la stessa\n"
                " regola con le partite poste da chi conosce i valori veri, sugli stessi tornei; errati: un valore\n"
                " nominato piu' di P punti sotto il migliore a un aggiornamento, alla fine o all'arresto; giusti: arresti su un\n"
                " valore entro P punti; partite: mediana e 90-esimo percentile; rapporto: mediana di -s=bayes su quella dell'oracolo)\n");
    for (size_t f = 0; f < fields.size(); ++f) {
        if (std::none_of(toleranceCells.begin(), toleranceCells.end(), [&](const ToleranceCell& c) { return c.field == static_cast<int>(f); }))
            continue;
        std::printf("\n%s\n", fields[f].field.name.c_str());
        std::printf("%-4s %8s %7s | %8s %7s %7s %8s %8s | %8s %7s %8s | %8s\n", "-e", "limite", "budget", "arresti", "giusti",
                    "errati", "mediana", "90-esimo", "oracolo:", "errati", "mediana", "rapporto");
        for (const ToleranceCell& cell : toleranceCells) {
            if (cell.field != static_cast<int>(f)) continue;
            StopJob* rule = nullptr;
            StopJob* oracle = nullptr;
            for (StopJob& job : jobs)
                if (job.field == cell.field && job.tolerance == cell.tenths) (job.oracle >= 0 ? oracle : rule) = &job;
            double n = tournaments;
            char lower[32] = "-", oracleStops[32] = "-", oracleWrong[32] = "-", oracleMedian[32] = "-", ratio[32] = "-";
            if (!std::isinf(cell.lower)) std::snprintf(lower, sizeof lower, "%.0f", cell.lower);
            int ruleMedian = percentile(rule->score, 0.5);
            if (oracle != nullptr) {
                int median = percentile(oracle->score, 0.5);
                std::snprintf(oracleStops, sizeof oracleStops, "%.0f%%", 100 * oracle->score.stopped / n);
                std::snprintf(oracleWrong, sizeof oracleWrong, "%.1f%%", 100 * oracle->score.wrong / n);
                std::snprintf(oracleMedian, sizeof oracleMedian, "%d", median);
                if (median > 0) std::snprintf(ratio, sizeof ratio, "%.2f", static_cast<double>(ruleMedian) / median);
            }
            std::printf("%-4.1f %8s %7d | %7.1f%% %6.1f%% %6.1f%% %8d %8d | %8s %7s %8s | %8s\n", cell.tenths / 10.0, lower, cell.budget,
                        100 * rule->score.stopped / n, 100 * rule->score.stoppedOnBest / n, 100 * rule->score.wrong / n, ruleMedian,
                        percentile(rule->score, 0.9), oracleStops, oracleWrong, oracleMedian, ratio);
        }
    }
    return 0;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "uso: tuning_bench [-t TORNEI] [-j PROCESSI] [-x | -X | -e] [-f N]\n");
    std::fprintf(stderr, "  -x: solo le tabelle del calendario alternato, dell'arresto e della tolleranza; -X: senza\n");
    std::fprintf(stderr, "  -e: solo la tabella della tolleranza -e\n");
    std::fprintf(stderr, "  -f CAMPO: di quelle tabelle solo il campo CAMPO (1, 2, ...)\n");
    std::fprintf(stderr, "  TORNEI: tornei per casella (default 200)\n");
    std::fprintf(stderr, "  PROCESSI: processi di calcolo (default: i processori)\n");
    std::exit(2);
}

int positiveArgument(const char* text) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || n > 1000000) usage();
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    int tournaments = 200;
    int workers = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    bool stopTables = true, drawTables = true, toleranceOnly = false;
    int onlyField = -1;
    for (int opt; (opt = ::getopt(argc, argv, "t:j:xXef:")) != -1;) {
        if (opt == 't') tournaments = positiveArgument(optarg);
        else if (opt == 'j') workers = positiveArgument(optarg);
        else if (opt == 'x') drawTables = false;
        else if (opt == 'X') stopTables = false;
        else if (opt == 'e') toleranceOnly = true;
        else if (opt == 'f') onlyField = positiveArgument(optarg) - 1;
        else usage();
    }
    if (optind != argc) usage();
    allocateStorage();
    if (toleranceOnly) return runToleranceBench(tournaments, workers, onlyField);
    if (!drawTables) return runStopBench(tournaments, workers, onlyField) || runToleranceBench(tournaments, workers, onlyField);
    std::vector<Job> jobs;
    for (int s = 0; s < settingCount; ++s)
        for (int d = 0; d < drawCount; ++d) jobs.push_back({s, static_cast<Draw>(d), -1, -1, {}});
    std::fflush(stdout);
    if (!runJobs(jobs, tournaments, workers)) {
        std::fprintf(stderr, "tuning_bench: un processo di calcolo e' fallito\n");
        return 1;
    }
    std::printf("Migliore valore nominato: %% dei tornei che nominano il valore davvero migliore\n");
    std::printf("(stessi calendari e stessa fortuna di gioco per ogni estrazione; vittoria +%d copie, pareggio +%d, "
                "sconfitta -%d; pareggi %.0f %%)\n",
                state.winReward, state.drawReward, state.lossPenalty, tieShare * 100);
    std::printf("(estrazioni: 'grezzo' campiona dalle vittorie e non vittorie di tutte le partite, 'bil.' dalla stima\n"
                " bilanciata, ogni incontro con lo stesso peso; top-two: il primo del campione o il suo sfidante, meta' e\n"
                " meta'; T3C: lo sfidante piu' vicino senza ricampionare; uniforme: ogni valore con la stessa probabilita')\n");
    for (int s = 0; s < settingCount; ++s) printSetting(s, jobs, tournaments);
    return stopTables ? runStopBench(tournaments, workers, onlyField) || runToleranceBench(tournaments, workers, onlyField) : 0;
}
