// Each cell's prior per opponent is a Beta whose mean is its neighbours'
// pooled share there and whose weight is their seats, at most
// neighbourSeats: a few runs' worth, which a cell's own runs outweigh.
#include "tuning/grid_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tuning/value_evidence.h"

namespace {

// Per value of a numeric parameter, the values next to it by number; none
// for a parameter whose values are not all numbers.
std::vector<std::vector<int>> nextValues(const std::vector<std::string>& values) {
    std::vector<std::vector<int>> next(values.size());
    std::vector<double> numbers;
    if (!numericValues(values, numbers)) return next;
    std::vector<int> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return numbers[static_cast<std::size_t>(a)] < numbers[static_cast<std::size_t>(b)]; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) next[static_cast<std::size_t>(order[k])].push_back(order[k - 1]);
        if (k + 1 < order.size()) next[static_cast<std::size_t>(order[k])].push_back(order[k + 1]);
    }
    return next;
}

// The random numbers of one draw's pass over the cells: a xorshift64*
// generator seeded from the draw's own, inline, one number per cell.
class CellRandom {
public:
    explicit CellRandom(uint64_t seed) : state_(seed | 1) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // A standard normal deviate, near enough for a sample of the posterior:
    // the sum of the four 16-bit parts of one number, centred and scaled
    // (Irwin and Hall's sum of four uniforms).
    double normal() {
        const uint64_t r = next();
        const double sum = static_cast<double>((r & 0xFFFF) + ((r >> 16) & 0xFFFF) + ((r >> 32) & 0xFFFF) + (r >> 48));
        return (sum - 131070.0) / 37837.6;
    }
    // The same deviate in single precision, for the pass over a grid's cells.
    float normalFloat() {
        const uint64_t r = next();
        const uint32_t sum = static_cast<uint32_t>((r & 0xFFFF) + ((r >> 16) & 0xFFFF) + ((r >> 32) & 0xFFFF) + (r >> 48));
        return (static_cast<float>(static_cast<int32_t>(sum) - 131070)) * (1.0f / 37837.6f);
    }

private:
    uint64_t state_;
};

double logit(double p) { return std::log(p / (1 - p)); }

// A share kept off 0 and 1, for its logit.
double inside(double p) { return std::clamp(p, 1e-4, 1 - 1e-4); }

// A cell's share of wins by its own runs alone, over all its opponents, on
// the logit (drawn half a seat to the middle), and the precision of that
// logit, for the surface's fit; 0 where it has no runs. Not the balanced
// share: a cell of a few runs has met some opponents only, and the middle
// that an unmet one's share stands at would draw the surface there.
void ownLogit(const std::vector<OpponentTally>& strata, double& y, double& precision) {
    double wins = 0, seats = 0;
    for (const OpponentTally& s : strata) {
        wins += s.wins / s.overlap;
        seats += s.seats / s.overlap;
    }
    const double p = inside((wins + 0.5) / (seats + 1));
    y = logit(p);
    precision = seats > 0 ? (seats + 1) * p * (1 - p) : 0;
}

// The two highest samples of a pass over the cells, and their cells.
template <typename Real>
struct TopTwo {
    int64_t leader, challenger;
    Real first, second;
    void offer(int64_t cell, Real sample) {
        if (sample > first) {
            second = first;
            challenger = leader;
            first = sample;
            leader = cell;
        } else if (sample > second) {
            second = sample;
            challenger = cell;
        }
    }
};

}  // namespace

void GridModel::reset() {
    built_ = false;
    tallyCell_.clear();
    tallySeats_.clear();
}

