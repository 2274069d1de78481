// The surface's fit: weighted least squares with a weak ridge (a prior of
// a few units on the logit for every coefficient), so that it is solvable
// from the first run; the spread of the cells about it by the method of
// moments (the excess of the weighted squared residuals over what the
// cells' own runs explain).
#include "tuning/grid_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double unit = 1048576.0;      // the sums' unit, 2^-20
constexpr double ridge = 0.25;          // the prior's precision of every coefficient
constexpr double leastSpread = 0.0001;  // the spread's floor, squared: 0.01 on the logit, a fifth of a point
constexpr int spreadLevels = 7;         // levels above the floor, each the spread doubled: up to 1.3 on the logit

constexpr double fitCap = 30;           // a cell's weight in the fit at most: some 150 runs' worth
constexpr double spreadCap = 5;         // the precision a cell needs to count in the spread (a few dozen runs)

int64_t quantum(double x, double scale) { return std::llround(x * scale); }

// A numeric parameter's values scaled to -1..1, by number (halved first,
// so that values as far apart as -1e308 and 1e308 keep a finite span).
std::vector<float> scaled(const std::vector<double>& numbers) {
    const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
    const double span = *high / 2 - *low / 2;
    std::vector<float> x;
    for (double v : numbers) x.push_back(span > 0 ? static_cast<float>((v / 2 - *low / 2) / span * 2 - 1) : 0.0f);
    return x;
}

// The terms of one cell from its parameters' scaled values (numeric) or
// value positions (words).
void cellTerms(const std::vector<int>& at, const std::vector<std::vector<float>>& numeric, const std::vector<bool>& isNumber,
               const std::vector<bool>& squared, std::vector<float>& out) {
    out.assign(1, 1.0f);
    const std::size_t p = at.size();
    for (std::size_t i = 0; i < p; ++i)
        if (isNumber[i]) out.push_back(numeric[i][static_cast<std::size_t>(at[i])]);
    for (std::size_t i = 0; i < p; ++i) {
        if (!isNumber[i]) continue;
        const float xi = numeric[i][static_cast<std::size_t>(at[i])];
        if (squared[i]) out.push_back(xi * xi);
        for (std::size_t j = i + 1; j < p; ++j)
            if (isNumber[j]) out.push_back(xi * numeric[j][static_cast<std::size_t>(at[j])]);
    }
    for (std::size_t i = 0; i < p; ++i)
        if (!isNumber[i])
            for (std::size_t v = 1; v < numeric[i].size(); ++v) out.push_back(at[i] == static_cast<int>(v) ? 1.0f : 0.0f);
}

// The lower Cholesky factor of the symmetric `a` (n x n, by rows), in place.
void cholesky(std::vector<double>& a, int n) {
    for (int j = 0; j < n; ++j) {
        double d = a[static_cast<std::size_t>(j * n + j)];
        for (int k = 0; k < j; ++k) d -= a[static_cast<std::size_t>(j * n + k)] * a[static_cast<std::size_t>(j * n + k)];
        d = std::sqrt(std::max(d, 1e-12));
        a[static_cast<std::size_t>(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[static_cast<std::size_t>(i * n + j)];
            for (int k = 0; k < j; ++k) s -= a[static_cast<std::size_t>(i * n + k)] * a[static_cast<std::size_t>(j * n + k)];
            a[static_cast<std::size_t>(i * n + j)] = s / d;
        }
        for (int k = j + 1; k < n; ++k) a[static_cast<std::size_t>(j * n + k)] = 0;
    }
}

}  // namespace

bool numericValues(const std::vector<std::string>& values, std::vector<double>& numbers) {
    numbers.clear();
    for (const std::string& v : values) {
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(x)) return false;
        numbers.push_back(x);
    }
    return true;
}

