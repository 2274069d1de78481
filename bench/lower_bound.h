// The fewest runs any rule needs, on average, to name the best value of a
// Face2Face field at error δ (Garivier and Kaufmann, 2016): the field's
// characteristic time T* times kl(δ, 1 − δ). A run plays one value against
// one opponent and is won or not; a value's share is the mean of its
// opponents' rates, and T*⁻¹ is the most that a share of the runs over the
// (value, opponent) cells can learn per run about the nearest field whose
// best value is another, in Kullback-Leibler terms.
#pragma once

#include <vector>

// Bernoulli Kullback-Leibler divergence, p and q within 0..1 (kept off the ends).
double bernoulliKl(double p, double q);

// T* of the field of win rates `win` [value][opponent], by mirror ascent on
// the runs' shares; infinite when two values share the best mean.
double characteristicTime(const std::vector<std::vector<double>>& win, int iterations = 20000);

// T* kl(δ, 1 − δ): the lower bound of the runs at error `delta`.
double lowerBoundRuns(const std::vector<std::vector<double>>& win, double delta);

// The bound for a tolerance (Garivier and Kaufmann, 2021; Jourdan et al.,
// 2023): any value within `epsilon` (a share) of the best may be named, and
// T*_ε is that of the answer cheapest to prove, against the nearest field
// in which it is more than epsilon below some other value. `shares` are the
// runs' best shares over the cells [value][opponent] for that answer (the
// oracle's allocation); `time` infinite and `shares` empty where no answer can be
// proved (two values share the best with no tolerance).
struct EpsilonBound {
    double time = 0;
    int answer = -1;
    std::vector<std::vector<double>> shares;
};
EpsilonBound epsilonCharacteristicTime(const std::vector<std::vector<double>>& win, double epsilon, int iterations = 20000);

// kl(δ, 1 − δ).
double klOfErrors(double delta);