void GridModel::build(const ParameterGrid& grid, int32_t opponents) {
    opponents_ = opponents;
    cells_ = grid.cellCount();
    own_.assign(static_cast<std::size_t>(cells_ * opponents_), Stratum{});
    mean_.assign(static_cast<std::size_t>(cells_), 0.5);
    variance_.assign(static_cast<std::size_t>(cells_), 0);
    deviation_.assign(static_cast<std::size_t>(cells_), 0);
    ownRate_.assign(static_cast<std::size_t>(cells_), 0.5);
    ownSeats_.assign(static_cast<std::size_t>(cells_), 0);
    neighbourStart_.assign(static_cast<std::size_t>(cells_ + 1), 0);
    neighbours_.clear();
    surface_.build(grid);
    mixWeight_.assign(static_cast<std::size_t>(cells_), 0.0f);
    mixOffset_.assign(static_cast<std::size_t>(cells_), 0.0f);
    mixDeviation_.assign(static_cast<std::size_t>(cells_), 0.0f);
    localLogit_.assign(static_cast<std::size_t>(surface_.active() ? cells_ : 0), 0.0f);
    localPrecision_.assign(static_cast<std::size_t>(surface_.active() ? cells_ : 0), 0.0f);
    named_ = -1;
    namedStale_ = false;
    std::vector<std::vector<std::vector<int>>> next;
    std::vector<int64_t> stride(grid.values.size(), 1);
    for (std::size_t p = grid.values.size(); p-- > 0;) {
        if (p + 1 < grid.values.size()) stride[p] = stride[p + 1] * static_cast<int64_t>(grid.values[p + 1].size());
    }
    for (const std::vector<std::string>& values : grid.values) next.push_back(nextValues(values));
    for (int64_t cell = 0; cell < cells_; ++cell) {
        neighbourStart_[static_cast<std::size_t>(cell)] = static_cast<int32_t>(neighbours_.size());
        const std::vector<int> at = grid.coordinatesOf(cell);
        for (std::size_t p = 0; p < at.size(); ++p)
            for (int v : next[p][static_cast<std::size_t>(at[p])])
                neighbours_.push_back(static_cast<int32_t>(cell + (v - at[p]) * stride[p]));
    }
    neighbourStart_[static_cast<std::size_t>(cells_)] = static_cast<int32_t>(neighbours_.size());
    bestMean_ = -1;
    for (int64_t cell = 0; cell < cells_; ++cell) refresh(cell);
    findBestMean();
    tallyCell_.clear();
    tallySeats_.clear();
    built_ = true;
}

void GridModel::readCell(const ValueTally& tally, int64_t cell) {
    const std::vector<OpponentTally> strata = opponentTallies(tally, opponents_);
    for (int32_t j = 0; j < opponents_; ++j) {
        const OpponentTally& s = strata[static_cast<std::size_t>(j)];
        Stratum& own = own_[static_cast<std::size_t>(cell * opponents_ + j)];
        own.wins = static_cast<float>(s.wins / s.overlap);
        own.seats = static_cast<float>(s.seats / s.overlap);
    }
    // The verdict's reading of the cell, by its own runs alone.
    const double rateBefore = ownRate_[static_cast<std::size_t>(cell)];
    ownRate_[static_cast<std::size_t>(cell)] =
        opponents_ > 0 ? leaderScore(scheduleEstimate(strata), LeaderChoice::cautiousShare) : 0.5;
    ownSeats_[static_cast<std::size_t>(cell)] = tally.total.seats();
    noteNamed(cell, rateBefore);
    double y = 0, weight = 0;
    ownLogit(strata, y, weight);
    surface_.setCell(cell, y, weight);
}

bool GridModel::namedBefore(int64_t a, int64_t b) const {
    if (b < 0) return true;
    const double ra = ownRate_[static_cast<std::size_t>(a)], rb = ownRate_[static_cast<std::size_t>(b)];
    return ra > rb || (ra == rb && a < b);
}

// The verdict's cell follows the cells read: a cell of enough seats ahead
// of it takes its place; its own share's fall calls for a pass.
void GridModel::noteNamed(int64_t cell, double rateBefore) {
    if (ownSeats_[static_cast<std::size_t>(cell)] < verdictMinSeats) return;
    if (cell == named_) {
        if (ownRate_[static_cast<std::size_t>(cell)] < rateBefore) namedStale_ = true;
    } else if (namedBefore(cell, named_)) {
        named_ = cell;
    }
}

void GridModel::findNamed() {
    named_ = -1;
    for (int64_t c = 0; c < cells_; ++c)
        if (ownSeats_[static_cast<std::size_t>(c)] >= verdictMinSeats && namedBefore(c, named_)) named_ = c;
    namedStale_ = false;
}

// The cell's share on the logit and that logit's precision, by its own runs
// and its neighbours'.
void GridModel::readLocal(int64_t cell) {
    const std::size_t c = static_cast<std::size_t>(cell);
    const double m = inside(mean_[c]), slope = m * (1 - m);
    localLogit_[c] = static_cast<float>(logit(m));
    localPrecision_[c] = static_cast<float>(slope * slope / std::max(variance_[c], 1e-12));
}

// The cell's logit as the draw samples it: the surface's, at the weight the
// spread about it gives against the precision of the cell's own share (with
// its neighbours'), and that share's; without a surface, the share itself.
void GridModel::mix(int64_t cell) {
    const std::size_t c = static_cast<std::size_t>(cell);
    if (!surface_.active()) {
        mixOffset_[c] = static_cast<float>(mean_[c]);
        mixDeviation_[c] = static_cast<float>(deviation_[c]);
        return;
    }
    const float spread = static_cast<float>(surface_.spread()), precision = localPrecision_[c];
    const float weight = 1 / (1 + precision * spread);
    mixWeight_[c] = weight;
    mixOffset_[c] = (1 - weight) * localLogit_[c];
    mixDeviation_[c] = 1 / std::sqrt(precision + 1 / spread);
}

