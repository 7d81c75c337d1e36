#pragma once
// Which of a training table's molecules validate (choose the kept epochs) and
// which train. One definition, shared by `tarnel train`, `tarnel cv` and the
// Python estimator, so a model trained on the same rows is the same model.

#include <cstdint>
#include <vector>

namespace tarnel {

struct TrainValidation {
  std::vector<int> train, validation;  // positions among the n molecules, ascending
};

// The n molecules (in input order) are shuffled by Fisher-Yates with splitmix64
// seeded by `seed`; the first max(2, round(share * n)) validate and the rest
// train. Throws Fatal unless 0 < share < 1 and at least one molecule trains.
TrainValidation splitValidation(int n, double share, std::uint64_t seed);

}  // namespace tarnel