void GridSurface::build(const ParameterGrid& grid) {
    const std::size_t p = grid.values.size();
    std::vector<std::vector<float>> numeric(p);
    std::vector<bool> isNumber(p), squared(p);
    bool curved = false;
    std::vector<double> numbers;
    for (std::size_t i = 0; i < p; ++i) {
        isNumber[i] = numericValues(grid.values[i], numbers);
        numeric[i] = isNumber[i] ? scaled(numbers) : std::vector<float>(grid.values[i].size(), 0.0f);
        squared[i] = isNumber[i] && grid.values[i].size() >= 3;
        curved = curved || squared[i];
    }
    cells_ = grid.cellCount();
    std::vector<float> t;
    cellTerms(std::vector<int>(p, 0), numeric, isNumber, squared, t);
    termCount_ = curved && static_cast<int>(t.size()) <= maxTerms ? static_cast<int>(t.size()) : 0;
    terms_.assign(static_cast<std::size_t>(cells_ * termCount_), 0.0f);
    for (int64_t cell = 0; termCount_ > 0 && cell < cells_; ++cell) {
        cellTerms(grid.coordinatesOf(cell), numeric, isNumber, squared, t);
        for (int i = 0; i < termCount_; ++i) terms_[static_cast<std::size_t>(i * cells_ + cell)] = t[static_cast<std::size_t>(i)];
    }
    logit_.assign(static_cast<std::size_t>(cells_), 0);
    precision_.assign(static_cast<std::size_t>(cells_), 0);
    fitSums_.reset(termCount_);
    spreadSums_.reset(termCount_);
    spreadLevel_ = -1;
    fit();
}

void GridSurface::Sums::reset(int termCount) {
    terms.assign(static_cast<std::size_t>(termCount * termCount), 0);
    logit.assign(static_cast<std::size_t>(termCount), 0);
    squares = weight = noise = cells = 0;
}

double GridSurface::at(int64_t cell, const float* beta) const {
    float sum = 0;
    for (int i = 0; i < termCount_; ++i) sum += terms_[static_cast<std::size_t>(i * cells_ + cell)] * beta[i];
    return sum;
}

void GridSurface::everyCell(const float* beta, std::vector<float>& out) const {
    out.assign(static_cast<std::size_t>(cells_), 0.0f);
    float* o = out.data();
    for (int i = 0; i < termCount_; ++i) {
        const float* t = &terms_[static_cast<std::size_t>(i * cells_)];
        const float b = beta[i];
        for (int64_t c = 0; c < cells_; ++c) o[c] += b * t[c];
    }
}

void GridSurface::Sums::add(const float* t, int n, double w, double y, double precision, int sign) {
    for (int i = 0; i < n; ++i) {
        logit[static_cast<std::size_t>(i)] += sign * quantum(w * t[i] * y, unit);
        for (int j = 0; j < n; ++j) terms[static_cast<std::size_t>(i * n + j)] += sign * quantum(w * t[i] * t[j], unit);
    }
    squares += sign * quantum(w * y * y, unit);
    weight += sign * quantum(w, unit);
    noise += sign * quantum(w / precision, unit);
    cells += sign;
}

double GridSurface::Sums::residuals(const std::vector<double>& beta) const {
    const std::size_t n = beta.size();
    double q = static_cast<double>(squares) / unit;
    for (std::size_t i = 0; i < n; ++i) {
        q -= 2 * beta[i] * static_cast<double>(logit[i]) / unit;
        for (std::size_t j = 0; j < n; ++j) q += beta[i] * static_cast<double>(terms[i * n + j]) / unit * beta[j];
    }
    return std::max(q, 0.0);
}

void GridSurface::addCell(int64_t cell, int sign) {
    const double precision = precision_[static_cast<std::size_t>(cell)], y = logit_[static_cast<std::size_t>(cell)];
    if (precision <= 0 || termCount_ == 0) return;
    float t[maxTerms];
    for (int i = 0; i < termCount_; ++i) t[i] = terms_[static_cast<std::size_t>(i * cells_ + cell)];
    fitSums_.add(t, termCount_, std::min(precision, fitCap), y, precision, sign);
    if (precision >= spreadCap) spreadSums_.add(t, termCount_, 1, y, precision, sign);
}