double GridModel::surfaceMean(int64_t cell) const {
    if (!surface_.active()) return mean(cell);
    std::vector<float> beta;
    surface_.fittedCoefficients(beta);
    const std::size_t c = static_cast<std::size_t>(cell);
    const double x = mixWeight_[c] * surface_.at(cell, beta.data()) + mixOffset_[c];
    return 1 / (1 + std::exp(-x));
}

void GridModel::refresh(int64_t cell) {
    double mean = 0, variance = 0;
    const int32_t first = neighbourStart_[static_cast<std::size_t>(cell)], last = neighbourStart_[static_cast<std::size_t>(cell + 1)];
    for (int32_t j = 0; j < opponents_; ++j) {
        double nearWins = 0, nearSeats = 0;
        for (int32_t k = first; k < last; ++k) {
            const Stratum& s = own_[static_cast<std::size_t>(static_cast<int64_t>(neighbours_[static_cast<std::size_t>(k)]) * opponents_ + j)];
            nearWins += s.wins;
            nearSeats += s.seats;
        }
        const double prior = std::min(nearSeats, priorSeats_), near = (nearWins + 1) / (nearSeats + 2);
        const Stratum& own = own_[static_cast<std::size_t>(cell * opponents_ + j)];
        const double a = 1 + own.wins + prior * near, b = 1 + (own.seats - own.wins) + prior * (1 - near);
        mean += a / (a + b);
        variance += a * b / ((a + b) * (a + b) * (a + b + 1));
    }
    const double k = opponents_ > 0 ? opponents_ : 1;
    mean_[static_cast<std::size_t>(cell)] = opponents_ > 0 ? mean / k : 0.5;
    const double before = mean_[static_cast<std::size_t>(cell)];
    variance_[static_cast<std::size_t>(cell)] = variance / (k * k);
    deviation_[static_cast<std::size_t>(cell)] = std::sqrt(variance) / k;
    // The best mean follows the refreshes; the best cell's fall calls for a pass.
    const double after = mean_[static_cast<std::size_t>(cell)];
    if (after > bestMean_) {
        bestMean_ = after;
        bestCell_ = cell;
    } else if (cell == bestCell_ && after < before) {
        bestStale_ = true;
    }
    if (surface_.active()) readLocal(cell);
    mix(cell);
}

void GridModel::findBestMean() {
    bestMean_ = -1;
    for (int64_t c = 0; c < cells_; ++c) {
        if (mean_[static_cast<std::size_t>(c)] > bestMean_) {
            bestMean_ = mean_[static_cast<std::size_t>(c)];
            bestCell_ = c;
        }
    }
    bestStale_ = false;
}

void GridModel::update(const ParameterGrid& grid, int32_t opponents, const ValueTallies& tallies) {
    if (!built_ || opponents != opponents_ || grid.cellCount() != cells_ || tallies.values.size() < tallyCell_.size()) build(grid, opponents);
    bool changed = false;
    for (std::size_t i = 0; i < tallies.values.size(); ++i) {
        const ValueTally& tally = tallies.values[i];
        if (i == tallyCell_.size()) {
            tallyCell_.push_back(grid.cellOf(tally.value.view()));
            tallySeats_.push_back(0);
        }
        const int32_t seats = tally.total.seats();
        if (seats == tallySeats_[i]) continue;
        if (seats < tallySeats_[i]) {
            // The tallies went back: read them all again.
            build(grid, opponents);
            return update(grid, opponents, tallies);
        }
        tallySeats_[i] = seats;
        const int64_t cell = tallyCell_[i];
        if (cell < 0) continue;
        changed = true;
        readCell(tally, cell);
        refresh(cell);
        for (int32_t k = neighbourStart_[static_cast<std::size_t>(cell)]; k < neighbourStart_[static_cast<std::size_t>(cell + 1)]; ++k)
            refresh(neighbours_[static_cast<std::size_t>(k)]);
    }
    if (bestStale_) findBestMean();
    if (namedStale_) findNamed();
    if (changed) refit();
}

// The surface fitted again; a new level of its spread mixes every cell anew.
void GridModel::refit() {
    const int level = surface_.spreadLevel();
    surface_.fit();
    if (surface_.spreadLevel() != level)
        for (int64_t c = 0; c < cells_; ++c) mix(c);
}

