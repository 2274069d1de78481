// The draw of a grid's cells under -s=bayes: a model of the balanced share
// over the grid that lets a cell borrow evidence from its neighbours along
// the parameters whose values are numbers, never more than a few seats'
// worth, and from a smooth surface over the whole grid (grid_surface.h), as
// much as the cells' spread about the surface allows; a cell's own runs
// outweigh both as they grow, so that a cliff stays a cliff once its cells
// are played. The model only steers which cell a run plays; the standings,
// the verdict and the stop read the cells' own runs alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "state/parameter_grid.h"
#include "state/tally_data.h"
#include "tuning/bayes_random.h"
#include "tuning/grid_surface.h"

// Seats' worth of the neighbours' evidence a cell's prior holds at most.
inline constexpr double neighbourSeats = 6;

class GridModel {
public:
    // `priorSeats`: the most a cell's prior holds of its neighbours, in
    // seats; `guardVerdict` false leaves the verdict's leader out of the
    // challengers (for the benchmark).
    explicit GridModel(double priorSeats = neighbourSeats, bool guardVerdict = true) : priorSeats_(priorSeats), guardVerdict_(guardVerdict) {}
    // Forgets everything: the next update rebuilds the model from the tallies.
    void reset();
    // Brings the model up to `tallies` for `grid` and `opponents` opponents:
    // the cells whose seats changed are read again, with their neighbours;
    // tallies that went back (an error save's) rebuild the whole model.
    void update(const ParameterGrid& grid, int32_t opponents, const ValueTallies& tallies);
    // The cell the next run plays against `opponents` (robot number - 1):
    // the leader of one sample of the model's posterior (on a surface, one
    // draw of its coefficients and of every cell about it) or its
    // challenger, in proportion to the spread of each one's outcome there. The
    // challenger is the cell the verdict would name by its own runs when
    // that is not the leader (a lucky cell is played until its runs bear
    // its lead out or lose it), else the sample's runner-up.
    int64_t draw(BayesRandom& random, std::span<const int> opponents) const;

    // The balanced share of `cell` by its own runs and its neighbours', and
    // its variance.
    double mean(int64_t cell) const { return mean_[static_cast<std::size_t>(cell)]; }
    double variance(int64_t cell) const { return variance_[static_cast<std::size_t>(cell)]; }
    // The balanced share of `cell` with the fitted surface mixed in (the
    // share above where the grid has no surface).
    double surfaceMean(int64_t cell) const;
    // The cell the verdict would name by the cells' own runs, or -1.
    int64_t named() const { return named_; }
    // Bytes the model holds, for the benchmark.
    std::size_t bytesHeld() const;

private:
    struct Stratum {
        float wins = 0;   // wins / overlap, as the evidence counts them
        float seats = 0;  // seats / overlap
    };
    void build(const ParameterGrid& grid, int32_t opponents);
    void readCell(const ValueTally& tally, int64_t cell);
    void refresh(int64_t cell);
    void findBestMean();
    void readLocal(int64_t cell);
    void mix(int64_t cell);
    void refit();
    void noteNamed(int64_t cell, double rateBefore);
    void findNamed();
    bool namedBefore(int64_t a, int64_t b) const;
    int64_t drawOnTheSurface(BayesRandom& random, std::span<const int> opponents) const;
    int64_t playOneOf(BayesRandom& random, std::span<const int> opponents, int64_t leader, int64_t challenger) const;
    double spreadAgainst(int64_t cell, std::span<const int> opponents) const;

    double priorSeats_;
    int32_t opponents_ = 0;
    int64_t cells_ = 0;
    std::vector<Stratum> own_;             // per cell and opponent, its own seats
    std::vector<int32_t> neighbourStart_;  // per cell, its first neighbour in neighbours_ (cells_ + 1 entries)
    std::vector<int32_t> neighbours_;
    std::vector<double> mean_, variance_;  // per cell, the model's share and its variance
    std::vector<double> deviation_;        // per cell, the square root of its variance
    std::vector<double> ownRate_;          // per cell, its score by its own runs as the verdict names a grid's cell
    std::vector<int32_t> ownSeats_;        // per cell, its own seats
    bool guardVerdict_ = true;             // the verdict's leader is the challenger (false: the runner-up alone, to measure)
    double bestMean_ = -1;                 // the highest mean, and a cell that has it
    int64_t bestCell_ = 0;
    bool bestStale_ = false;               // that cell's mean fell: the highest is to be found again
    GridSurface surface_;                  // the smooth surface over the numeric parameters
    std::vector<float> localLogit_;        // per cell, its share by its own runs and its neighbours', on the logit
    std::vector<float> localPrecision_;    // per cell, that logit's precision
    std::vector<float> mixWeight_;         // per cell, the surface's weight in its logit
    std::vector<float> mixOffset_;         // per cell, the rest of its logit: its own and its neighbours' share's, weighted
    std::vector<float> mixDeviation_;      // per cell, the standard deviation of its logit about that
    mutable std::vector<float> surfaceSample_;  // the draw's scratch: the sampled surface at every cell
    int64_t named_ = -1;                   // the cell the verdict would name, -1 none
    bool namedStale_ = false;              // that cell's share fell: it is to be found again
    std::vector<int64_t> tallyCell_;       // per tally seen, its cell (-1 none)
    std::vector<int32_t> tallySeats_;      // per tally seen, its seats then
    bool built_ = false;
};
