// A smooth surface over a grid's numeric parameters: a quadratic in their
// values (scaled to -1..1) on the logit of each cell's balanced share,
// fitted by weighted least squares to the cells' own runs, with the spread
// of the cells about it (how far the field is from smooth) and the
// uncertainty of its coefficients. The sums it is fitted from are kept in
// integers, so that adding and taking back a cell's share gives the very
// sums a fit from scratch gives: the surface is a function of the tallies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/parameter_grid.h"

// Whether every one of `values` is a number, and their numbers.
bool numericValues(const std::vector<std::string>& values, std::vector<double>& numbers);

class GridSurface {
public:
    // The terms of every cell of `grid`: 1, each numeric parameter's value,
    // its square where it has three values or more, the products of two,
    // and a level for each value but the first of a parameter whose values
    // are words (no surface along those). None where no numeric parameter
    // has three values, or where the terms would be more than maxTerms.
    void build(const ParameterGrid& grid);
    static constexpr int maxTerms = 40;
    bool active() const { return termCount_ > 0; }
    int termCount() const { return termCount_; }
    // The cell's share on the logit and the precision of that logit by the
    // cell's own runs (0 takes the cell out of the fit). Its weight in the
    // fit is the precision up to a few dozen runs' worth, so that the
    // cells most played do not alone shape the surface.
    void setCell(int64_t cell, double logit, double precision);
    // Fits the surface to the sums.
    void fit();
    // The spread of the cells' true logits about the surface, squared, on a
    // ladder of levels (the spread doubled from one to the next, so that a
    // level changes only when the estimate moves that far), and its level.
    double spread() const { return spread_; }
    int spreadLevel() const { return spreadLevel_; }
    // A draw of the coefficients from their posterior, from `normals`
    // (termCount() standard normal deviates).
    void sampleCoefficients(const std::vector<double>& normals, std::vector<float>& beta) const;
    // The fitted coefficients.
    void fittedCoefficients(std::vector<float>& beta) const;
    // The surface's logit at `cell` for coefficients `beta`.
    double at(int64_t cell, const float* beta) const;
    // The surface's logit at every cell for coefficients `beta`, into `out`
    // (a pass per term, over the cells in a row).
    void everyCell(const float* beta, std::vector<float>& out) const;
    std::size_t bytesHeld() const;

private:
    // Weighted sums over the cells, in integers of 2^-20: w t t', w t y,
    // w y^2, w, w / precision, and the cells in them.
    struct Sums {
        std::vector<int64_t> terms, logit;
        int64_t squares = 0, weight = 0, noise = 0, cells = 0;
        void reset(int termCount);
        void add(const float* t, int termCount, double w, double y, double precision, int sign);
        // sum w (y - t'b)^2 for coefficients `beta`.
        double residuals(const std::vector<double>& beta) const;
    };
    void addCell(int64_t cell, int sign);
    void solveFit();
    void estimateSpread();

    int termCount_ = 0;
    int64_t cells_ = 0;
    std::vector<float> terms_;       // per term, its value at every cell
    std::vector<double> logit_;      // per cell, the logit in the sums
    std::vector<double> precision_;  // per cell, the precision of that logit (0: not in the sums)
    Sums fitSums_;                   // weighted up to fitCap: the fit's
    Sums spreadSums_;                // weighted up to spreadCap: the spread's, every cell of a few dozen runs alike
    std::vector<double> beta_;       // the fitted coefficients
    std::vector<double> factor_;     // the Cholesky factor of the fit's precision (lower, by rows)
    double inflation_ = 1;           // the coefficients' variance widened by the misfit
    double spread_ = 1;
    int spreadLevel_ = -1;
};
