#include "analysis/text_model.h"

namespace analysis {
namespace {

#include "analysis/text_model_tables.inc"

}  // namespace

int TextCost(uint8_t a, uint8_t b, uint8_t x) {
  const unsigned context = unsigned{kTextClassOfByte[a]} * kTextClasses + kTextClassOfByte[b];
  return 2 *
         (kTextTrigramCost[context * kTextClasses + kTextClassOfByte[x]] + kTextByteInClassCost[kTextIsCapital[b]][x]);
}

}  // namespace analysis