void GridSurface::setCell(int64_t cell, double logit, double precision) {
    if (termCount_ == 0) return;
    addCell(cell, -1);
    logit_[static_cast<std::size_t>(cell)] = logit;
    precision_[static_cast<std::size_t>(cell)] = precision;
    addCell(cell, +1);
}

void GridSurface::fit() {
    if (termCount_ == 0) return;
    solveFit();
    estimateSpread();
}

void GridSurface::solveFit() {
    const int n = termCount_;
    factor_.resize(fitSums_.terms.size());
    for (std::size_t i = 0; i < factor_.size(); ++i) factor_[i] = static_cast<double>(fitSums_.terms[i]) / unit;
    for (int i = 0; i < n; ++i) factor_[static_cast<std::size_t>(i * n + i)] += ridge;
    cholesky(factor_, n);
    beta_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        double s = static_cast<double>(fitSums_.logit[static_cast<std::size_t>(i)]) / unit;
        for (int k = 0; k < i; ++k) s -= factor_[static_cast<std::size_t>(i * n + k)] * beta_[static_cast<std::size_t>(k)];
        beta_[static_cast<std::size_t>(i)] = s / factor_[static_cast<std::size_t>(i * n + i)];
    }
    for (int i = n; i-- > 0;) {
        double s = beta_[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k) s -= factor_[static_cast<std::size_t>(k * n + i)] * beta_[static_cast<std::size_t>(k)];
        beta_[static_cast<std::size_t>(i)] = s / factor_[static_cast<std::size_t>(i * n + i)];
    }
}

// The spread by the moments of the residuals: their weighted mean square
// less what the cells' own runs explain (each cell's variance 1 / its
// precision), the fit's terms taken off the cells' count; then on its
// ladder. The coefficients' variance is widened by the misfit's ratio to
// the weights' own.
void GridSurface::estimateSpread() {
    double spread = std::exp2(2 * spreadLevels) * leastSpread;
    const double cells = static_cast<double>(spreadSums_.cells), freedom = cells - termCount_;
    if (freedom > 0) {
        const double w = static_cast<double>(spreadSums_.weight) / unit, noise = static_cast<double>(spreadSums_.noise) / unit;
        spread = std::max(leastSpread, (spreadSums_.residuals(beta_) * cells / freedom - noise) / w);
    }
    const double fitFreedom = static_cast<double>(fitSums_.cells - termCount_);
    inflation_ = fitFreedom > 0 ? std::max(1.0, fitSums_.residuals(beta_) / fitFreedom) : 1.0;
    spreadLevel_ = std::clamp(static_cast<int>(std::ceil(std::log2(spread / leastSpread) / 2 - 1e-9)), 0, spreadLevels);
    spread_ = leastSpread * std::exp2(2 * spreadLevel_);
}

void GridSurface::sampleCoefficients(const std::vector<double>& normals, std::vector<float>& beta) const {
    // beta + L'^-1 z: the precision is L L', so L'^-1 z has its inverse as covariance.
    const int n = termCount_;
    std::vector<double> u(static_cast<std::size_t>(n));
    const double widen = std::sqrt(inflation_);
    for (int i = n; i-- > 0;) {
        double s = normals[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k) s -= factor_[static_cast<std::size_t>(k * n + i)] * u[static_cast<std::size_t>(k)];
        u[static_cast<std::size_t>(i)] = s / factor_[static_cast<std::size_t>(i * n + i)];
    }
    beta.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) beta[static_cast<std::size_t>(i)] = static_cast<float>(beta_[static_cast<std::size_t>(i)] + widen * u[static_cast<std::size_t>(i)]);
}

void GridSurface::fittedCoefficients(std::vector<float>& beta) const {
    beta.assign(beta_.begin(), beta_.end());
}

std::size_t GridSurface::bytesHeld() const {
    return terms_.capacity() * sizeof(float) + (logit_.capacity() + precision_.capacity() + beta_.capacity() + factor_.capacity()) * sizeof(double) +
           2 * (fitSums_.terms.capacity() + fitSums_.logit.capacity()) * sizeof(int64_t);
}