double GridModel::spreadAgainst(int64_t cell, std::span<const int> opponents) const {
    double spread = 0;
    for (int j : opponents) {
        if (j < 0 || j >= opponents_) continue;
        const Stratum& s = own_[static_cast<std::size_t>(cell * opponents_ + j)];
        const double m = (s.wins + 1) / (s.seats + 2);
        spread += std::sqrt(m * (1 - m));
    }
    return spread;
}

int64_t GridModel::draw(BayesRandom& random, std::span<const int> opponents) const {
    if (cells_ < 2) return 0;
    if (surface_.active()) return drawOnTheSurface(random, opponents);
    // One sample of the model's posterior (normal, at each cell's mean and
    // variance): its leader and the runner-up of the same sample, the
    // challenger the leader most likely loses to. Only cells whose mean lies
    // within 4 standard deviations of the best mean can place in a sample;
    // they alone are drawn, and of the others the one nearest in standard
    // deviations stands in for a challenger none of them gave.
    const double bestMean = bestMean_;
    CellRandom cells(random.next());
    TopTwo<double> top{-1, -1, -1e300, -1e300};
    int64_t nearest = -1;
    double nearestZ = 1e300;
    for (int64_t c = 0; c < cells_; ++c) {
        const double m = mean_[static_cast<std::size_t>(c)], sd = deviation_[static_cast<std::size_t>(c)];
        const double gap = bestMean - m;
        if (gap > 4 * sd) {
            if (gap < nearestZ * sd) {
                nearestZ = gap / sd;
                nearest = c;
            }
            continue;
        }
        top.offer(c, m + sd * cells.normal());
    }
    if (top.leader < 0) top.leader = bestCell_;
    if (top.challenger < 0) top.challenger = nearest >= 0 ? nearest : (top.leader == 0 ? 1 : 0);
    return playOneOf(random, opponents, top.leader, top.challenger);
}

// One sample of the surface's coefficients, and of every cell's logit about
// the surface they give: its leader and runner-up, cells that the surface
// holds near the top drawn together, since they share its coefficients.
int64_t GridModel::drawOnTheSurface(BayesRandom& random, std::span<const int> opponents) const {
    std::vector<double> normals(static_cast<std::size_t>(surface_.termCount()));
    for (double& z : normals) z = random.normal();
    std::vector<float> beta;
    surface_.sampleCoefficients(normals, beta);
    surface_.everyCell(beta.data(), surfaceSample_);
    float* centre = surfaceSample_.data();
    for (std::size_t i = 0; i < surfaceSample_.size(); ++i) centre[i] = mixWeight_[i] * centre[i] + mixOffset_[i];
    // A cell whose logit lies 4 standard deviations below the sample's
    // runner-up so far cannot place: it is passed over undrawn.
    CellRandom cells(random.next());
    TopTwo<float> top{0, 1, -1e30f, -1e30f};
    for (int64_t c = 0; c < cells_; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const float sd = mixDeviation_[i];
        if (centre[i] + 4 * sd < top.second) continue;
        top.offer(c, centre[i] + sd * cells.normalFloat());
    }
    if (top.challenger == top.leader) top.challenger = top.leader == 0 ? 1 : 0;
    return playOneOf(random, opponents, top.leader, top.challenger);
}

// The leader or the challenger, in proportion to the spread of each one's
// outcome against the run's opponents. The cell the verdict would name,
// when it is not the leader, is the challenger: its own runs must bear out
// its lead or lose it.
int64_t GridModel::playOneOf(BayesRandom& random, std::span<const int> opponents, int64_t leader, int64_t challenger) const {
    if (guardVerdict_ && named_ >= 0 && named_ != leader) challenger = named_;
    const double leaderSpread = spreadAgainst(leader, opponents), challengerSpread = spreadAgainst(challenger, opponents);
    const double both = leaderSpread + challengerSpread;
    return random.unit() < (both > 0 ? leaderSpread / both : 0.5) ? leader : challenger;
}

std::size_t GridModel::bytesHeld() const {
    return own_.capacity() * sizeof(Stratum) + (neighbourStart_.capacity() + neighbours_.capacity() + tallySeats_.capacity()) * sizeof(int32_t) +
           (mean_.capacity() + variance_.capacity() + deviation_.capacity() + ownRate_.capacity()) * sizeof(double) +
           ownSeats_.capacity() * sizeof(int32_t) + tallyCell_.capacity() * sizeof(int64_t) +
           (mixWeight_.capacity() + mixOffset_.capacity() + mixDeviation_.capacity() + localLogit_.capacity() + localPrecision_.capacity() +
            surfaceSample_.capacity()) * sizeof(float) +
           surface_.bytesHeld();
}
